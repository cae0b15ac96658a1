// The files of a database defined from a user's text file: the widths
// measured in the file, the data lines converted from it byte for byte, the
// structure file, and a differential check of random files read back
// through the fixed-column text file type.
#include "dbui/UserDbFile.h"
#include "kq/core/KqException.h"
#include "kq/file/KqFileRecord.h"
#include "kq/text/TXDFile.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Convert(const std::string &Path, const UserColumns &Columns,
                    ColumnsRead Read = ColumnsRead::All)
{
    std::string Out;
    ConvertUserFile(
        Path, Columns,
        [](void *Context, const std::string &Line) {
            *static_cast<std::string *>(Context) += Line;
        },
        &Out, Read);
    return Out;
}

// A conversion expected to succeed: a refusal shows its message.
std::string Converted(const std::string &Path, const UserColumns &Columns)
{
    try {
        return Convert(Path, Columns);
    } catch (const KqException &E) {
        ADD_FAILURE() << E.GetMessage();
        return "";
    }
}

std::string Failure(const std::function<void()> &Run)
{
    try {
        Run();
    } catch (const KqException &E) {
        return E.GetMessage();
    }
    return "(no failure)";
}

UserColumns Columns(bool Delimited, char Delimiter, std::vector<int32_t> Widths,
                    std::vector<int16_t> Types)
{
    UserColumns C;
    C.Delimited = Delimited;
    C.Delimiter = Delimiter;
    C.Widths = std::move(Widths);
    C.Types = std::move(Types);
    return C;
}

UserColumns Rated(UserColumns C)
{
    C.Rates = true;
    return C;
}

} // namespace

TEST(UserFileWidths, EachColumnIsAsWideAsItsValues)
{
    struct Case
    {
        const char *Name;
        const char *Text;
        bool Delimited;
        char Delimiter;
        std::vector<int32_t> Widths;
    };
    const Case Cases[] = {
        {"comma: the longest value of each column", "12,3456,7\r\n1,2,3\r\n", true, ',', {2, 4, 1}},
        {"fixed: the second column takes the blank before it",
         "12 345\r\n12 34567\r\n",
         false,
         ' ',
         {2, 6}},
        // A first line with one value lets the next line set the count; a
        // line with another count adds nothing but its length, which the
        // last column grows to.
        {"fixed: lines of another count are skipped",
         "A\n1 22 333\n1 2 3 4 5 6 7 8 9\n",
         false,
         ' ',
         {1, 3, 11}},
        {"a byte-order mark is not part of the first value",
         "\xEF\xBB\xBF"
         "12,3\n0,4\n",
         true,
         ',',
         {2, 1}},
        {"tab: an empty field at the end is a column",
         "0\t12\t\n1\t3\t45\n",
         true,
         '\t',
         {1, 2, 2}},
        {"space: a run of blanks is one delimiter", "0   12\n1 3\n", true, ' ', {1, 2}},
    };
    ScratchDir Scratch;
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Scratch.Write("in.txt", C.Text);
        EXPECT_EQ(CalculateColumnWidths(Path, C.Delimited, C.Delimiter), C.Widths);
    }
}

// Values that the measuring of fixed columns places before the end of the
// column in front (form feeds between them) give no column of a negative
// width: the file is refused as the overlap it is. Other control characters
// are refused as no text's.
// A first line of column headings is no data: the columns of a fixed-width
// file are measured from its data lines, whatever the words above them.
TEST(UserFileWidths, AHeadingLineDoesNotMoveTheFixedColumns)
{
    const std::string Data = "1  0    10  1000\n1  5    11  1100\n1 10    12  1200\n";
    const char *const Headings[] = {
        "Sex Age Cancer Deaths Population",
        "Sex Age Deaths Pop",
        "Sex   Age   Cancer   Mortality   Population   (all   ages)   of   the   region",
        "S",
    };
    ScratchDir Scratch;
    const std::vector<int32_t> Want =
        CalculateColumnWidths(Scratch.Write("data.txd", Data), false, ' ');
    ASSERT_EQ(Want.size(), 4u);
    for (const char *Heading : Headings) {
        SCOPED_TRACE(Heading);
        const std::string Path = Scratch.Write("headed.txd", std::string(Heading) + "\n" + Data);
        EXPECT_EQ(CalculateColumnWidths(Path, false, ' '), Want);
    }
}

