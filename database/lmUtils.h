// The application's shared helpers: the program's directory, unique data
// file names, descriptor section names and lookups, the file tests of
// session and database export files; the output formats and the printing of
// one value; and the text layout of printed and exported reports.
#pragma once

#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <cstdint>

class KqIniFile;
class KqIniSection;

// ---- Files and section names ----

// Magic bytes that open a database export file and a session file.
constexpr const char kDatabaseFileMagic[] = "PERLIX_DATABASE"; // 16 bytes with the NUL
constexpr const char kSessionFileMagic[] = "PERLIX";           // 7 bytes with the NUL

// The program's directory, ending in a separator.
KqString GetExeDirectory();
// directory + base + a three-digit counter (from "000"; more digits past
// 999) + extension: the first such file that does not exist. With an empty
// extension the counter is taken while either stem + ".txd" or stem + ".kqs"
// exists, and the stem is returned without an extension.
KqString GetUniqueFilename(const char *directory, const char *base, const char *extension);
// Whether a data file name stored in a descriptor stands for a file inside
// its database folder: not empty, no separator of either kind, not "." or
// "..", no drive and no control character. Only such names are opened for
// writing or deleted on a database's behalf.
bool IsPlainFileName(const char *name);
// Whether a text holds a line break or a NUL, which an ini value cannot
// carry: written into a descriptor it would start lines of its own.
bool HasLineBreak(const KqString &text);
// A text read from a file as a message shows it: control characters as
// \r, \n, \0 or \x.., and at most 80 characters with "..." after them.
KqString ShownText(const KqString &text);
// The first section, in file order, whose bracketed name equals the name
// exactly (brackets added when missing, letter case counts); null when none
// or when there is no ini file. Never adds a section.
KqIniSection *GetKqIniSection(KqIniFile *ini, KqString name);
// "Format=D" + number + "_" + variable: a cohort variable's value labels.
KqString GetFormatSectionName(int16_t databaseNumber, const char *variable);
// "D" + number + "_SA" + cohort: a sensitivity-analysis cohort.
KqString GetCohortSectionName(int16_t databaseNumber, int16_t cohortNumber);
// Whether the file exists and opens with the magic of its kind; a file
// shorter than the magic raises the library's read error.
bool IsPerlixDatabaseFile(const char *fileName);
bool IsPerlixSessionFile(const char *fileName);
bool IsSessionVersionSupported(int16_t version);

// ---- Output formats and value formatting ----

// The value an undefined estimate carries.
constexpr double kUndefinedEstimate = -654.321;

// Output format codes 0..7 are the user's choices; 8 prints nothing; 9, 10
// and 11 are the number kinds of input data (plain values, rates, counts).
bool IsPercentFormat(int16_t format);
double ConvertToOutputFormat(int16_t format, double probability);
// One value as report text: part 0 opens a confidence interval "(x,", part
// 1 closes it "x)", any other part is the estimate itself with its "*" and
// "%" markers.
KqString FormatEstimate(int16_t format, int16_t part, bool flagged, double value, bool keepMinus);
int16_t GetFormatDecimals(int16_t format);
KqString GetOutputFormatName(int16_t format);
// 0, 1 or 2: the decimals an age needs.
int16_t GetDecimalPlaces(double age);
int16_t GetMaxDecimalPlaces(const KqVector<double> &ages);
// The value rounded half up to a whole number, with a comma every three
// digits; every digit is kept however large the value. A value that is not a
// number (NaN or infinite) shows "^".
KqString AddCommas(double value);
KqString GetNoDataMessage(int16_t kind);
bool HasShortAgeInterval(const KqVector<double> &ages);

// ---- Text layout for reports ----

// Blanks in front centre a shorter line; with pad, blanks after fill it to
// the width.
KqString CenterLine(const char *line, int16_t width, bool pad);
// Wraps each line of the text at the last blank within the width (a hard
// cut where there is none, losing no character); continuation lines start
// with indent blanks. An indent that leaves no room is narrowed to width - 1.
KqString LineBreak(const KqString &text, int16_t width, int16_t indent);
// Column headings given as one text with the delimiter between columns:
// each wrapped to its width less the gap, centred, the columns aligned at
// the bottom; every row begins with the prefix.
KqString ColumnBreak(KqString text, const char *delimiter, const char *prefix,
                     const KqVector<int16_t> &widths, int16_t gap);
int16_t GetLongestLineLength(const KqString &text);

// What a printer is set to for fixed-pitch report output.
struct PrinterOptions
{
    KqString title;
    KqString fontName;
    int32_t charSet = 0;
    int32_t color = 0; // red in the low byte
    int32_t fontSize = 0;
};
void SetPrinterOptions(PrinterOptions &options);

// A page set: for every page, one text per column group (all pages have the
// same number of groups); an empty text prints nothing.
using PageSet = KqVector<KqVector<KqString>>;
// Cuts a report into pages of pageLength lines and side-by-side column
// groups of the given widths, each with the title, the headings, the notes
// and, when there is more than one, a page label. A page too short for its
// headings still takes one body line; a page width below 1 counts as 1.
PageSet Paginate(KqString body, KqString title, KqString headings, KqString notes, KqString closing,
                 KqVector<int16_t> widths, int16_t pageWidth, int16_t pageLength,
                 int16_t labelWidth, bool keepRows);
