// The main window's Database menu: choosing, viewing, editing, deleting,
// creating, importing and exporting databases, and the import of a
// database export file, also named on the command line.
#include "app/TfrmMain.h"

#include "app/Catalog.h"
#include "app/TfrmYesNoYesToAll.h"
#include "platform/vcl/FormBuilding.h"
#include "app/OptionsSettings.h"
#include "app/TfrmException.h"
#include "app/OptionsSettings.h"
#include "app/WindowUtils.h"
#include "app/TdlgDeleteDb.h"
#include "app/TdlgExportDatabase.h"
#include "app/TdlgTextEntry.h"
#include "database/AppFiles.h"
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "dbui/TfrmDefineDatabaseFromFile.h"
#include "dbui/TfrmEditViewData.h"
#include "dbui/TfrmImportDb.h"
#include "dbui/TfrmImportTabulor.h"
#include "dbui/TfrmSAEditData.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "reports/ReportMgr.h"

#include <memory>

namespace {

constexpr const char *ClassName = "TfrmMain";
// A database export file: "PERLIX_DATABASE" and a NUL, then an int16
// version; then per database its name (CString), its kind (int16) and the
// rest of its record, which the database manager reads.
constexpr uint32_t DatabaseMagicBytes = 16;

// The message the database selection shows while a database loads.
class TfrmDBLoadMsg : public TForm
{
public:
    // The form carries no border icons, so its title bar offers the user nothing to close it with
    // while a load is running. The label starts at 72 and is 150 wide, so it ends at 222 within
    // the form's width of 247.
    explicit TfrmDBLoadMsg(TComponent *AOwner) : TForm(AOwner)
    {
        SetCaption("Loading");
        SetBorderStyle(bsSingle);
        SetBorderIcons(0);
        SetBounds(0, 0, 247, 88);
        Label1 = MakeControl<TLabel>(this, this, 72, 34, 150, 16);
        Label1->SetCaption("Loading Database...");
    }

    TLabel *Label1;
};

// A file shorter than the magic is no database export file either; the
// check itself raises on it.
bool IsDatabaseExportFile(const AnsiString &Path)
{
    // A KqException of whatever cause counts as a plain no here. The import then shows its warning
    // about an invalid file instead of an error with a call path.
    try {
        return IsPerlixDatabaseFile(Path.c_str());
    } catch (const KqException &) {
        return false;
    }
}

} // namespace

// The form goes out as a bare TForm pointer, so its class can stay private to this file.
TForm *TfrmMain::MakeLoadingMessage(TForm *Owner) { return new TfrmDBLoadMsg(Owner); }

// ---- Letting go of a database the manager rebuilds ------------------------------------

void TfrmMain::ReleaseCurrentDatabase()
{
    // The window lets go of the database in three places: the computed matrices, the report
    // manager and its own pointer. Nothing is deleted here, as the objects belong to the database
    // manager. This has to run before the manager rebuilds a kind's databases, or these places
    // would keep pointers to objects that are gone.
    EmptyMatrices();
    if (FReportManager)
        FReportManager->SetDatabase(nullptr);
    FCurrentDb = nullptr;
}

void TfrmMain::ReloadCurrentDatabase()
{
    // Kind and number come from the manager because FCurrentDb is already null when
    // ReleaseCurrentDatabase has run.
    const int16_t Kind = FDbManager->GetCurrentDbType();
    const int16_t Number = FDbManager->GetCurrentDbNumber();
    // Numbers count from 1 within a kind. If the manager still names number 4 after a deletion has
    // left 3, the test fails and the default database is loaded.
    if (Kind >= kDbProtected && Number >= 1 && Number <= FDbManager->GetNumDatabases(Kind)) {
        try {
            LoadDatabase(Kind, Number, true);
            return;
        } catch (const KqException &) {
            // The default database stands in for one that cannot be loaded.
        }
    }
    // Reached both when the manager names no existing database and when loading it raised. An
    // error from the default database itself goes on to the caller.
    LoadDefaultDatabase();
}

// ---- What the data windows ask of the main window ------------------------------------

AnsiString TfrmMain::CompletedSelectionLabel()
{
    // An empty string tells the caller that there are no results or that no completed report is
    // selected.
    if (!HaveResults() || CompletedItemIndex() < 0)
        return AnsiString();
    return lbCompletedReports->Item(lbCompletedReports->ItemIndex());
}