TEST(UserFileWidths, ColumnsThatCannotBeMeasuredAreRefused)
{
    ScratchDir Scratch;
    const std::string Path = Scratch.Write("odd.txt", std::string(" 1 00 \f, 1 5 \f"
                                                                  "1\n00\n5 5 '\f"
                                                                  "11 \f 0 5  "));
    const std::string Message = Failure([&] { CalculateColumnWidths(Path, false, ' '); });
    EXPECT_EQ(Message.rfind("Overlapping start (", 0), 0u) << Message;
    const std::string Binary = Scratch.Write("odd.bin", std::string(" 1 00 \x18, 1\n", 11));
    EXPECT_EQ(Failure([&] { CalculateColumnWidths(Binary, false, ' '); }),
              "Line 1 of \"" + Binary +
                  "\" holds the control character 24, which a text file does not hold.");
}

TEST(UserFileWidths, ALineLongerThanARecordCanHoldIsRefused)
{
    ScratchDir Scratch;
    const std::string Path = Scratch.Write("long.txt", "0,1\n" + std::string(32768, '7') + "\n");
    EXPECT_EQ(Failure([&] { CalculateColumnWidths(Path, true, ','); }),
              "Line 2 of \"" + Path + "\" is longer than 32767 characters.");
}

TEST(UserFileConversion, LinesAreWrittenColumnByColumnByteForByte)
{
    struct Case
    {
        const char *Name;
        const char *Text;
        UserColumns Columns;
        int32_t Shared;
        bool Dummy;
        const char *Want;
    };
    const Case Cases[] = {
        {"comma: each value right-aligned", "0,.52\n", Rated(Columns(true, ',', {2, 4}, {0, 1})),
         -1, false, " 0 .52\r\n"},
        {"empty fields of columns no variable takes stay empty", "0,,7\n",
         Columns(true, ',', {1, 2, 1}, {0, kUnassignedType, 2}), -1, false, "0  7\r\n"},
        {"tab: empty fields at the end are kept", "0\t3\t\t\n",
         Columns(true, '\t', {1, 1, 2, 2}, {0, 1, kUnassignedType, kUnassignedType}), -1, false,
         "03    \r\n"},
        {"blanks around values are trimmed", " 0 , 12 \n", Columns(true, ',', {1, 2}, {0, 1}), -1,
         false, "012\r\n"},
        {"missing fields at the end are blank", "0\n",
         Columns(true, ',', {1, 2}, {0, kUnassignedType}), -1, false, "0  \r\n"},
        {"fixed: padded to the record length", "0 1\n0 1234\n", Columns(false, ' ', {1, 5}, {0, 1}),
         -1, false, "0 1   \r\n0 1234\r\n"},
        {"the dummy value ends every line", "0 12\n", Columns(false, ' ', {1, 3}, {0, 1}), -1, true,
         "0 12 0\r\n"},
        {"the shared population is copied at the end", "0,10,99\n",
         Columns(true, ',', {1, 2, 2}, {0, 1, 5}), 2, false, "0109999\r\n"},
        {"the copy follows the dummy, as the structure lists them", "0 10 99\n",
         Columns(false, ' ', {1, 3, 3}, {0, 1, 5}), 2, true, "0 10 99 0 99\r\n"},
        {"the first empty line ends the file", "0,1\n  \n5,2\n", Columns(true, ',', {1, 1}, {0, 1}),
         -1, false, "01\r\n"},
        {"a first line of headings is left out", "Age,Count\n0,1\n",
         Columns(true, ',', {3, 5}, {0, 1}), -1, false, "  0    1\r\n"},
        {"fixed: a first line of headings is left out", "Age Cnt\n  0   1\n",
         Columns(false, ' ', {3, 4}, {0, 1}), -1, false, "  0   1\r\n"},
        {"fixed: a heading of words is left out, though it ends before the age",
         "Sex\n1     0   1\n", Columns(false, ' ', {4, 3, 4}, {kUnassignedType, 0, 1}), -1, false,
         "1     0   1\r\n"},
        {"age zero may be written 00 with a blank", " 00,1\n", Columns(true, ',', {2, 1}, {0, 1}),
         -1, false, "001\r\n"},
    };
    ScratchDir Scratch;
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        UserColumns Model = C.Columns;
        Model.SharedColumn = C.Shared;
        Model.SharedCopyType = 2;
        if (C.Dummy) {
            Model.Dummy = true;
            Model.Widths.push_back(2);
            Model.Types.push_back(kDummyType);
        }
        EXPECT_EQ(Converted(Scratch.Write("in.csv", C.Text), Model), C.Want);
    }
}

