#pragma once
// The catalogue of the run over the main window's database manager: what
// the settings, the options dialog and the small dialogs ask of the
// databases, answered by DbMgr. The manager's questions ("Update file?")
// and alerts go to message boxes.
#include "app/Catalog.h"
#include "database/DbQuestions.h"

class DbMgr;

class DbCatalog : public Catalog, public DbQuestions
{
public:
    // The manager stays the caller's; it is given to it as its questioner.
    explicit DbCatalog(DbMgr *Manager);
    ~DbCatalog() override;

    AnsiString GetDbDir(int16_t Kind) override;
    AnsiString GetDefaultDbDir(int16_t Kind) override;
    void SetDbDir(int16_t Kind, const AnsiString &Dir) override;
    bool TestDbDir(int16_t Kind, const AnsiString &Dir) override;
    int16_t GetNumDatabases(int16_t Kind) override;
    void ReloadIfChanged() override;
    void MergePreviousVersions() override;
    bool FirstRun() override;
    void SetFirstRun(bool Value) override;
    int16_t GetCurrentDbType() override;
    int16_t GetCurrentDbNumber() override;
    bool CurrentIsOpenEnded() override;
    bool CurrentUsesRates() override;
    bool CurrentOnlyFiveYearIntervals() override;
    double CurrentLastAgeEnd() override;
    double CurrentLastAgeStart() override;
    bool CurrentHasData() override;
    bool GetDbNameIsInUse(const AnsiString &Name, bool ExcludeCurrent) override;
    bool GetSACohortNameInUse(const AnsiString &Name, int16_t DbNumber) override;
    AnsiString GetDbName(int16_t Kind, int16_t Number) override;
    std::vector<AnsiString> GetDbFiles(int16_t Kind, int16_t Number) override;
    void ExportDB(const AnsiString &Path, const std::vector<int16_t> &Indexes) override;

    bool AskYesNo(const KqString &Text, const KqString &Caption) override;
    void Alert(const KqString &Text, const KqString &Caption) override;

private:
    DbMgr *FManager;
};
