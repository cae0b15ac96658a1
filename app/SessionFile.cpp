// Writing and reading session files; SessionFile.h gives the layout.
#include "app/SessionFile.h"

#include "app/OptionsSettings.h"
#include "database/AppFiles.h"
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "engine/CancelException.h"
#include "engine/TResultMatrix.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqWriteBeside.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Stores a session as a flat binary stream and loads it back. WriteBody and SessionReader::Read go
// through the same sequence: header, database, calculation options, output ages, cohort
// selections, results; a change to one side needs the same change to the other. The reader fills
// the caller's SessionStruct as it goes and checks counts against the database it found. It then
// hands the settings to the applySettings hook, whose returned ages give the size of the result
// records. Problems leave the reader as a Refusal, shown word for word, or as an exception that
// ReadSessionFile turns into the user's message. The last functions carry settings between a
// session and OptionsSettings.
constexpr const char *kClassName = "TfrmMain";
// Writer and reader both use this length, so they agree on where the version number begins.
constexpr uint32_t kMagicBytes = sizeof kSessionFileMagic;
// An output age of this value, 1000000, marks the last interval as open.
constexpr double kOpenAge = TResultMatrix::kOpenAge;
// Output ages are counted in 16 bits.
constexpr int32_t kMaxAges = 32767;
// A result cell's record: 11 doubles.
constexpr int64_t kCellBytes = 11 * 8;
// Every matrix holds its whole result triangle, with data or without, so
// the results of one file are bounded in cells: 8,388,608 cells (about
// 740 MB) hold 32767 combinations of the default ages and more.
constexpr int64_t kMaxResultCells = int64_t(1) << 23;

// A refusal whose message is already the user's whole text.
struct Refusal
{
    std::string text;
};

// Refusal has no base class, so the handlers for KqException and std::exception do not catch it
// and its text reaches ReadSessionFile unchanged.
[[noreturn]] void Refuse(std::string text) { throw Refusal{std::move(text)}; }

// A damaged file: shown after "Cannot open session file ...".
[[noreturn]] void Damaged(const std::string &text)
{
    // The text goes in as an argument of "%s", so a percent sign in it is not read as a format
    // directive.
    throw KqException("%s", kClassName, 0, text.c_str());
}

std::string Str(const KqString &text) { return text.GetCString(); }

// ---- Writing ---------------------------------------------------------------

void WriteAges(KqIO &file, int16_t type, double start, double end, double size, bool lastOpen,
               std::vector<double> ages)
{
    // A leading word tells the reader which layout follows: the default form has only the open
    // flag, the range form three doubles and the flag, the custom form a count and the ages. A
    // custom list carries no flag, since the reader derives it from the last age.
    if (type == kDefaultIntervals) {
        KqString(kSessionDefault).Write(file);
        file.WriteBool(lastOpen);
        return;
    }
    if (type == kRangeIntervals) {
        KqString(kSessionRange).Write(file);
        file.WriteDouble(start);
        file.WriteDouble(end);
        file.WriteDouble(size);
        file.WriteBool(lastOpen);
        return;
    }
    // The reader puts the 0 back in front.
    if (!ages.empty() && ages.front() == 0.0)
        ages.erase(ages.begin());
    // Counted after the leading 0 is gone: {0, 5, 10} is written as the count 2, then 5 and 10.
    // The limit keeps the 16-bit count below from wrapping.
    if (ages.size() > static_cast<size_t>(kMaxAges))
        KqGenerateException("The session has %zu output ages; at most %d can be saved.", kClassName,
                            ages.size(), kMaxAges);
    KqString(kSessionCustom).Write(file);
    file.WriteShort(static_cast<int16_t>(ages.size()));
    for (double age : ages)
        file.WriteDouble(age);
}