TEST(UserFileConversion, LinesThatDoNotFitAreRefusedByNumber)
{
    struct Case
    {
        const char *Text;
        UserColumns Columns;
        std::string Want; // after the file's name
    };
    const std::string AgeZero = "\" does not have data defined for the age group beginning at "
                                "age zero.\r\n\r\nThis data is required for Perlix to calculate "
                                "accurate risk estimates.  Add data for the age group beginning "
                                "at age zero, and define your database again.";
    const Case Cases[] = {
        {"0,1\n0,1,2\n", Columns(true, ',', {1, 1}, {0, 1}),
         "\" has 3 fields, more than the 2 columns defined."},
        {"0,123\n", Columns(true, ',', {1, 2}, {0, 1}),
         "\" is 3 characters wide; its column holds 2."},
        {"0 1\n0 12345\n", Columns(false, ' ', {1, 3}, {0, 1}),
         "\" is 7 characters long; its columns hold 4."},
        {"5,1\n10,2\n", Columns(true, ',', {2, 1}, {0, 1}), AgeZero},
        {"x,1\n", Columns(true, ',', {1, 1}, {0, 1}), AgeZero},
    };
    const std::string Prefixes[] = {"Line 2 of \"", "Field 2 on line 1 of \"", "Line 2 of \"",
                                    "The data file \"", "The data file \""};
    ScratchDir Scratch;
    for (size_t I = 0; I < std::size(Cases); ++I) {
        SCOPED_TRACE(Cases[I].Text);
        const std::string Path = Scratch.Write("in.csv", Cases[I].Text);
        EXPECT_EQ(Failure([&] { Convert(Path, Cases[I].Columns); }),
                  Prefixes[I] + Path + Cases[I].Want);
    }
}

TEST(UserStructureFile, FieldsAreListedInColumnOrderWithTheirOffsets)
{
    // A to D with C unassigned: three fields, the third after C's width.
    UserColumns Four = Columns(false, ' ', {2, 3, 4, 5}, {0, 10, -1, 1});
    EXPECT_EQ(StructureText(Four, {"Age", "Sex", "", "Cancer Mortality Rate"}),
              "[FileInfo]\r\nFileVersionNumber=100\r\nNumberOfFields=3\r\nRecordLength=14\r\n"
              "[Field1]\r\nType=S\r\nByteOffset=0\r\nLength=2\r\nFieldName=Age\r\nIndex=1\r\n"
              "Hidden=0\r\nRequired=0\r\n"
              "[Field2]\r\nType=S\r\nByteOffset=2\r\nLength=3\r\nFieldName=Sex\r\nIndex=1\r\n"
              "Hidden=0\r\nRequired=0\r\n"
              "[Field3]\r\nType=S\r\nByteOffset=9\r\nLength=5\r\nFieldName=Cancer Mortality "
              "Rate\r\nIndex=1\r\nHidden=0\r\nRequired=0\r\n");
    // The dummy, then the copy of the shared population column.
    UserColumns Shared = Columns(true, ',', {1, 3, 2}, {0, 5, kDummyType});
    Shared.Dummy = true;
    Shared.SharedColumn = 1;
    Shared.SharedCopyType = 2;
    const std::string Text =
        StructureText(Shared, {"Age", "Mortality Population", kDummyName, "Incidence Population"});
    EXPECT_NE(Text.find("NumberOfFields=4\r\nRecordLength=9\r\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("[Field3]\r\nType=S\r\nByteOffset=4\r\nLength=2\r\nFieldName=All "
                        "Variables\r\n"),
              std::string::npos)
        << Text;
    EXPECT_NE(Text.find("[Field4]\r\nType=S\r\nByteOffset=6\r\nLength=3\r\nFieldName="
                        "Incidence Population\r\n"),
              std::string::npos)
        << Text;
}