void TfrmMain::ShowHelp(TForm *Owner, const AnsiString &Topic) { ShowHelpTopic(Owner, Topic); }

// Unlike the overload that takes a handler's name, this one adds nothing to the call path and
// shows the failure as it came.
void TfrmMain::ShowError(const KqException &Failure)
{
    if (frmException)
        frmException->ShowException(Failure);
    else
        Application->MessageBox(Failure.GetMessage(), "Error", MB_OK | MB_ICONERROR);
}

AnsiString TfrmMain::AskDatabaseName(const AnsiString &Caption)
{
    // The shared prompt is used if it exists. Otherwise Own holds a temporary one, and it is
    // declared at this level so that it outlives the call through Prompt and is destroyed on
    // return.
    std::unique_ptr<TdlgTextEntry> Own;
    TdlgTextEntry *Prompt = dlgTextEntry;
    if (!Prompt) {
        Own = std::make_unique<TdlgTextEntry>(this);
        Prompt = Own.get();
    }
    return Prompt->GetUniqueDatabaseName(*dbCatalog, Caption);
}

AnsiString TfrmMain::AskCohortName(const AnsiString &Caption, bool CheckUnchanged, bool IsInitial,
                                   const AnsiString &CurrentName)
{
    // Same arrangement as in AskDatabaseName: the shared prompt if there is one, else a temporary
    // one that lives until the return.
    std::unique_ptr<TdlgTextEntry> Own;
    TdlgTextEntry *Prompt = dlgTextEntry;
    if (!Prompt) {
        Own = std::make_unique<TdlgTextEntry>(this);
        Prompt = Own.get();
    }
    return Prompt->GetUniqueCohortName(*dbCatalog, Caption, CheckUnchanged, IsInitial, CurrentName);
}

int32_t TfrmMain::AskYesNoYesToAll(const AnsiString &Question, const AnsiString &Caption)
{
    // Made at the first question and kept, so later questions reuse the same window.
    if (!FYesNoYesToAll)
        FYesNoYesToAll = std::make_unique<TfrmYesNoYesToAll>(this);
    return FYesNoYesToAll->Ask(Question, Caption);
}

void TfrmMain::InitNewDatabase()
{
    // A workspace without a cohort's data yet has no ages to fit the
    // settings to: they are fitted once it has.
    if (!appSettings || !dbCatalog)
        return;
    // The exception is caught by non-const reference, so the call path entry is added to the very
    // object that the bare throw passes on.
    try {
        if (const std::optional<DatabaseFacts> Facts = dbCatalog->CurrentFacts())
            appSettings->InitNewDatabase(*Facts);
    } catch (KqException &E) {
        E.AddCallpath("InitNewDatabase()", "TfrmOptions");
        throw;
    }
}

double TfrmMain::ScreenScale() { return ScreenScaleFactor(); }

// ---- Importing a database export file --------------------------------------------------