// With results present, the options and ages come from the first matrix and not from the session's
// own fields, so the file describes what the results were calculated with. This relies on the
// matrices sharing one set of options, as the file has room for one set only and the reader
// applies it to each result.
void WriteBody(KqIO &file, const SessionStruct &session)
{
    file.Write(kSessionFileMagic, kMagicBytes);
    file.WriteShort(kSessionVersion);
    file.WriteShort(session.dbKind);
    file.WriteShort(session.dbNumber);
    session.dbName.Write(file);

    const TResultMatrix *first =
        session.matrices.empty() ? nullptr : session.matrices.front().get();
    if (first) {
        file.WriteBool(first->AbsenceOfOtherCauses());
        file.WriteBool(first->CalculateCI());
        file.WriteDouble(first->ConfidenceLevel());
        // The file's list keeps 1000000 for an open last interval only.
        const std::span<const double> given = first->GivenOutputAges();
        const std::vector<double> ages(given.begin(), given.end());
        WriteAges(file, first->OutputKind(), first->FirstAge(), first->LastAge(),
                  first->IntervalSize(), first->LastIntervalOpen(), ages);
    } else {
        file.WriteBool(session.absenceOfOtherCauses);
        file.WriteBool(session.calculateCI);
        file.WriteDouble(session.ciValue);
        WriteAges(file, session.intervalType, session.rangeStart, session.rangeEnd,
                  session.rangeInterval, session.lastIntervalOpen, session.customAges);
    }

    // The count is stored in 16 bits: 40000 would wrap to -25536, which the reader refuses as
    // damaged.
    if (session.selections.size() > static_cast<size_t>(INT16_MAX))
        KqGenerateException("Too many cohort variables to save.", kClassName);
    file.WriteShort(static_cast<int16_t>(session.selections.size()));
    // A variable is stored as its number of values followed by one flag per value, selected or
    // not.
    for (const std::vector<bool> &values : session.selections) {
        if (values.size() > static_cast<size_t>(INT16_MAX))
            KqGenerateException("Too many cohort values to save.", kClassName);
        file.WriteShort(static_cast<int16_t>(values.size()));
        for (bool selected : values)
            file.WriteBool(selected);
    }

    if (session.matrices.size() > static_cast<size_t>(INT16_MAX))
        KqGenerateException("Too many results to save.", kClassName);
    // Written even when it is 0; the reader then expects the file to end right after it.
    file.WriteShort(static_cast<int16_t>(session.matrices.size()));
    for (const std::unique_ptr<TResultMatrix> &matrix : session.matrices)
        matrix->WriteToFile(file);
}

// ---- Reading ---------------------------------------------------------------

class SessionReader
{
public:
    // The session and the hooks are held by reference and must outlive the reader; the path is
    // copied.
    SessionReader(const AnsiString &path, DbMgr &dbMgr, SessionStruct &session,
                  const SessionReadHooks &hooks)
        : m_path(path), m_dbMgr(dbMgr), m_session(session), m_hooks(hooks)
    {
    }

    // The order is fixed by the file and by dependencies: the version decides which parts exist,
    // the database is needed to check the selections, the selections limit the result count, and
    // the applied ages size the results. Settings reach the hook only after everything before the
    // results has been checked.
    void Read()
    {
        if (!KqIOInterface::Exists(m_path.c_str()))
            Refuse("Cannot find the file " + m_path + ".");
        m_file.Open(m_path.c_str(), KQIO_READ);
        // RequireEnd and CheckMatrixRecords compare positions with this size.
        m_size = m_file.GetFileSize64();
        ReadHeader();
        ReadDatabase();
        ReadCalculation();
        ReadAges();
        ReadSelections();
        // Files before version 52 have no results part, so they count as 0 results and must end
        // after the selections.
        const int32_t count = m_session.version >= 52 ? ReadMatrixCount() : 0;
        if (!m_hooks.applySettings)
            KqGenerateException("The session's settings have nowhere to go.", kClassName);
        // Called with no results as well, since the settings are wanted either way. The returned
        // ages, not the ones in the file, determine how many cells a result has.
        const OutputAgeStruct ages = m_hooks.applySettings(m_session);
        if (count > 0)
            ReadMatrices(count, ages);
        else
            RequireEnd();
    }

private:
    void ReadHeader()
    {
        // The extra zero byte guarantees strcmp a terminator whatever bytes were read. A file too
        // short for the magic fails on the byte count and gets the same refusal.
        char magic[kMagicBytes + 1] = {};
        if (m_file.Read(magic, kMagicBytes, false) != kMagicBytes ||
            std::strcmp(magic, kSessionFileMagic) != 0)
            Refuse("The file " + m_path + " is not a valid Perlix session file.");
        m_session.version = m_file.ReadShort();
        if (!IsSessionVersionSupported(m_session.version))
            Refuse("The session file " + m_path +
                   " is not compatible with this version of Perlix.");
    }