TEST(UserStructureFile, ReadingItBackShowsGapsAndTheRestOfTheRecordAsColumns)
{
    ScratchDir Scratch;
    const std::string Path = Scratch.Write(
        "ud000.kqs",
        "[FileInfo]\r\nFileVersionNumber=100\r\nNumberOfFields=2\r\nRecordLength=20\r\n"
        "[Field1]\r\nType=S\r\nByteOffset=0\r\nLength=2\r\nFieldName=Age\r\n"
        "[Field2]\r\nType=S\r\nByteOffset=5\r\nLength=4\r\nFieldName=Sex\r\n");
    const StructureColumns Read = ReadStructureColumns(Path);
    EXPECT_EQ(Read.Widths, (std::vector<int32_t>{2, 3, 4, 11}));
    EXPECT_EQ(Read.Names, (std::vector<std::string>{"Age", "", "Sex", ""}));
    // Overlapping fields cannot be columns.
    const std::string Bad = Scratch.Write(
        "bad.kqs", "[FileInfo]\r\nRecordLength=9\r\n[Field1]\r\nByteOffset=0\r\nLength=4\r\n"
                   "FieldName=Age\r\n[Field2]\r\nByteOffset=2\r\nLength=4\r\nFieldName=Sex\r\n");
    EXPECT_EQ(Failure([&] { ReadStructureColumns(Bad); }),
              "The field \"Sex\" of \"" + Bad +
                  "\" overlaps the field before it or lies outside a record.");
}

// Random files of random columns, delimited and fixed width: every value
// comes back from its field of the data file, the columns measured from the
// file alone.
TEST(UserFileConversion, RandomFilesReadBackFieldForField)
{
    std::mt19937 Random(32);
    ScratchDir Scratch;
    const char Delimiters[] = {',', ';', '\t'};
    for (int Round = 0; Round < 40; ++Round) {
        SCOPED_TRACE(Round);
        const bool Delimited = Round % 4 != 3;
        const char Delimiter = Delimiters[Round % 3];
        const int Cols = 2 + static_cast<int>(Random() % 5);
        const int Lines = 1 + static_cast<int>(Random() % 8);
        // Fixed-width columns: each value right-aligned in its column,
        // with at least one blank before it after the first column.
        std::vector<int> Fixed;
        for (int C = 0; C < Cols; ++C)
            Fixed.push_back(6 + (C > 0) + static_cast<int>(Random() % 3));
        std::vector<std::vector<std::string>> Model(static_cast<size_t>(Lines));
        std::string Text;
        for (int L = 0; L < Lines; ++L) {
            for (int C = 0; C < Cols; ++C) {
                // The Age column holds 0 on the first line; fixed-width
                // values are never empty, so that blanks separate them.
                std::string V = C == 0 && L == 0 ? "0" : "";
                // Ages are never empty; the other columns hold codes, which
                // a short holds (four digits).
                const int Length =
                    static_cast<int>(Random() % (C == 0 ? 6 : 4)) + (Delimited && C > 0 ? 0 : 1);
                while (!(C == 0 && L == 0) && static_cast<int>(V.size()) < Length)
                    V += static_cast<char>('0' + Random() % 10);
                Model[static_cast<size_t>(L)].push_back(V);
                if (Delimited)
                    Text += (C > 0 ? std::string(1, Delimiter) : std::string()) + V;
                else
                    Text +=
                        std::string(static_cast<size_t>(Fixed[static_cast<size_t>(C)]) - V.size(),
                                    ' ') +
                        V;
            }
            Text += L % 2 ? "\r\n" : "\n";
        }
        const std::string Input = Scratch.Write("in.txt", Text);
        UserColumns Columns;
        Columns.Delimited = Delimited;
        Columns.Delimiter = Delimiter;
        Columns.Widths = CalculateColumnWidths(Input, Delimited, Delimiter);
        ASSERT_EQ(static_cast<int>(Columns.Widths.size()), Cols) << "a column for each value";
        std::vector<std::string> Names;
        for (int C = 0; C < Cols; ++C) {
            // Columns with an empty value hold no variable: a variable's
            // value is never blank.
            bool Empty = false;
            for (const auto &Values : Model)
                Empty = Empty || Values[static_cast<size_t>(C)].empty();
            Columns.Types.push_back(!Empty ? static_cast<int16_t>(C == 0 ? 0 : kCohortType + C)
                                           : kUnassignedType);
            Names.push_back("F" + std::to_string(C));
        }
        ASSERT_EQ(Columns.Types[0], 0);
        // Only the first line's codes have labels: the lines of other codes
        // are in no cohort, and need no age zero of their own.
        for (int C = 1; C < Cols; ++C)
            if (Columns.Types[static_cast<size_t>(C)] != kUnassignedType)
                Columns.LabelledCodes[C] = {Model[0][static_cast<size_t>(C)]};
        const std::string Data = Scratch / "ud000.txd";
        WriteWholeFile(Scratch / "ud000.kqs", StructureText(Columns, Names));
        WriteWholeFile(Data, Converted(Input, Columns));
        TXDFile File(Data.c_str());
        ASSERT_EQ(File.GetNumRecords(), Lines);
        int32_t L = 0;
        for (int32_t N = File.GotoFirstRecord(nullptr); N != 0; N = File.NextRecord(nullptr), ++L) {
            KqFileRecord &Record = *File.GetCurrentRecord();
            uint16_t Field = 0;
            for (int C = 0; C < Cols; ++C) {
                if (Columns.Types[static_cast<size_t>(C)] == kUnassignedType)
                    continue;
                char Value[64];
                Record.GetAlpha(Field++, Value, sizeof Value, true);
                const std::string Want = Model[static_cast<size_t>(L)][static_cast<size_t>(C)];
                // Values are right-aligned: the blanks in front are the column's.
                std::string Got = Value;
                Got.erase(0, Got.find_first_not_of(' ') == std::string::npos
                                 ? Got.size()
                                 : Got.find_first_not_of(' '));
                EXPECT_EQ(Got, Want) << "line " << L << " column " << C;
            }
        }
        EXPECT_EQ(L, Lines);
    }
}

