// The picked cohort values, their combinations, and the checks of a
// database's data before a calculation.
#include "database/DbMgr.h"

#include "database/OpenDataFiles.h"
#include "database/OutputFormat.h"
#include "database/RawRowCheck.h"
#include "database/TLMDatabase.h"
#include "kq/core/KqIOInterface.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char *kClassName = "DbMgr";
// These texts double as markers. VerifyCohort and VerifyDatabase compare a caught message with
// them to pick the wording for the user, so a check must raise them unaltered, with extra text
// only after kAgeTwice.
constexpr const char *kNoAgeZero = kRawDataNoAgeZero;
constexpr const char *kAgeTwice = kRawDataAgeTwice;
constexpr const char *kFileMissing = kRawDataFileMissing;

} // namespace

// Each variable keeps its number of bits and only loses its picks, so value indexes stay usable
// for the next picking.
void DbMgr::ClearSelCovars()
{
    for (KqVector<bool> &bits : m_selection)
        bits.assign(bits.size(), false);
}

KqVector<KqString> DbMgr::GetCoVarCaptions(TLMDatabase *database)
{
    // The trail names the filling of the variables' list this serves.
    return KqWithCallpath("FillCoVarLV(TListView *, TLMDatabase *)", kClassName, [&] {
        // A null database stands for the one GetDatabase(-1, -1) gives. Captions are added in
        // variable order, so a caption's position is its variable's number.
        if (database == nullptr)
            database = GetDatabase(-1, -1);
        KqVector<KqString> captions;
        for (int16_t i = 0; i < database->GetNumCohortVariables(); ++i)
            captions.push_back(database->GetVariableName(i));
        return captions;
    });
}

// Does two jobs in one pass: it stores the picks in m_selection for the variable and returns the
// picked texts joined. Texts A, B, C with picks true, false, true give "A, C".
KqString DbMgr::GetSelectedCovarString(const KqVector<KqString> &texts,
                                       const KqVector<bool> &picked, int16_t variable)
{
    return KqWithCallpath("GetSelectedCovarString(TListBox *, short)", kClassName, [&] {
        KqVector<bool> &bits = m_selection[variable];
        KqString joined;
        for (size_t i = 0; i < texts.size(); ++i) {
            // A picks list shorter than the texts counts as not picked from its end on. A text
            // beyond the stored bits can still appear in the result, but its pick is not recorded.
            bool on = i < picked.size() && picked[static_cast<int32_t>(i)];
            if (i < bits.size())
                bits[static_cast<int32_t>(i)] = on;
            if (on) {
                if (!joined.GetIsEmpty())
                    joined << ", ";
                joined << texts.at(i);
            }
        }
        return joined;
    });
}

// Returns the index of the first picked value, so bits 0, 0, 1 give 2. With nothing picked the
// result equals the size, which is not a valid value index; ForEachCombination avoids using it by
// visiting nothing in that case.
int16_t DbMgr::GetFirstSelected(const KqVector<bool> &bits)
{
    int16_t index = 0;
    while (static_cast<size_t>(index) < bits.size() && !bits[index])
        ++index;
    return index;
}

// Moves one wheel of the odometer to its next picked value and returns true when it had to wrap
// round, which is the carry. With bits 1, 0, 1, index 0 moves to 2 and returns false; index 2 goes
// back to 0 and returns true.
bool DbMgr::ScanToNextSelected(const KqVector<bool> &bits, int16_t &index)
{
    int16_t size = static_cast<int16_t>(bits.size());
    for (++index; index < size; ++index) {
        if (bits[index])
            return false;
    }
    index = GetFirstSelected(bits);
    return true;
}

// The first variable turns fastest. Two variables with values 0 and 1 picked run (0,0), (1,0),
// (0,1), (1,1) and then (0,0) again. Nothing reports the full round, so the caller has to count.
// The combination needs an entry for each variable of the database.
void DbMgr::GetNextCombination(KqVector<int16_t> &combination, TLMDatabase *database)
{
    KqWithCallpath("GetNextCombination(KqVector<short> &, TLMDatabase *)", kClassName, [&] {
        if (database == nullptr)
            database = GetDatabase(-1, -1);
        int16_t variables = database->GetNumCohortVariables();
        for (int16_t i = 0; i < variables; ++i) {
            // A wheel that did not wrap ends the step. Only a carry moves the next variable.
            if (!ScanToNextSelected(m_selection[i], combination[i]))
                break;
        }
    });
}

