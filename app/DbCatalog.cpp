/*
 * Answers the catalogue's questions by passing each to the database manager, turning AnsiString
 * into the manager's strings and back on the way. In the other direction the object serves the
 * manager as its questioner, from construction to destruction, and shows its questions as message
 * boxes. Calls on the current database ask the manager for database (-1, -1) each time, so nothing
 * about it is kept here and a change of database is seen at once.
 */
#include "app/DbCatalog.h"

#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "platform/vcl/TApplication.h"

// The manager must not be null, and it holds a pointer to this object from here on.
DbCatalog::DbCatalog(DbMgr *Manager) : FManager(Manager) { FManager->SetQuestions(this); }

// Takes the pointer back so that the manager does not ask a destroyed object; the manager must
// therefore outlive this one.
DbCatalog::~DbCatalog() { FManager->SetQuestions(nullptr); }

AnsiString DbCatalog::GetDbDir(int16_t Kind) { return FManager->GetDbDir(Kind).GetCString(); }

AnsiString DbCatalog::GetDefaultDbDir(int16_t Kind)
{
    return FManager->GetDefaultDbDir(Kind).GetCString();
}

void DbCatalog::SetDbDir(int16_t Kind, const AnsiString &Dir)
{
    FManager->SetDbDir(Kind, KqString(Dir.c_str()));
}

bool DbCatalog::TestDbDir(int16_t Kind, const AnsiString &Dir)
{
    return FManager->TestDbDir(Kind, KqString(Dir.c_str()));
}

int16_t DbCatalog::GetNumDatabases(int16_t Kind) { return FManager->GetNumDatabases(Kind); }

void DbCatalog::ReloadIfChanged()
{
    for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind) {
        // A kind for which the manager has no descriptor file is passed over.
        if (FManager->GetDesFile(Kind) != nullptr)
            FManager->ReloadIfChanged(Kind);
    }
}

void DbCatalog::MergePreviousVersions() { FManager->MergePreviousVersions(); }

// The manager upgrades old descriptors without asking during the first run.
bool DbCatalog::FirstRun() { return FManager->GetSilentUpgrade(); }

void DbCatalog::SetFirstRun(bool Value) { FManager->SetSilentUpgrade(Value); }

int16_t DbCatalog::GetCurrentDbType() { return FManager->GetCurrentDbType(); }

int16_t DbCatalog::GetCurrentDbNumber() { return FManager->GetCurrentDbNumber(); }

// The result is used without a null test, here and in the other Current methods, so a database
// must be current; CurrentFacts checks that first.
bool DbCatalog::CurrentIsOpenEnded() { return FManager->GetDatabase(-1, -1)->IsOpenEnded(-1); }

bool DbCatalog::CurrentUsesRates() { return FManager->GetDatabase(-1, -1)->GetUsesRates(); }

bool DbCatalog::CurrentOnlyFiveYearIntervals()
{
    return FManager->GetDatabase(-1, -1)->GetOnlyFiveYearIntervals();
}

double DbCatalog::CurrentLastAgeEnd() { return FManager->GetDatabase(-1, -1)->GetLastAgeEnd(-1); }

double DbCatalog::CurrentLastAgeStart()
{
    return FManager->GetLastAgeStart(FManager->GetDatabase(-1, -1));
}

// The kind decides the cost: other kinds answer true without reading, while a sensitivity analysis
// is read cohort by cohort until one yields rows. With no cohorts the loop does not run and the
// answer is false.
bool DbCatalog::CurrentHasData()
{
    TLMDatabase *Db = FManager->GetDatabase(-1, -1);
    if (Db->GetDbType() != kDbSensitivityAnalysis)
        return true;
    for (int16_t Cohort = 0; Cohort < Db->GetNumCohorts(); ++Cohort) {
        bool Valid = false;
        // Declared inside the loop, so rows of one cohort cannot be taken for the next one's.
        KqVector<RawDataStruct> Rows;
        Db->GetRawData("{SA}=1", &Valid, &Rows, Cohort);
        if (!Rows.empty())
            return true;
    }
    return false;
}

bool DbCatalog::GetDbNameIsInUse(const AnsiString &Name, bool ExcludeCurrent)
{
    return FManager->GetDbNameIsInUse(Name.c_str(), ExcludeCurrent);
}

bool DbCatalog::GetSACohortNameInUse(const AnsiString &Name, int16_t DbNumber)
{
    return FManager->GetSACohortNameInUse(Name.c_str(), DbNumber);
}

AnsiString DbCatalog::GetDbName(int16_t Kind, int16_t Number)
{
    return FManager->GetDbName(Kind, Number).GetCString();
}

std::vector<AnsiString> DbCatalog::GetDbFiles(int16_t Kind, int16_t Number)
{
    std::vector<AnsiString> Files;
    for (const KqString &File : FManager->GetDatabase(Kind, Number)->GetDbFiles(-1))
        Files.emplace_back(File.GetCString());
    return Files;
}

void DbCatalog::ExportDB(const AnsiString &Path, const std::vector<int16_t> &Indexes)
{
    // The manager takes 32-bit indexes, so each is widened; their order is kept.
    KqVector<int32_t> Combined;
    for (int16_t Index : Indexes)
        Combined.push_back(Index);
    FManager->ExportDB(Path.c_str(), Combined);
}

bool DbCatalog::AskYesNo(const KqString &Text, const KqString &Caption)
{
    // The manager gets true for Yes alone.
    return Application->MessageBox(Text.GetCString(), Caption.GetCString(),
                                   MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void DbCatalog::Alert(const KqString &Text, const KqString &Caption)
{
    Application->MessageBox(Text.GetCString(), Caption.GetCString(), MB_OK);
}