bool TfrmMain::ImportDatabaseFromFile(const AnsiString &Path)
{
    return KqWithCallpath("ImportDatabaseFromFile(const KqString &)", ClassName, [&] {
        const AnsiString NotADatabase = Path + " is not a valid Perlix database file.";
        if (!IsDatabaseExportFile(Path)) {
            Application->MessageBox(NotADatabase, "Invalid File", MB_OK | MB_ICONWARNING);
            return true;
        }
        // The reads below follow the order of the file's header, and each one moves the position
        // on. The magic takes bytes 0 to 15 and the version bytes 16 and 17, so the name starts at
        // byte 18. After the kind, the position stands at the rest of the record, where ImportDB
        // takes over.
        KqIO File(Path.c_str(), KQIO_READ);
        char Magic[DatabaseMagicBytes];
        File.Read(Magic, DatabaseMagicBytes, true);
        File.ReadShort(); // the version: every version is read alike
        KqString Name;
        Name.Read(File);
        const int16_t Kind = File.ReadShort();
        // Only the three kinds of database exist; another kind is a damaged
        // or foreign file, refused before anything is added.
        if (Kind < kDbProtected || Kind >= kDbKindCount) {
            Application->MessageBox(NotADatabase, "Invalid File", MB_OK | MB_ICONWARNING);
            return false;
        }
        // The manager is asked again after every new name, so the loop ends only with a name it
        // does not report as used.
        while (FDbManager->GetDbNameIsInUse(Name.GetCString(), false)) {
            Application->MessageBox(AnsiString("The name '") + Name.GetCString() +
                                        "' is already being used by another database.",
                                    "Duplicate Database Name", MB_OK | MB_ICONWARNING);
            // An empty answer means the user gave no name. Unless they then confirm the abort, the
            // prompt comes back. The break leaves only this inner loop, and the outer one tests
            // the new name.
            for (;;) {
                std::unique_ptr<TdlgTextEntry> Own;
                TdlgTextEntry *Prompt = dlgTextEntry;
                if (!Prompt) {
                    Own = std::make_unique<TdlgTextEntry>(this);
                    Prompt = Own.get();
                }
                const AnsiString Other =
                    Prompt->GetUniqueDatabaseName(*dbCatalog, "Import database");
                if (!Other.empty()) {
                    Name = Other.c_str();
                    break;
                }
                // Giving up here leaves the databases as they were, since ImportDB has not been
                // called yet.
                if (Application->MessageBox("This will abort the database import.  Are you sure?",
                                            "Import database", MB_YESNO | MB_ICONQUESTION) == IDYES)
                    return false;
            }
        }
        // The manager puts the new database last in its kind, and the code below relies on that.
        // With two of the kind before the import, the count becomes 3 and number 3 is the one
        // loaded, or deleted again if loading fails.
        FDbManager->ImportDB(Path.c_str(), File, Kind, Name);
        try {
            LoadDatabase(Kind, FDbManager->GetNumDatabases(Kind), false);
        } catch (const KqException &) {
            // The new database goes again, with its files; deleting it
            // rebuilds the kind's databases, which the window lets go of
            // first.
            ReleaseCurrentDatabase();
            try {
                FDbManager->DeleteDb(true, Kind, FDbManager->GetNumDatabases(Kind));
            } catch (const KqException &) {
                // What failed first is what the user hears of.
            }
            // A failure of this reload is swallowed as well. Once the inner handlers have ended,
            // the bare throw raises the load error again, not one from the clean-up.
            try {
                ReloadCurrentDatabase();
            } catch (const KqException &) {
            }
            throw;
        }
        File.Close();
        return true;
    });
}

// ---- The Database menu -------------------------------------------------------------------

void TfrmMain::mitSelectDatabaseClick(TObject *)
{
    Handle("mitSelectDatabaseClick()", [&] {
        // The counts per kind are taken before the dialog opens, to be compared afterwards. If one
        // kind goes from 4 to 3, a database was deleted and the pointers held by this window can
        // no longer be used.
        int16_t Counts[kDbKindCount];
        for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind)
            Counts[Kind] = FDbManager->GetNumDatabases(Kind);
        TfrmDatabaseSelect Dialog(this, FDbManager.get(), this, &ClearSelDialog(),
                                  &DeleteDbDialog());
        const int32_t Result = Dialog.ShowModal();
        // A database the dialog deleted rebuilt its kind's databases; one
        // it loaded afterwards is current and whole already.
        bool Deleted = false;
        for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind)
            Deleted = Deleted || Counts[Kind] != FDbManager->GetNumDatabases(Kind);
        // ReleaseCurrentDatabase comes first so that nothing refers to the old objects while
        // ReloadCurrentDatabase loads.
        if (Deleted && Result != mrOk) {
            ReleaseCurrentDatabase();
            ReloadCurrentDatabase();
        }
    });
}

TfrmSAEditData &TfrmMain::Workspace()
{
    // The import window is made first because the workspace receives a bare pointer to it.
    // FImportDb must therefore stay in place for as long as FWorkspace is used.
    if (!FWorkspace) {
        FImportDb = std::make_unique<TfrmImportDb>(this, this);
        FWorkspace = std::make_unique<TfrmSAEditData>(this, this, FImportDb.get());
    }
    return *FWorkspace;
}

TfrmDefineDatabaseFromFile &TfrmMain::DefineWindow()
{
    // Made at first use and kept, so what the window holds carries over from one use to the next.
    // The data, Tabulor import and export windows below work the same way.
    if (!FDefine)
        FDefine = std::make_unique<TfrmDefineDatabaseFromFile>(this, this);
    return *FDefine;
}