// Looks in the database that GetDatabase(-1, -1) gives and returns the first variable whose name
// matches, or -1 when none does.
int16_t DbMgr::GetVariableIndex(const KqString &name)
{
    return KqWithCallpath("GetVariableIndex(KqString)", kClassName, [&] {
        TLMDatabase *database = GetDatabase(-1, -1);
        for (int16_t i = 0; i < database->GetNumCohortVariables(); ++i) {
            if (database->GetVariableName(i) == name)
                return i;
        }
        return int16_t(-1);
    });
}

// Replaces m_selection as a whole, sized to this database's variables and their values. The picks
// held before are lost, so a caller that still needs them must save them first, as VerifyDatabase
// does.
void DbMgr::SelectAll(TLMDatabase *database)
{
    int16_t variables = database->GetNumCohortVariables();
    m_selection.assign(static_cast<size_t>(variables), KqVector<bool>());
    for (int16_t i = 0; i < variables; ++i)
        m_selection[i].assign(static_cast<size_t>(database->GetVariableFormatCount(i)), true);
}

void DbMgr::ForEachCombination(TLMDatabase *database,
                               const std::function<void(const KqVector<int16_t> &)> &visit)
{
    int16_t variables = database->GetNumCohortVariables();
    // Every combination of picked values, counted so that the odometer is
    // read once round.
    double count = variables > 0 ? 1.0 : 0.0;
    KqVector<int16_t> combination;
    for (int16_t i = 0; i < variables; ++i) {
        int32_t picked = 0;
        for (bool bit : m_selection[i])
            picked += bit ? 1 : 0;
        // The count is the product of the picks: 2 values of one variable and 3 of another make 6
        // visits. A variable with nothing picked makes it 0, so the out-of-range index
        // GetFirstSelected gives for it is never handed to visit.
        count *= picked;
        combination.push_back(GetFirstSelected(m_selection[i]));
    }
    for (double visited = 0; visited < count; ++visited) {
        visit(combination);
        // The step after the last visit only brings the odometer back to its start.
        GetNextCombination(combination, database);
    }
}

void DbMgr::CheckCohortRows(const KqVector<RawDataStruct> &rows, TLMDatabase *database)
{
    // A selection without records has nothing to check; the calculation
    // reports it as having no data.
    if (rows.empty())
        return;
    // The database is asked what it holds only when there are rows. The other overload takes the
    // answers as arguments, so a walk over many combinations can ask once and reuse them.
    CheckCohortRows(rows, database->GetUsesRates(), database->GetDbIncludesIncidence());
}

// Raises at the first problem met. Within a row a repeated age comes before any other fault, and
// the missing age zero is raised only after every row has passed.
void DbMgr::CheckCohortRows(const KqVector<RawDataStruct> &rows, bool rates, bool incidence)
{
    if (rows.empty())
        return;
    bool ageZero = false;
    for (size_t r = 0; r < rows.size(); ++r) {
        const RawDataStruct &row = rows.at(r);
        // Comparing with the earlier rows only is enough to meet each pair once.
        for (size_t e = 0; e < r; ++e) {
            if (rows.at(e).age == row.age) {
                // The age follows the marker text directly, because VerifyCohort cuts the marker
                // off by its length to get the age back.
                KqGenerateException("%s%.*f", kClassName, kAgeTwice, GetDecimalPlaces(row.age),
                                    row.age);
            }
        }
        // Only an age of exactly 0 counts; a first age of 0.5 would still end in the exception
        // below.
        ageZero = ageZero || row.age == 0.0;
        const RawRowFault fault = FindRawRowFault(row, rates, true, incidence);
        if (fault.Reason)
            KqGenerateException("%s  Double-check your data.", kClassName, fault.Reason);
    }
    if (!ageZero)
        KqGenerateException("%s", "TLMDatabase", kNoAgeZero);
}