    // The database is found by kind and name; its stored number may have
    // changed since.
    void ReadDatabase()
    {
        m_session.dbKind = m_file.ReadShort();
        // Read only to move past the stored number.
        m_file.ReadShort();
        m_session.dbName.Read(m_file);
        // -1 means not found, and the lookup replaces it with a number from 1 up. A kind out of
        // range skips the lookup and so ends in the refusal below.
        m_session.dbNumber = -1;
        const int16_t kind = m_session.dbKind;
        if (kind >= kDbProtected && kind < kDbKindCount) {
            const int16_t count = m_dbMgr.GetNumDatabases(kind);
            // Databases are numbered from 1, and the first one with the same name ends the search.
            for (int16_t n = 1; n <= count && m_session.dbNumber < 0; ++n)
                if (m_dbMgr.GetDbName(kind, n) == m_session.dbName)
                    m_session.dbNumber = n;
        }
        if (m_session.dbNumber < 0)
            Refuse("The database \"" + Str(m_session.dbName) + "\" required for " + m_path +
                   " no longer exists.  This session cannot be opened.");
        // Reached only with a database found, since Refuse throws. ReadSelections, Combinations
        // and ReadMatrices depend on this pointer.
        m_database = m_dbMgr.GetDatabase(kind, m_session.dbNumber);
    }

    void ReadCalculation()
    {
        m_session.absenceOfOtherCauses = m_file.ReadBool();
        m_session.calculateCI = m_file.ReadBool();
        // Kept as stored; ReadMatrices passes it through UsableConfidenceLevel before a matrix
        // gets it.
        m_session.ciValue = m_file.ReadDouble();
    }

    double ReadAge(const char *what)
    {
        const double age = m_file.ReadDouble();
        // NaN has to be caught here: it compares false with everything, so the range and order
        // tests in ReadAges would let it through.
        if (!std::isfinite(age))
            Damaged(std::string("The session's ") + what + " is not a number.");
        return age;
    }

    void ReadAges()
    {
        KqString type;
        type.Read(m_file);
        if (type == kSessionDefault) {
            m_session.intervalType = kDefaultIntervals;
            m_session.lastIntervalOpen = m_file.ReadBool();
            return;
        }
        if (type == kSessionRange) {
            m_session.intervalType = kRangeIntervals;
            m_session.rangeStart = ReadAge("range start");
            m_session.rangeEnd = ReadAge("range end");
            m_session.rangeInterval = ReadAge("interval size");
            m_session.lastIntervalOpen = m_file.ReadBool();
            return;
        }
        // A type word other than the two above is read as a custom list.
        m_session.intervalType = kCustomIntervals;
        const int16_t count = m_file.ReadShort();
        // A version 53 list gets its 0 back, which must fit as well.
        const int32_t room = m_session.version >= 53 ? kMaxAges - 1 : kMaxAges;
        if (count < 0 || count > room)
            Damaged("The session's count of output ages, " + std::to_string(count) +
                    ", is not between 0 and " + std::to_string(room) + ".");
        std::vector<double> &ages = m_session.customAges;
        ages.clear();
        for (int16_t i = 0; i < count; ++i) {
            const double age = ReadAge("output age");
            // The ages must strictly increase: 0, 5, 5 is refused. 1000000 is accepted, and as
            // nothing larger is allowed it can only be the last.
            if (age < 0.0 || age > kOpenAge || (!ages.empty() && age <= ages.back()))
                Damaged("The session's output ages do not increase from 0 to 1000000.");
            ages.push_back(age);
        }
        // Stands in for the flag that the other two forms store.
        m_session.lastIntervalOpen = !ages.empty() && ages.back() == kOpenAge;
    }