// Which values a rate and a count accept: a line "0,<value>" converted with
// the second column a rate or a count; empty when accepted, else the fault.
TEST(UserFileConversion, RatesAreNumbersAndCountsWholeNumbersThatFit)
{
    struct Case
    {
        const char *Value;
        bool Rate;
        const char *Fault;
    };
    const Case Cases[] = {
        {"1.2e-4", true, ""},
        {".5", true, ""},
        {"+0.25", true, ""},
        {"--5", true, "which is not a number"},
        {"inf", true, "which is not a number"},
        {"nan", true, "which is not a number"},
        {"1e999", true, "which is not a number"},
        {"0x10", true, "which is not a number"},
        {"0.5.1", true, "which is not a number"},
        {"+7", false, ""},
        {"007", false, ""},
        {"-0", false, ""},
        {"2147483647", false, ""},
        {"99999999999999999999", false, "which is too large"},
        {"-1", false, "which is below zero"},
        // A whole number written with a fraction of zeros is that number.
        {"11.0", false, ""},
        {"11.", false, ""},
        {".00", false, ""},
        {"1.5", false, "which is not a whole number"},
        {"1.0e2", false, "which is not a whole number"},
        {".", false, "which is not a whole number"},
        {"-1.0", false, "which is below zero"},
        {"1 000", false, "which is not a whole number"},
        {"+", false, "which is not a whole number"},
        // Rates are probabilities.
        {"0", true, ""},
        {"1", true, ""},
        {"-0", true, ""},
        {"1.0001", true, "which is greater than 1"},
        {"2e0", true, "which is greater than 1"},
        {"-1e-9", true, "which is negative"},
    };
    ScratchDir Scratch;
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Value);
        const std::string Path = Scratch.Write("in.csv", std::string("0,") + C.Value + "\n");
        UserColumns Model = Columns(true, ',', {1, 20}, {0, 1});
        Model.Rates = C.Rate;
        const std::string Message = Failure([&] { Convert(Path, Model); });
        if (*C.Fault == '\0')
            EXPECT_EQ(Message, "(no failure)");
        else
            EXPECT_NE(Message.find(std::string("holds \"") + C.Value + "\", " + C.Fault),
                      std::string::npos)
                << Message;
    }
}