// Walks the database's combinations in one reading and hands each one's rows to check. When that
// raises a KqException, the combinations are taken again singly through the again callback, from
// the failed one on, so that the callback can raise its own message.
void DbMgr::ForEachCombinationRows(
    TLMDatabase *database, int16_t cohort,
    const std::function<void(const KqVector<RawDataStruct> &, bool)> &check,
    const std::function<void(const KqVector<int16_t> &)> &again)
{
    KqVector<int16_t> failedAt;
    // One combination's rows at a time, in memory kept from one to the next.
    KqVector<RawDataStruct> rows;
    try {
        database->ForEachCombinationRows(
            cohort, [&](const KqVector<int16_t> &combination, const TLMDatabase::RowsReader &read) {
                // Noted before the read and the check, so whichever of them raises, failedAt names
                // the combination at work. It stays empty if the walk fails before reaching one.
                failedAt = combination;
                bool found = false;
                rows.clear();
                read(&found, &rows);
                check(rows, found);
            });
        return;
    } catch (UnknownCohortValue &) {
        // Read one combination at a time, such a line is never met.
        throw;
    } catch (KqException &) {
        // Taken again below. Every combination before the one it failed at
        // was sound; one that failed before any was reached starts over.
    }
    // ForEachCombination goes by m_selection, so all values must be picked to cover the database.
    // This overwrites the user's picks, which the caller restores.
    SelectAll(database);
    bool reached = failedAt.empty();
    ForEachCombination(database, [&](const KqVector<int16_t> &combination) {
        // Skips up to the failed combination and takes everything from there on. This relies on
        // both walks going through the combinations in the same order.
        reached = reached || combination == failedAt;
        if (reached)
            again(combination);
    });
}

// Reads and checks the rows one search string selects, and turns the two marker messages into
// explanations for the user. Other messages pass through as they are.
void DbMgr::VerifyCohort(const KqString &searchString, TLMDatabase *database)
{
    KqWithCallpath("VerifyCohort(KqString, TLMDatabase *)", kClassName, [&] {
        try {
            bool found = false;
            KqVector<RawDataStruct> rows;
            database->GetRawRows(searchString, &found, &rows, 0);
            CheckCohortRows(rows, database);
        } catch (KqException &error) {
            KqString message(error.GetMessage());
            if (message == kNoAgeZero) {
                KqString text("The database \"");
                text << database->GetDbName() << "\" does not have data defined for the age group "
                     << "beginning at age zero."
                     << "\r\n"
                     << "This data is required for Perlix to calculate accurate risk estimates."
                     << "\r\n"
                     << "Add data for the age group beginning at age zero, and define your "
                        "database again."
                     << "\r\n";
                error.SetMessageText(text);
            } else if (message.BeginsWith(kAgeTwice)) {
                // The marker is followed by the age, so this case is found by its beginning, while
                // the age-zero text must match whole.
                KqString text("The age ");
                text << message.GetSubstring(static_cast<int32_t>(std::strlen(kAgeTwice)))
                     << " is defined more than one time for at least one cohort."
                     << "\r\n"
                     << "Edit the data file to be sure that each age is defined only once for "
                        "each cohort."
                     << "\r\n";
                error.SetMessageText(text);
            }
            // The exception was caught by reference, so rethrowing it carries the text set above
            // and keeps its type.
            throw;
        }
    });
}

// Builds a text that changes whenever the data files' paths, the rates setting or the search terms
// do. It is empty when index 0 and index -1 give different paths, since rows verified in one file
// say nothing about the last age in another.
std::string DbMgr::LastAgeWalkKey(TLMDatabase *database)
{
    std::string key;
    for (int16_t kind : {TLMDatabase::kMortalityFile, TLMDatabase::kIncidenceFile}) {
        KqString verified, lastAge;
        database->GetFilePath(kind, 0, verified, true);
        database->GetFilePath(kind, -1, lastAge, true);
        if (verified != lastAge)
            return std::string();
        key.append(lastAge.GetCString()).push_back('\n');
    }
    key.append(database->GetUsesRates() ? "rates" : "counts").push_back('\n');
    for (int16_t v = 0; v < database->GetNumCohortVariables(); ++v) {
        for (int16_t j = 0; j < database->GetVariableFormatCount(v); ++j)
            key.append(database->GetSearchTerm(v, j).GetCString()).push_back('\n');
        // The blank line closes a variable. Without it, terms a, b for one variable and c for the
        // next would give the same key as a followed by b, c.
        key.push_back('\n');
    }
    return key;
}