    // A list of more variables or values than the database has cannot be
    // selected in it.
    void ReadSelections()
    {
        // A negative count means damage, while a count above the database's means that the session
        // does not suit it, so the two give different messages. Fewer variables or values than the
        // database has are accepted.
        const int16_t variables = m_file.ReadShort();
        if (variables < 0)
            Damaged("The session's count of cohort variables is negative.");
        if (variables > m_database->GetNumCohortVariables())
            Refuse("Error selecting cohort variables.  This session cannot be opened.");
        m_session.selections.assign(static_cast<size_t>(variables), {});
        for (int16_t j = 0; j < variables; ++j) {
            const int16_t values = m_file.ReadShort();
            if (values < 0)
                Damaged("The session's count of cohort values is negative.");
            if (values > m_database->GetVariableFormatCount(j))
                Refuse("Error selecting cohort variables.  This session cannot be opened.");
            std::vector<bool> &flags = m_session.selections[static_cast<size_t>(j)];
            for (int16_t q = 0; q < values; ++q)
                flags.push_back(m_file.ReadBool());
        }
    }

    // The combinations the selections make: one result each at most.
    int64_t Combinations() const
    {
        // In a sensitivity analysis a result belongs to a cohort of the database, so the
        // selections play no part.
        if (m_session.dbKind == kDbSensitivityAnalysis)
            return m_database->GetNumCohorts();
        const int16_t variables = m_database->GetNumCohortVariables();
        int64_t product = variables > 0 ? 1 : 0;
        for (int16_t j = 0; j < variables; ++j) {
            // A variable missing from the file's list counts as having nothing selected, which
            // makes the whole product 0.
            int64_t selected = 0;
            if (static_cast<size_t>(j) < m_session.selections.size())
                for (bool on : m_session.selections[static_cast<size_t>(j)])
                    selected += on ? 1 : 0;
            // Selections of 2, 3 and 1 values make 6 combinations. The product is capped at 32768,
            // one more than a 16-bit count can hold, so it cannot overflow over many variables and
            // the cap does not refuse a count that would otherwise pass.
            product = std::min<int64_t>(product * selected, INT16_MAX + int64_t(1));
        }
        return product;
    }

    int32_t ReadMatrixCount()
    {
        const int16_t count = m_file.ReadShort();
        const int64_t combinations = Combinations();
        // Fewer results than combinations are accepted; with 6 combinations, 7 results are damage.
        if (count < 0 || count > combinations)
            Damaged("The session holds " + std::to_string(count) + " results for " +
                    std::to_string(combinations) + " combinations.");
        return count;
    }

    void RequireEnd()
    {
        if (m_file.Tell64() != m_size)
            Damaged("The session file holds " + std::to_string(m_size - m_file.Tell64()) +
                    " bytes after its last record.");
    }

    // The records hold no count of their cells: the ages give it. The
    // records are walked once before any matrix is made, so that a file
    // that does not end where its last record does is refused before its
    // results take memory or fetch data.
    void CheckMatrixRecords(int32_t count, int64_t cells)
    {
        // Remembered because the walk moves the file position, and ReadMatrices must start again
        // at the first record.
        const nativeint start = m_file.Tell64();
        for (int32_t q = 0; q < count; ++q) {
            KqString text;
            // Two texts and a flag come before the cells, and a false flag means that none follow.
            // This walk has to keep to the record layout that TResultMatrix reads and writes.
            text.Read(m_file);
            text.Read(m_file);
            if (!m_file.ReadBool())
                continue;
            // The end is compared with the file size before the jump, so a truncated record is
            // reported by its number. With 10 cells a record needs 880 bytes after its flag.
            const nativeint end = m_file.Tell64() + cells * kCellBytes;
            if (end > m_size)
                Damaged("The session file ends inside result " + std::to_string(q + 1) + ".");
            m_file.Seek64Absolute(end);
        }
        // Has to come before the seek back, while the position is still behind the last record.
        RequireEnd();
        m_file.Seek64Absolute(start);
    }