TfrmEditViewData &TfrmMain::DataWindow()
{
    if (!FDataWindow)
        FDataWindow = std::make_unique<TfrmEditViewData>(this, this);
    return *FDataWindow;
}

TfrmImportTabulor &TfrmMain::TabulorWindow()
{
    if (!FTabulorWindow)
        FTabulorWindow = std::make_unique<TfrmImportTabulor>(this, this);
    return *FTabulorWindow;
}

TdlgExportDatabase &TfrmMain::ExportDatabaseWindow()
{
    if (!FExportDatabaseWindow)
        FExportDatabaseWindow = std::make_unique<TdlgExportDatabase>(this);
    return *FExportDatabaseWindow;
}

void TfrmMain::mitEditViewDataClick(TObject *)
{
    Handle("mitEditViewDataClick()", [&] {
        if (!FCurrentDb)
            return;
        const int16_t Kind = FCurrentDb->GetDbType();
        const char *const Warning =
            "If any changes are made to the data, the current reports will be lost.";
        if (Kind == kDbSensitivityAnalysis) {
            // The question comes before the workspace opens. It passes at once when there are no
            // reports, and only Cancel stops the command; Yes starts the export first.
            if (!WarnUserAboutClearingReports(Warning))
                return;
            TfrmSAEditData &Workspace = this->Workspace();
            // Read before the workspace runs, since FCurrentDb may be null when it returns.
            const int16_t Number = FCurrentDb->GetDbNumber();
            if (Workspace.Execute(kSAEditDatabase) == mrOk) {
                ResetWindow(false);
                EmptyMatrices();
            }
            // A workspace that changed the database, or went back to its
            // last save, leaves objects to load again.
            if (Workspace.DataChanged() || !FCurrentDb) {
                ReleaseCurrentDatabase();
                LoadDatabase(kDbSensitivityAnalysis, Number, false);
            }
            return;
        }
        // Protected databases open without the question; only user-defined ones are asked about
        // here.
        if (Kind == kDbUserDefined && !WarnUserAboutClearingReports(Warning))
            return;
        if (DataWindow().ShowModal() == mrOk) {
            ResetWindow(false);
            EmptyMatrices();
        }
    });
}

void TfrmMain::mitEditDatabaseDefinitionClick(TObject *)
{
    Handle("mitEditDatabaseDefinitionClick()", [&] {
        if (!FCurrentDb || FCurrentDb->GetDbType() == kDbProtected)
            return;
        TfrmDefineDatabaseFromFile &Define = DefineWindow();
        if (!WarnUserAboutClearingReports("If any changes are made to the database layout, the "
                                          "current reports will be lost."))
            return;
        // Taken now because ReleaseCurrentDatabase clears FCurrentDb before the database is loaded
        // again by number.
        const int16_t Number = FCurrentDb->GetDbNumber();
        if (Define.Execute(kEditDefinition) == mrOk) {
            // The flag is true only if the cohort variables are the same as before the edit.
            // ReloadCurrentDatabase passes true as well, as it loads the same database again.
            const bool Keep = !Define.CohortVariablesChanged();
            ReleaseCurrentDatabase();
            LoadDatabase(kDbUserDefined, Number, Keep);
        }
    });
}

void TfrmMain::mitDeleteDatabaseClick(TObject *)
{
    Handle("mitDeleteDatabaseClick()", [&] {
        if (!FCurrentDb)
            return;
        const int16_t Kind = FCurrentDb->GetDbType();
        // A protected database that was imported may be deleted; only the others of that kind are
        // refused.
        if (Kind == kDbProtected && !FCurrentDb->GetDbImported()) {
            Application->MessageBox("You may not delete this database; it is protected", "Alert",
                                    MB_OK | MB_ICONWARNING);
            return;
        }
        TdlgDeleteDb &DeleteDb = DeleteDbDialog();
        DeleteDb.Init(Kind, FCurrentDb->GetDbNumber());
        if (DeleteDb.ShowModal() != mrOk)
            return;
        // The number has to be read before the release, which sets FCurrentDb to null. The release
        // in turn has to precede DeleteDb, which rebuilds the kind's databases.
        const int16_t Number = FCurrentDb->GetDbNumber();
        ReleaseCurrentDatabase();
        try {
            FDbManager->DeleteDb(DeleteDb.DeleteDataFiles, Kind, Number);
        } catch (const KqException &) {
            // When the deletion fails, the window needs a database again before the error travels
            // on to Handle, which shows it.
            ReloadCurrentDatabase();
            throw;
        }
        LoadDefaultDatabase();
    });
}