std::vector<os::FileStamp> DbMgr::SettledDataStamps(TLMDatabase *database)
{
    std::vector<os::FileStamp> stamps;
    KqString mortality;
    // Mortality has to come first, because the incidence pass compares its path with the one kept
    // from it.
    for (int16_t kind : {TLMDatabase::kMortalityFile, TLMDatabase::kIncidenceFile}) {
        KqString path;
        database->GetFilePath(kind, -1, path, true);
        // Incidence in the mortality file is stamped with it, once.
        if (kind == TLMDatabase::kIncidenceFile && (path.GetIsEmpty() || path == mortality))
            continue;
        mortality = path;
        std::vector<os::FileStamp> file = OpenDataFiles::StampsOf(path);
        if (path.GetIsEmpty() || file.front().size < 0)
            return {};
        stamps.insert(stamps.end(), file.begin(), file.end());
    }
    // An empty result tells VerifyDatabase not to keep the last age it found.
    if (!OpenDataFiles::Settled(stamps))
        return {};
    return stamps;
}

void DbMgr::VerifyDatabase(TLMDatabase *database)
{
    KqWithCallpath("VerifyDatabase(TLMDatabase *)", kClassName, [&] {
        // Dropped at the start, so a verification that fails leaves no earlier result behind.
        m_foundLastAge.reset();
        KqVector<KqVector<bool>> saved = m_selection;
        try {
            bool plain = database->GetDbType() != kDbSensitivityAnalysis;
            // A plain database gets one pass more than its cohort count: with a count of 0, index
            // 0 is still checked. A sensitivity-analysis database with 3 cohorts is checked at 0,
            // 1 and 2.
            int16_t passes = static_cast<int16_t>(database->GetNumCohorts() + (plain ? 1 : 0));
            for (int16_t c = 0; c < passes; ++c) {
                KqString mortality, incidence;
                database->GetFilePath(TLMDatabase::kMortalityFile, c, mortality, true);
                database->GetFilePath(TLMDatabase::kIncidenceFile, c, incidence, true);
                // A mortality file is required. Incidence may be left out or share the mortality
                // file, and is looked for only when it has a path of its own.
                if (mortality.GetIsEmpty() || !KqIOInterface::Exists(mortality) ||
                    (!incidence.GetIsEmpty() && incidence != mortality &&
                     !KqIOInterface::Exists(incidence)))
                    KqGenerateException("%s", kClassName, kFileMissing);
            }
            if (plain) {
                // Taken before the files are read, so that a change made
                // while they are shows at the next look.
                std::string key = LastAgeWalkKey(database);
                std::vector<os::FileStamp> stamps = SettledDataStamps(database);
                double lastAgeStart = 0.0;
                bool again = false;
                // What the rows hold, found at the first rows to check.
                bool kindsFound = false, rates = false, incidence = false;
                ForEachCombinationRows(
                    database, 0,
                    [&](const KqVector<RawDataStruct> &rows, bool found) {
                        if (!rows.empty() && !kindsFound) {
                            rates = database->GetUsesRates();
                            incidence = database->GetDbIncludesIncidence();
                            kindsFound = true;
                        }
                        CheckCohortRows(rows, rates, incidence);
                        // Comes after the check, so rows that raise do not reach the last age.
                        TakeLastAge(lastAgeStart, rows, found);
                    },
                    [&](const KqVector<int16_t> &combination) {
                        again = true;
                        VerifyCohort(database->GetSearchString(combination), database);
                    });
                // Rows taken again one by one are not all taken above.
                if (!key.empty() && !stamps.empty() && !again)
                    m_foundLastAge = FoundLastAge{std::move(key), std::move(stamps), lastAgeStart};
            }
        } catch (KqException &error) {
            // The walk may have run SelectAll, so the picks are put back on this path as well as
            // on the successful one, and before the message is rebuilt.
            m_selection = saved;
            KqString message(error.GetMessage());
            if (message == kFileMissing) {
                KqString text("Cannot find at least one data file associated with the database.  "
                              "Please double-check that the files for");
                text << "\r\n"
                     << "the database \"" << database->GetDbName() << "\" listed in "
                     << "the database description file " << GetDbDir(database->GetDbType())
                     << GetDescriptorName(database->GetDbType()) << " exist."
                     << "\r\n";
                message = text;
            }
            // Goes in front of every message leaving here, including those VerifyCohort has
            // already reworded.
            message.Insert("The selected database is not valid.\r\n\r\n", 0);
            error.SetMessageText(message);
            throw;
        }
        m_selection = saved;
    });
}