    // Every value a result cell holds is a probability, a survival or a
    // confidence limit: a value outside 0 to 1, or no number at all, is a
    // damaged file, which must not reach a report. Only an upper limit may
    // pass 1: the gamma limit of a small count does, but never by orders
    // of magnitude.
    static void CheckResults(const TResultMatrix &matrix, int32_t q)
    {
        constexpr double kLargestUpperLimit = 1e6;
        // NaN fails both comparisons, so it counts as out of range without a test of its own.
        const auto Within = [](double value, double most) { return value >= 0.0 && value <= most; };
        for (const KqVector<TResult> &row : matrix.Results())
            for (const TResult &cell : row) {
                bool sound = Within(cell.upperDying, kLargestUpperLimit) &&
                             Within(cell.upperDeveloping, kLargestUpperLimit);
                for (double value :
                     {cell.lowerDying, cell.lowerDeveloping, cell.numeratorDeveloping,
                      cell.denominatorDeveloping, cell.numeratorDying, cell.denominatorDying,
                      cell.survivalAll, cell.survivalDisease, cell.survivalOther})
                    sound = sound && Within(value, 1.0);
                if (!sound)
                    Damaged("Result " + std::to_string(q + 1) +
                            " holds a value that no result can have.");
            }
    }

    void ReadMatrices(int32_t count, const OutputAgeStruct &ages)
    {
        // Every way in which the records could be too many, too large or cut short is checked
        // first; only then are matrices made, one at a time, each owned by the session before it
        // is filled.
        const std::vector<double> &list = ages.outputAges;
        // Counts the output ages with the open one added if the list does not end in it: {0, 50,
        // 90} gives 4, {0, 50, 1000000} gives 3. An empty list gives 1, and is tested first
        // because back() needs an element.
        const int64_t n =
            static_cast<int64_t>(list.size()) + (list.empty() || list.back() != kOpenAge ? 1 : 0);
        if (n > kMaxAges)
            Damaged("The session's results have more than 32767 output ages.");
        // The results form a triangle over the ages: n = 4 gives 4 * 5 / 2 = 10 cells. With n at
        // most 32767 and a 16-bit count, the product below stays far within 64 bits.
        const int64_t cells = n * (n + 1) / 2;
        if (cells * count > kMaxResultCells)
            Damaged("The session's results are too large to load.");
        CheckMatrixRecords(count, cells);

        const double level = UsableConfidenceLevel(m_session.ciValue);
        try {
            for (int32_t q = 0; q < count; ++q) {
                if (m_hooks.beforeMatrix)
                    m_hooks.beforeMatrix(q, count);
                // In a sensitivity analysis result q belongs to cohort q, so the order of the
                // records carries meaning; otherwise cohort 0 is passed.
                const int16_t cohort =
                    m_session.dbKind == kDbSensitivityAnalysis ? static_cast<int16_t>(q) : 0;
                m_session.matrices.push_back(
                    std::make_unique<TResultMatrix>(ages, m_database, cohort, KqString()));
                TResultMatrix &matrix = *m_session.matrices.back();
                matrix.ReadFromFile(m_file, m_database);
                // Checks the values as they came from the file, before the session's options are
                // applied to the matrix.
                CheckResults(matrix, q);
                matrix.SetCalculateCI(m_session.calculateCI, level);
                matrix.SetAbsenceOfOtherCauses(m_session.absenceOfOtherCauses);
            }
        } catch (const CancelException &) {
            // A cancel drops the results already read too, so the session holds the full set or
            // none. It is not a failure: Read returns normally, the settings stay, and
            // resultsCancelled tells the caller.
            m_session.matrices.clear();
            m_session.resultsCancelled = true;
        }
    }

    const std::string m_path;
    DbMgr &m_dbMgr;
    SessionStruct &m_session;
    const SessionReadHooks &m_hooks;
    KqIO m_file;
    nativeint m_size = 0;
    // Set by ReadDatabase and null until then; the reader does not delete it.
    TLMDatabase *m_database = nullptr;
};

} // namespace

