// Reads untrusted text as the descriptor of user-defined and of
// sensitivity-analysis databases and asks every database for everything it
// can tell. Errors are reported as library exceptions, never as crashes.
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "database/TLMSADatabase.h"

#include "FuzzScratch.h"

#include <cstddef>
#include <cstdint>

namespace {

// Runs one query and swallows the library's own exception, so a query that throws does not keep
// the later ones from running. Anything other than a KqException still escapes and ends the run.
template <class Body> void Quietly(Body &&body)
{
    try {
        body();
    } catch (const KqException &) {
    }
}

void AskEverything(TLMDatabase &db)
{
    Quietly([&] { db.GetDbName(); });
    Quietly([&] { db.GetDataYears(); });
    Quietly([&] { db.GetSubmission(); });
    Quietly([&] { db.GetFollowbackYear(); });
    Quietly([&] { db.GetOnlyFiveYearIntervals(); });
    Quietly([&] { db.GetUsesRates(); });
    Quietly([&] { db.GetDbIncludesIncidence(); });
    Quietly([&] { db.GetDbImported(); });
    Quietly([&] { db.GetDbFiles(-1); });
    // Cohorts -1 to 2 are asked for whatever number of cohorts the descriptor gives.
    for (int16_t cohort = -1; cohort < 3; ++cohort) {
        Quietly([&] {
            KqString path;
            db.GetFilePath(TLMDatabase::kIncidenceFile, cohort, path, true);
            db.GetFilePath(TLMDatabase::kMortalityFile, cohort, path, false);
        });
        Quietly([&] { db.GetLastAgeEnd(cohort); });
        Quietly([&] { db.IsOpenEnded(cohort); });
        Quietly([&] { db.GetNotes(true, cohort); });
        Quietly([&] { db.GetFootnotes(false, cohort); });
    }
    // Gets one 0 per variable, pushed before the variable's name is read. If the second of three
    // names throws, two zeros remain and the searches below run with that shorter list.
    KqVector<int16_t> picks;
    Quietly([&] {
        for (int16_t i = 0; i < db.GetNumCohortVariables(); ++i) {
            picks.push_back(0);
            KqString name = db.GetVariableName(i);
            db.GetDesVarSection(name);
            // Guarded on its own, so a bad value ends this variable's values but not the loop over
            // the variables. The cap of 64 bounds the work however large the reported count is.
            Quietly([&] {
                for (int16_t v = 0; v < db.GetVariableFormatCount(i) && v < 64; ++v) {
                    db.GetVariableKey(i, v);
                    db.GetVariableValue(i, v);
                }
            });
        }
    });
    Quietly([&] { db.GetSearchString(picks); });
    Quietly([&] { db.GetSearchLabel(picks); });
    if (auto *sa = dynamic_cast<TLMSADatabase *>(&db)) {
        for (int16_t cohort = 0; cohort < sa->GetNumCohorts() && cohort < 8; ++cohort) {
            Quietly([&] { sa->GetCohortName(cohort); });
            Quietly([&] { sa->GetColumnDefined(cohort); });
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzScratch scratch("fuzz-des-");
    std::string text(reinterpret_cast<const char *>(data), size);
    scratch.Write("user.des", text);
    // The same text serves as both descriptors, so each input is read once as type 1 and once as
    // type 2.
    scratch.Write("SA.des", text);
    // Declared after the scratch directory, so it is destroyed before the directory is removed.
    DbMgr manager;
    for (int16_t type = 1; type <= 2; ++type) {
        // An exception while opening one type skips the rest of that type only. Database numbers
        // start at 1.
        Quietly([&] {
            manager.SetDbDir(type, scratch.Dir().c_str());
            for (int16_t n = 1; n <= manager.GetNumDatabases(type) && n <= 16; ++n)
                AskEverything(*manager.GetDatabase(type, n));
        });
    }
    return 0;
}