// Every value of a user's file, in each bad form, for each reader of the
// file: refused with its line, column and variable, or converted as it
// stands. Read by their leading characters, "9x" and "9O" passed for the age
// 9 and "1x" for the code 1; an age below 0 was taken. A file of mortality
// alone (an imported database's first file) leaves its incidence columns
// blank, and a file of incidence its mortality columns.
TEST(UserFileConversion, EveryValueIsTakenWhollyOrRefusedByItsPlaceWhereItIsRead)
{
    // Sex, Age, then the counts and populations of incidence and mortality.
    const std::vector<std::string> Names = {"Sex",
                                            "Age",
                                            "Cancer Incidence Count",
                                            "Incidence Population",
                                            "Cancer Mortality Count",
                                            "All Causes Mortality Count",
                                            "Mortality Population"};
    const std::vector<std::string> Sound = {"1", "5", "10", "1000", "3", "20", "1000"};
    struct Case
    {
        size_t Column;
        const char *Value;
        ColumnsRead Read;
        const char *Fault; // empty when the value is taken
    };
    const ColumnsRead All = ColumnsRead::All, Mortality = ColumnsRead::Mortality,
                      Incidence = ColumnsRead::Incidence;
    const Case Cases[] = {
        // Ages.
        {1, "9x", All, "holds \"9x\", which is not a number"},
        {1, "9O", Mortality, "holds \"9O\", which is not a number"},
        {1, "-50", All, "holds \"-50\", which is below zero"},
        {1, "-50", Incidence, "holds \"-50\", which is below zero"},
        {1, "", All, "is blank"},
        {1, "-0", All, ""},
        {1, "+5.5", All, ""},
        // Cohort values.
        {0, "x", All, "holds \"x\", which is not a code"},
        {0, "1x", Incidence, "holds \"1x\", which is not a code"},
        {0, "1O", All, "holds \"1O\", which is not a code"},
        {0, "99999", All, "holds \"99999\", which is not a code"},
        {0, "", Mortality, "is blank"},
        {0, "+2", All, ""},
        {0, "-1", All, ""},
        // Counts and populations, where their file is read.
        {2, "10x", All, "holds \"10x\", which is not a whole number"},
        {3, "1O00", Incidence, "holds \"1O00\", which is not a whole number"},
        {4, "-3", Mortality, "holds \"-3\", which is below zero"},
        {6, "99999999999", All, "holds \"99999999999\", which is too large"},
        {2, "", All, "is blank"},
        {2, "", Incidence, "is blank"},
        {6, "", Mortality, "is blank"},
        // Blank where its file is not read.
        {2, "", Mortality, ""},
        {3, "", Mortality, ""},
        {4, "", Incidence, ""},
        {5, "", Incidence, ""},
        {6, "", Incidence, ""},
    };
    ScratchDir Scratch;
    for (const Case &C : Cases) {
        SCOPED_TRACE(Names[C.Column] + " \"" + C.Value + "\" read " +
                     std::to_string(static_cast<int>(C.Read)));
        std::vector<std::string> Line = Sound;
        Line[C.Column] = C.Value;
        // The line of age zero is of the cohort of the line checked.
        const bool OwnCohort = C.Column == 0 && *C.Fault == '\0';
        std::string Text = (OwnCohort ? C.Value : "1") + std::string(",0,10,1000,3,20,1000\n");
        for (size_t K = 0; K < Line.size(); ++K)
            Text += (K == 0 ? "" : ",") + Line[K];
        const std::string Path = Scratch.Write("in.csv", Text + "\n");
        UserColumns Model =
            Columns(true, ',', {5, 5, 11, 11, 11, 11, 11}, {kCohortType, 0, 1, 2, 3, 4, 5});
        Model.Names = Names;
        std::string Out;
        const std::string Message = Failure([&] { Out = Convert(Path, Model, C.Read); });
        if (*C.Fault == '\0') {
            EXPECT_EQ(Message, "(no failure)");
            std::string Want;
            for (size_t K = 0; K < Line.size(); ++K)
                Want += std::string(static_cast<size_t>(Model.Widths[K]) - Line[K].size(), ' ') +
                        Line[K];
            EXPECT_EQ(Out.substr(Out.find("\r\n") + 2), Want + "\r\n");
            continue;
        }
        const std::string Where = "Line 2 of \"" + Path + "\", column " +
                                  std::string(1, static_cast<char>('A' + C.Column)) + " (" +
                                  Names[C.Column] + "), " + C.Fault + ".";
        EXPECT_EQ(Message.substr(0, Where.size()), Where);
    }
}

// A rate outside 0..1 is refused as the data windows refuse it, with its
// file, line and column.
TEST(UserFileConversion, ARateOutsideZeroToOneIsRefusedWithItsPlace)
{
    ScratchDir Scratch;
    const std::string Path = Scratch.Write("rates.csv", "0,0.5\n5,1.5\n");
    UserColumns Model = Rated(Columns(true, ',', {1, 3}, {0, 1}));
    Model.Names = {"Age", "Cancer Mortality Rate"};
    EXPECT_EQ(Failure([&] { Convert(Path, Model); }),
              "Line 2 of \"" + Path +
                  "\", column B (Cancer Mortality Rate), holds \"1.5\", which is greater than "
                  "1.\r\n\r\nSome rates are either negative or greater than 1.  Correct the file, "
                  "and define your database again.");
}