void WriteSessionFile(const AnsiString &path, const SessionStruct &session)
{
    KqWithCallpath("WriteSessionFile(const char *)", kClassName, [&] {
        try {
            try {
                // Closing without a database must not replace the last session.
                if (session.dbKind < kDbProtected || session.dbKind >= kDbKindCount ||
                    session.dbNumber < 1)
                    KqGenerateException("No database is loaded.", kClassName);
                // Written beside and flushed to the device before it takes
                // the old session's place: a failure leaves the old one whole.
                KqWriteBeside(path.c_str(), [&](KqIO &file) { WriteBody(file, session); });
            } catch (const std::exception &error) {
                // The inner try gives standard exceptions the KqException type, so that the outer
                // one can put the path in front of any message in a single place.
                throw KqException(error, "WriteSessionFile(const char *)", kClassName);
            }
        } catch (KqException &error) {
            const std::string message =
                "Error writing session file " + path + ":\r\n" + error.GetMessage();
            error.SetMessageText(message.c_str());
            throw;
        }
    });
}

void ReadSessionFile(const AnsiString &path, DbMgr &dbMgr, SessionStruct &session,
                     const SessionReadHooks &hooks)
{
    // Clears what an earlier session left in the struct. After a failure the matrices are emptied
    // again, but settings read up to that point may remain, so the caller should not use them.
    session = SessionStruct();
    try {
        SessionReader(path, dbMgr, session, hooks).Read();
    } catch (const Refusal &refusal) {
        session.matrices.clear();
        // A refusal is already complete, so it does not get the "Cannot open session file" prefix
        // that the next handler adds.
        throw KqException("%s", kClassName, 0, refusal.text.c_str());
    } catch (KqException &error) {
        session.matrices.clear();
        const std::string message =
            "Cannot open session file " + path + ".\r\n\r\n" + error.GetMessage();
        // The message is changed on the caught object itself, and the bare throw below passes that
        // same object on.
        error.SetMessageText(message.c_str());
        error.AddCallpath("ReadSessionFile(const char *, bool)", kClassName);
        throw;
    } catch (const std::exception &) {
        session.matrices.clear();
        throw KqException("%s", kClassName, 0, "Error loading session.");
    }
}

// Fills only the calculation and age settings; the database, selections and results are left as
// they are.
void TakeSessionSettings(const OptionsSettings &options, SessionStruct &session)
{
    session.absenceOfOtherCauses = options.AbsenceOfOtherCauses;
    session.calculateCI = options.CalculateCI;
    session.ciValue = options.CIValue;
    session.intervalType = options.AgeIntervalType;
    session.rangeStart = options.RangeStart;
    session.rangeEnd = options.RangeEnd;
    session.rangeInterval = options.RangeInterval;
    session.lastIntervalOpen = options.LastIntervalOpen;
    // Copied for any interval type, though WriteAges uses the list only for custom intervals.
    session.customAges = options.OutputAges;
}

void ApplySessionCalculation(const SessionStruct &session, OptionsSettings &options)
{
    options.SetAbsenceOfOtherCauses(session.absenceOfOtherCauses);
    options.SetCalculateCI(session.calculateCI);
    options.SetCIValue(session.ciValue);
}

void ApplySessionAges(const SessionStruct &session, OptionsSettings &options)
{
    // From version 53 on, custom lists are stored without their leading 0, so it has to be put
    // back; older lists are taken as they stand.
    const bool addZero = session.version >= 53;
    switch (session.intervalType) {
    case kDefaultIntervals:
        options.SetAgeIntervalType(kDefaultIntervals);
        break;
    case kRangeIntervals:
        options.SetAgeIntervalType(kRangeIntervals);
        // The arguments run interval, end, start, unlike the session's fields. As the values are
        // plain numbers, a swap would compile unnoticed.
        options.SetRangeIntervals(session.rangeInterval, session.rangeEnd, session.rangeStart);
        break;
    default:
        options.SetCustomIntervals(&session.customAges, addZero);
        break;
    }
    options.SetLastIntervalOpen(session.lastIntervalOpen);
    // Comes last because the interval type, the range or list, and the open flag must be in place
    // before the ages are built from them.
    options.BuildOutputAges(addZero);
}
