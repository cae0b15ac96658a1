#pragma once
// The session file (".lm"): what the user set up and computed in the main
// window, in one binary file. The main window fills a SessionStruct from
// its database, selections, options and result matrices and writes it, and
// applies the one the reader gives back.
//
// Layout, little-endian; a CString is an int32 length that counts the NUL,
// the bytes and the NUL:
//   magic              7 bytes  "PERLIX" and a NUL
//   version            int16    53 written; 50, 52 and 53 read
//   database kind      int16    0 protected, 1 user-defined, 2 sensitivity analysis
//   database number    int16    not used by the reader, which goes by the name
//   database name      CString
//   absence of other causes  bool
//   calculate CI       bool
//   confidence level   double
//   interval type      CString  "Default", "Range" or "Custom"
//     Default: last interval open (bool)
//     Range:   start, end, size (3 doubles), last interval open (bool)
//     Custom:  count (int16), the ages (count doubles), without a leading
//              0; a last age of 1000000 is an open last interval
//   variable count     int16
//     per variable: value count (int16), one selected flag (bool) per value
//   matrix count       int16    from version 52 on
//   the result matrices' records (TResultMatrix::WriteToFile)
#include "database/DbKind.h"
#include "engine/OutputAgeStruct.h"
#include "kq/core/KqString.h"
#include "platform/vcl/AnsiString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DbMgr;
class OptionsSettings;
class TResultMatrix;

constexpr int16_t kSessionVersion = 53;
// The interval type's texts in the file.
constexpr const char kSessionDefault[] = "Default";
constexpr const char kSessionRange[] = "Range";
constexpr const char kSessionCustom[] = "Custom";

struct SessionStruct
{
    int16_t version = kSessionVersion; // of the file read
    // The database: its kind, its number today (found by name when read)
    // and its name.
    int16_t dbKind = kDbNoKind;
    int16_t dbNumber = -1;
    KqString dbName;

    bool absenceOfOtherCauses = false;
    bool calculateCI = false;
    double ciValue = kDefaultConfidenceLevel;

    // The output ages as the options keep them: an AgeIntervalKind (the
    // custom ages ascending, 1000000 last for an open last interval).
    int16_t intervalType = kDefaultIntervals;
    double rangeStart = 0.0;
    double rangeEnd = 0.0;
    double rangeInterval = 5.0;
    bool lastIntervalOpen = true;
    std::vector<double> customAges;

    // Per cohort variable, one flag per value: selected or not.
    std::vector<std::vector<bool>> selections;

    // One per computed combination, in combination order. Written, the
    // first one's settings stand for the calculation and ages above.
    std::vector<std::unique_ptr<TResultMatrix>> matrices;
    // Reading: the user cancelled while the results loaded, so the session
    // holds none; the rest was read.
    bool resultsCancelled = false;
};

// Writes the session beside the file and renames it over the file at the
// end, so that a failure keeps the old file. A session without a database
// is refused. Raises KqException: "Error writing session file " + path +
// ":\r\n" in front of the cause.
void WriteSessionFile(const AnsiString &path, const SessionStruct &session);

struct SessionReadHooks
{
    // Called once the database, the settings and the selections are read
    // and checked, before the results: makes the database current, applies
    // the settings, and gives the output ages the results were computed
    // with (the options' ages fitted to the database).
    std::function<OutputAgeStruct(const SessionStruct &)> applySettings;
    // Before each result matrix is read (index from 0, and the count).
    std::function<void(int32_t index, int32_t count)> beforeMatrix;
};

// Reads a session. Every count and length is bounded: the variables and
// values by the database's, the custom ages to 32767 increasing ages, the
// matrices by the combinations the selections make; and a file whose
// records do not end where it ends is refused. Raises KqException whose
// message is the whole text for the user: "Cannot find the file ...", "The
// file ... is not a valid Perlix session file.", "The session file ... is
// not compatible with this version of Perlix.", "The database ... no
// longer exists.  This session cannot be opened.", "Error selecting cohort
// variables.  This session cannot be opened.", or "Cannot open session
// file " + path + ".\r\n\r\n" + the cause. A cancel while the results load
// is no failure: the session comes back without results.
void ReadSessionFile(const AnsiString &path, DbMgr &dbMgr, SessionStruct &session,
                     const SessionReadHooks &hooks);

// The calculation options and output ages of the options, for writing.
void TakeSessionSettings(const OptionsSettings &options, SessionStruct &session);
// Puts a read session's calculation options into the options.
void ApplySessionCalculation(const SessionStruct &session, OptionsSettings &options);
// Puts a read session's output ages into the options and builds them, a
// version 53 file's custom ages with 0 in front; the range is fitted to the
// current database.
void ApplySessionAges(const SessionStruct &session, OptionsSettings &options);
