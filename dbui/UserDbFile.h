// The files of a user-defined database made from a user's text file: the
// columns measured in the file, the fixed-column data file converted from
// it, the structure file that describes that data file, and the columns read
// back from a structure file for editing. The define-database window keeps
// its column model in a UserColumns and hands it to these functions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Column types: the required variables are the rows of the layout (0 is
// always "Age"), the cohort variables follow from kCohortType on.
constexpr int16_t kUnassignedType = -1;
constexpr int16_t kCohortType = 10;
constexpr int16_t kDummyType = 9999;
// The fixed-column text file type reads records of at most this length.
constexpr int32_t kMaxUserRecordLength = 32767;
// The largest count or population a database reads.
constexpr int64_t kMaxUserCount = 2147483647;
// The dummy cohort variable of a database that has none: its one value.
constexpr const char *kDummyName = "All Variables";
constexpr const char *kDummyText = " 0";

struct UserColumns
{
    bool Delimited = false;
    char Delimiter = ',';
    // One width per column of the user's file, left to right, then 2 for
    // the dummy column when there is one.
    std::vector<int32_t> Widths;
    // One type per width (kUnassignedType, a layout row, kCohortType + k or
    // kDummyType).
    std::vector<int16_t> Types;
    // The column that holds the population for incidence and mortality
    // alike (-1 for none), and the type its copy at the end of each line
    // carries.
    int32_t SharedColumn = -1;
    int16_t SharedCopyType = kUnassignedType;
    bool Dummy = false;
    // Whether the layout holds rates (numbers) rather than counts and
    // populations (whole numbers).
    bool Rates = false;
    // The variable of each column, to name it when a value is refused;
    // may be shorter than the columns.
    std::vector<std::string> Names;
    // The codes each cohort variable's column has labels for, by column: a
    // line holding a code without one is in no cohort the database selects,
    // and its age group is checked only for the form of its values. A
    // column not here takes every code.
    std::map<int32_t, std::vector<std::string>> LabelledCodes;

    // The columns of the user's file, without the dummy.
    int32_t FileColumns() const;
    // The widths as the data file lays them out: the file's columns, the
    // dummy, then the shared copy.
    std::vector<int32_t> DataWidths() const;
    std::vector<int16_t> DataTypes() const;
    int32_t RecordLength() const;
};

// Reads every line of the user's file and gives one width per column: for a
// delimited file the longest trimmed field, for a fixed-width file the
// columns found where the blanks between the values line up. A line longer
// than kMaxUserRecordLength is refused.
std::vector<int32_t> CalculateColumnWidths(const std::string &Path, bool Delimited, char Delimiter);

// The first lines of the user's file (at most Count), without their ends
// and without a byte-order mark. Adds no call-trail line: the window's
// FillGrid, its only caller, names the operation.
std::vector<std::string> ReadFirstLines(const std::string &Path, int32_t Count);
// The fields of one line of a delimited file: empty fields kept, each
// trimmed. A blank delimiter takes a run of blanks as one.
std::vector<std::string> SplitDelimited(const std::string &Line, char Delimiter);

// The structure file's text; Names gives each data column's field name.
std::string StructureText(const UserColumns &Columns, const std::vector<std::string> &Names);

// Converts the user's file to the data file's lines, written through Write
// line by line (each with its CR LF). A first line whose age is not a number
// is a line of headings and is left out. Raises, naming the line, the column
// and the text, when a value is blank or is not what its variable holds (an
// age and a rate a number, a count or population a whole number that fits);
// when a line has too many or too wide fields; when an age group of a
// cohort holds what the database refuses when it is opened (a count larger
// than its population, a population of none, ...); when no line, or no line
// of one cohort, holds the age-zero group.
//
// Read names the variables a reader takes from the file: all of them from
// a user's file; a database imported from an export keeps its mortality and
// its incidence in two files laid out alike, each with the other's columns
// blank, and a rewrite of either checks only the columns read from it.
enum class ColumnsRead : uint8_t { All, Mortality, Incidence };
void ConvertUserFile(const std::string &Input, const UserColumns &Columns,
                     void (*Write)(void *Context, const std::string &Line), void *Context,
                     ColumnsRead Read = ColumnsRead::All);

// Two lines that hold one age for one cohort, which the database would
// refuse to load: cohorts are told apart by the columns of the cohort
// variables only (with the dummy variable, all lines are one cohort). Lines
// count from 1, as the file's own; Line is 0 when every age is once in its
// cohort. Lines whose age is not a number are passed over: the conversion
// refuses them in its own words.
struct AgeTwice
{
    int32_t FirstLine = 0;
    int32_t Line = 0;
    std::string Age;
};
AgeTwice FindAgeDefinedTwice(const std::string &Input, const UserColumns &Columns);

// One field of a structure file as the define window reads it back.
struct StructureField
{
    std::string Name;
    int32_t Offset = 0;
    int32_t Length = 0;
};

// The columns that a structure file describes: each field, gaps between
// them as unnamed columns, and an unnamed column up to the record length.
struct StructureColumns
{
    std::vector<int32_t> Widths;
    // The field of each column; an empty name for a gap.
    std::vector<std::string> Names;
};
// Adds no call-trail line: the window's LoadDatabaseLayout, its only caller,
// names the operation.
StructureColumns ReadStructureColumns(const std::string &Path);