void TfrmMain::mitCreateSADatabaseClick(TObject *)
{
    Handle("mitCreateSADatabaseClick()", [&] {
        TfrmSAEditData &Workspace = this->Workspace();
        const AnsiString Name =
            dlgTextEntry ? dlgTextEntry->GetUniqueDatabaseName(*dbCatalog, "Sensitivity Analysis")
                         : AnsiString();
        if (Name.empty())
            return;
        // The entry is created and loaded before the workspace opens, so the workspace starts with
        // the new database as the current one. Being the newest, it has the highest number of its
        // kind.
        FDbManager->CreateDb(Name.c_str(), kDbSensitivityAnalysis);
        LoadDatabase(kDbSensitivityAnalysis, FDbManager->GetNumDatabases(kDbSensitivityAnalysis),
                     false);
        const int32_t Result = Workspace.Execute(kSANewDatabase);
        // A workspace that went back to its last save rebuilt the
        // databases; a new database it deleted left the default loaded.
        if (!FCurrentDb)
            LoadDatabase(kDbSensitivityAnalysis,
                         FDbManager->GetNumDatabases(kDbSensitivityAnalysis), false);
        // A result other than mrOk can still leave the new database in place. If its name is the
        // current one, the window is updated all the same; if the default was loaded instead, the
        // names differ and nothing is done.
        if (Result == mrOk ||
            (FCurrentDb && AnsiString(FCurrentDb->GetDbName().GetCString()) == Name))
            UpdateWindowForNewSADb();
    });
}

void TfrmMain::mitCreateUserDatabaseClick(TObject *)
{
    Handle("mitCreateUserDatabaseClick()", [&] {
        TfrmDefineDatabaseFromFile &Define = DefineWindow();
        // The file dialog starts from the file last used. That file is replaced only after a
        // definition has succeeded, so cancelling either window leaves it unchanged.
        dlgCreateUserDefinedDb->FileName = FLastDataFile;
        if (!dlgCreateUserDefinedDb->Execute())
            return;
        Define.SetInputFile(dlgCreateUserDefinedDb->FileName);
        if (Define.Execute(kDefineFromFile) == mrOk) {
            FLastDataFile = dlgCreateUserDefinedDb->FileName;
            LoadDatabase(kDbUserDefined, FDbManager->GetNumDatabases(kDbUserDefined), false);
        }
    });
}

void TfrmMain::mitImportDatabaseClick(TObject *)
{
    Handle("mitImportDatabaseClick()", [&] {
        // Asked before a file is chosen, so that the user can still export the reports or cancel
        // the whole command.
        if (!WarnUserAboutClearingReports(
                "Importing a database will cause all current reports to be lost."))
            return;
        if (!dlgImportDatabase->Execute())
            return;
        const AnsiString Path = dlgImportDatabase->FileName;
        try {
            ImportDatabaseFromFile(Path);
        } catch (KqException &E) {
            // Puts the file's path into the message of the same exception, which then goes on to
            // Handle to be shown.
            E.AddToMessage(("Error importing database from " + Path + ":\r\n").c_str(), true);
            throw;
        }
    });
}

void TfrmMain::mitExportDatabaseClick(TObject *)
{
    Handle("mitExportDatabaseClick()", [&] { ExportDatabaseWindow().ShowModal(); });
}

void TfrmMain::mitTabulorImportClick(TObject *)
{
    Handle("mitTabulorImportClick()", [&] {
        TfrmImportTabulor &Import = TabulorWindow();
        const int32_t Result = Import.ShowModal();
        // Database numbers start at 1, so a NewDbNumber of 0 means there is no new database to
        // load, even after mrOk.
        if (Result == mrOk && Import.NewDbNumber > 0) {
            LoadDatabase(kDbUserDefined, Import.NewDbNumber, false);
        } else if (Import.DatabaseRemoved()) {
            // An entry the import made and took back again: the database
            // objects were made anew.
            ReloadCurrentDatabase();
        }
    });
}
