#pragma once
// The main window: the first window made and the one whose closing ends the
// program. It owns the database manager, the report manager and the result
// matrices of the last calculation; it shows the current database's cohort
// variables and values for the user to pick, runs the calculation of every
// combination of picked values, and switches between the parameter layout
// (picking) and the results layout (reading the reports). The report area
// itself is built on pnlReports by the report area's own class.
//
// The member functions are defined in six files by topic; the declarations
// are grouped the same way, in the public and in the private part, each
// group under a line naming its file.
#include "app/MainWindow.h"
#include "app/ReportArea.h"
#include "app/ReportPrinting.h"
#include "app/TfrmDatabaseSelect.h"
#include "database/Version.h"
#include "dbui/DataWindowHost.h"
#include "platform/vcl/TForm.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DbCatalog;
struct RunSettings;
class DbMgr;
class DeferredError;
class KqException;
class KqString;
class ReportMgr;
class TAction;
class TComboBox;
class TActionList;
class TFontDialog;
class TdlgClearSel;
class TdlgDeleteDb;
class TOpenDialog;
class TSaveDialog;
class TGroupBox;
class TImageList;
class TLabel;
class TLMDatabase;
class TListBox;
class TListView;
class TMainMenu;
class TMemo;
class TMenuItem;
class TPanel;
class TPrinterSetupDialog;
class TResultMatrix;
class TSpeedButton;
class TSplitter;
class TTimer;
class TToolBar;
class TdlgExportDatabase;
class TfrmAbout;
class TfrmDefineDatabaseFromFile;
class TfrmEditViewData;
class TfrmImportTabulor;
class TfrmYesNoYesToAll;
class TfrmImportDb;
class TfrmSAEditData;
template <class T> class KqVector;
enum DataExportType : int16_t;

class TfrmMain : public TForm,
                 public MainWindow,
                 public ReportAreaHost,
                 public DatabaseSelectHost,
                 public DataWindowHost
{
public:
    // The program's version as the captions show it.
    static constexpr const char *Version = kPerlixVersion;
    // Combinations are counted and stored in 16 bits by the sessions and
    // the reports: no run computes more.
    static constexpr int64_t MaxCombinations = 32767;

    explicit TfrmMain(TComponent *AOwner);
    ~TfrmMain() override;

    // ---- TfrmMain.cpp: start-up, layouts, placement, the report font and the results ----
    TForm *Form() override { return this; }
    void Close() override { TForm::Close(); }
    void ShowDeferredError(const AnsiString &Text);
    void SetResultsLayout(bool Results);
    bool Maximized() override;
    void SetMaximized(bool Value) override;
    void GetPlacement(int32_t &ALeft, int32_t &ATop, int32_t &AWidth, int32_t &AHeight) override;
    void SetPlacement(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    double ParamSplitRatio() override;
    void SetParamSplitRatio(double Value) override;
    bool ShowConfidenceIntervalChecked() override;
    void SetShowConfidenceIntervalChecked(bool Value) override;
    void ShowConfidenceIntervalClick() override;
    int32_t OutputFormatCount() override;
    int32_t OutputFormatIndex() override;
    void SetOutputFormatIndex(int32_t Value) override;
    void OutputFormatChange() override;
    void SetReportCIFlag(double Value) override;
    void SetTableFont(const TableFont &Font) override;
    TableFont GetTableFont() override { return FTableFont; }
    bool HaveResults() override;
    // One entry per combination; empty entries only during a run.
    int32_t MatrixCount() const { return static_cast<int32_t>(FMatrices.size()); }
    TResultMatrix *Matrix(int32_t Index) const;
    // Deletes the matrices, after taking them from the report manager.
    void EmptyMatrices();
    // Gives the matrices to the report area after a calculation or a
    // session, and shows the first.
    void InitializeReport();
    // Shows the reports again after a setting changed.
    void UpdateReport();
    DbMgr *DbManager() const { return FDbManager.get(); }
    // What the report area asks of the window.
    ReportMgr *ReportManager() override { return FReportManager.get(); }
    TLMDatabase *CurrentDb() override { return FCurrentDb; }
    KqVector<TResultMatrix *> Matrices() override;
    int32_t CompletedCount() override;
    int32_t CompletedItemIndex() override;
    void SetCompletedItemIndex(int32_t Line) override;
    KqVector<bool> CompletedSelection() override;
    void SetCompletedSelection(const KqVector<bool> &Selected) override;
    bool CompletedMultiSelect() override;
    void SetCompletedMultiSelect(bool Multi) override;
    void FitCompletedWidth() override;
    int32_t SACohortIndex() override;
    std::vector<double> OutputAges() override;
    bool LastIntervalOpen() override;

    // ---- TfrmMainCommands.cpp: options, help, about, printer set-up, the handlers' errors ----
    bool WarnUserAboutClearingReports(const AnsiString &Text) override;

    // ---- TfrmMainDatabase.cpp: the Database menu and what the data windows ask ----
    bool ImportDatabaseFromFile(const AnsiString &Path) override;
    // The "Loading" message the database selection shows while a database
    // loads.
    TForm *MakeLoadingMessage(TForm *Owner) override;
    DbMgr *DataManager() override { return FDbManager.get(); }
    AnsiString CompletedSelectionLabel() override;
    void ShowHelp(TForm *Owner, const AnsiString &Topic) override;
    void ShowError(const KqException &Failure) override;
    AnsiString AskDatabaseName(const AnsiString &Caption) override;
    AnsiString AskCohortName(const AnsiString &Caption, bool CheckUnchanged, bool IsInitial,
                             const AnsiString &CurrentName) override;
    int32_t AskYesNoYesToAll(const AnsiString &Question, const AnsiString &Caption) override;
    void ReleaseDatabases() override { ReleaseCurrentDatabase(); }
    void InitNewDatabase() override;
    double ScreenScale() override;

    // ---- TfrmMainExecute.cpp: the calculation ----
    // The number of combinations of picked values (the cohorts of a
    // sensitivity-analysis database), counted in 64 bits.
    int64_t GetNumberCombinations();
    // The values of one combination, joined by " / ".
    AnsiString GetPageLabel(const KqVector<int16_t> &Indexes);
    // Fills Matrices, one per combination, with the ages and options the
    // run is given; raises on failure (after cleaning up) and returns
    // normally after a Cancel.
    void CalculateAllCombinations(const RunSettings &Run);

    // ---- TfrmMainFile.cpp: the File menu: sessions, printing and the exports ----
    bool ReadSessionFile(const AnsiString &Path, bool ReportProblems) override;
    void WriteSessionFile(const AnsiString &Path) override;

    // ---- TfrmMainSelection.cpp: the current database and the picks of cohort values ----
    void LoadDatabase(int16_t Kind, int16_t Number, bool KeepSelection) override;
    void LoadDefaultDatabase() override;
    void UpdateWindowForNewDb(bool ClearSelection);
    void UpdateWindowForNewSADb();
    void ResetWindow(bool ClearSelection);
    void RestoreSelections();
    bool AnyValuesSelected() override;

    // The splash screen made at start-up, shown once the loop runs.
    TForm *SplashScreen = nullptr;

protected:
    // TfrmMainCommands.cpp
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;
    // The help page F1 opens, by the control that has the focus.
    AnsiString FocusedHelpTopic();

private:
    // Tests reach the widgets through this; other classes ask the window.
    friend class TfrmMainTestAccess;

    // Menus and actions.
    TMainMenu *MainMenu1;
    TMenuItem *mnuFile, *mnuEdit, *mnuView, *mnuSession, *mnuDatabase, *mnuHelp;
    TMenuItem *mitNewSession, *mitOpenSession, *mitSaveSession, *mitFileExportData;
    TMenuItem *mitFileExportDataLifeTable, *mitFileExportDataAgeConditional;
    TMenuItem *mitFileExportDataIntermediate, *mitFileExportDataReports;
    TMenuItem *mitPrint, *mitPrintSetup, *mitExit;
    TMenuItem *mitCopy, *mitSelectAll;
    TMenuItem *mitShowConfidenceInterval, *mitFont, *mitDefaultFont;
    TMenuItem *mitExecute, *mitOptions;
    TMenuItem *mitSelectDatabase, *mitEditViewData, *mitEditDatabaseDefinition, *mitDeleteDatabase,
        *mitCreateSADatabase, *mitCreateUserDatabase, *mitImportDatabase, *mitExportDatabase,
        *mitTabulorImport;
    TMenuItem *mitHelpContents, *mitHelpFrequentlyAskedQuestions, *mitWhatsNew, *mnuPerlixontheWeb,
        *mitWebPerlixHomepage, *mitWebFrequentyAskedQuestions, *mitWebPublisherSite,
        *mitAboutPerlix;
    TPrinterSetupDialog *dlgPrinterSetup;
    TOpenDialog *dlgOpenSession;
    TSaveDialog *dlgSaveSession;
    TOpenDialog *dlgImportDatabase;
    TOpenDialog *dlgCreateUserDefinedDb;
    // The last file that became a database: where the data-file dialog
    // starts, never at a refused file.
    AnsiString FLastDataFile;
    TFontDialog *dlgGridFont;
    // The program's clear-selection and delete-database dialogs, which
    // remember the user's last choice: made the first time they are asked
    // for and kept.
    TdlgClearSel &ClearSelDialog();
    TdlgDeleteDb &DeleteDbDialog();
    TdlgClearSel *dlgClearSel = nullptr;
    TdlgDeleteDb *dlgDeleteDb = nullptr;
    TActionList *ActionList1;
    TImageList *ImageList1;
    TAction *actNewSession, *actOpenSession, *actSaveSession, *actExportReports, *actPrint,
        *actExecute, *actOptions, *actHelp, *actCopy, *actSelectAll;

    // The tool bar.
    TToolBar *pnlSpeedButton;
    TSpeedButton *btnNewSession, *btnOpenSession, *btnSaveSession, *btnPrint, *btnExecute,
        *btnOptions, *btnHelp;
    // The report area on pnlReports; its output-format list lies on the
    // tool bar.
    ReportArea *Report;

    // The parameter panel.
    TPanel *pnlParameters;
    TGroupBox *gbxParameters;
    TPanel *pnlParametersLeft;
    TSplitter *splitParameters;
    TPanel *pnlParametersRight;
    TListView *lvVariables;
    TListBox *lbValues;
    TLabel *lblItemsSelected;
    TLabel *lblNumCovarsSelected;
    // A sensitivity-analysis database's cohorts and notes, shown in place
    // of the variables and values: null until first needed (SACohorts).
    TLabel *lblSACohort = nullptr;
    TListBox *lbSACohorts = nullptr;
    TMemo *memSANotes = nullptr;
    // The completed combinations, shown in place of the parameters once
    // there are results: null until first needed (CompletedReports).
    TListBox *lbCompletedReports = nullptr;

    TSplitter *splitMainForm;
    // The report panel: the report area is built on it.
    TPanel *pnlReports;

    TTimer *tmrSplashScreen;
    // The start-up's errors, shown once the message loop runs.
    DeferredError *Errors;

    // ---- TfrmMain.cpp ----
    // Construction.
    void BuildImages();
    void BuildMenu();
    void BuildActions();
    void BuildToolBar();
    void BuildParameters();
    // The sensitivity-analysis cohort list, made hidden with its label and
    // the notes the first time it is needed.
    TListBox *SACohorts();
    // The list of completed combinations, made hidden the first time it is
    // needed.
    TListBox *CompletedReports();
    void BuildFileDialogs();
    TMenuItem *AddItem(TMenuItem *Parent, const AnsiString &Caption, TNotifyEvent Click = {});
    TAction *AddAction(const AnsiString &Caption, const AnsiString &Hint, uint16_t ShortCut,
                       int32_t Tag, int32_t Image, TNotifyEvent Execute);
    // Start-up and shut-down.
    void FormCreate();
    void FormClose(TObject *Sender, TCloseAction &Action);
    void FormResize(TObject *Sender);
    void tmrSplashScreenTimer(TObject *Sender);
    void mitExitClick(TObject *Sender);
    // Layout.
    void LayoutControls();
    void LayoutParameters();
    void splitMainFormCanResize(TObject *Sender, int32_t &NewSize, bool &Accept);
    void pnlParametersCanResize();
    void pnlParametersResize();
    void splitParametersMoved(TObject *Sender);
    // The report font of the View menu.
    void mitFontClick(TObject *Sender);
    void mitDefaultFontClick(TObject *Sender);

    // ---- TfrmMainCommands.cpp ----
    void actOptionsExecute(TObject *Sender);
    void actHelpExecute(TObject *Sender);
    void actIconUpdate(TObject *Sender);
    void mitAboutPerlixClick(TObject *Sender);
    void mitPrintSetupClick(TObject *Sender);
    // An event handler's failure, shown in the error window; a null
    // handler adds nothing to the trail.
    void ShowError(const KqException &Failure, const char *Handler);
    // Runs a handler's body; a KqException goes to the error window.
    void Handle(const char *Handler, const std::function<void()> &Run);

    // ---- TfrmMainDatabase.cpp ----
    void mitSelectDatabaseClick(TObject *Sender);
    void mitEditViewDataClick(TObject *Sender);
    void mitEditDatabaseDefinitionClick(TObject *Sender);
    void mitDeleteDatabaseClick(TObject *Sender);
    void mitCreateSADatabaseClick(TObject *Sender);
    void mitCreateUserDatabaseClick(TObject *Sender);
    void mitImportDatabaseClick(TObject *Sender);
    void mitExportDatabaseClick(TObject *Sender);
    void mitTabulorImportClick(TObject *Sender);
    // The database manager rebuilds a kind's database objects when one is
    // deleted or fails to import: the window and the report manager let go
    // of the current database and the results first, and afterwards load
    // the manager's current database again, else the default one.
    void ReleaseCurrentDatabase();
    void ReloadCurrentDatabase();

    // ---- TfrmMainExecute.cpp ----
    void actExecuteExecute(TObject *Sender);

    // ---- TfrmMainFile.cpp ----
    // Sessions.
    void actNewSessionExecute(TObject *Sender);
    void actOpenSessionExecute(TObject *Sender);
    void actSaveSessionExecute(TObject *Sender);
    void TakeSessionSelections(std::vector<std::vector<bool>> &Selections);
    void ApplySessionSelections(const std::vector<std::vector<bool>> &Selections);
    // Shows why a session could not be read.
    void ReportSessionProblem(const KqException &Failure);
    // Printing and the report text export: the options dialog for the
    // mode, and the reports it chose; false on Cancel.
    void actPrintExecute(TObject *Sender);
    void mitFileExportDataReportsClick(TObject *Sender);
    bool ChooseReports(ReportOutputMode Mode, KqVector<ReportStruct> &List);
    ReportOutputChoice ReportChoice();
    ReportOutputHost ReportHost();
    // The output format and the shown cohort, as they were before a print
    // or an export.
    void RestoreShownReport(int32_t Format);
    // The data export window for one type of table.
    void ExportData(DataExportType ExportType, const char *Handler);

    // ---- TfrmMainSelection.cpp ----
    void lvVariablesSelectItem(TObject *Sender);
    void lbValuesClick(TObject *Sender);
    void lbSACohortsClick(TObject *Sender);
    void ShowValueCount();

    // The sensitivity-analysis workspace and its import window, made the
    // first time they are asked for and kept, so that the workspace's
    // choices (the dependent column, Autonotes) stay between showings.
    TfrmSAEditData &Workspace();
    std::unique_ptr<TfrmImportDb> FImportDb;
    std::unique_ptr<TfrmSAEditData> FWorkspace;
    // The window that defines a database from a file, made and kept alike.
    TfrmDefineDatabaseFromFile &DefineWindow();
    std::unique_ptr<TfrmDefineDatabaseFromFile> FDefine;
    // The data window, the Tabulor import, the database export, the About
    // box and the yes/no/yes-to-all question, made and kept alike; each
    // showing starts afresh.
    TfrmEditViewData &DataWindow();
    std::unique_ptr<TfrmEditViewData> FDataWindow;
    TfrmImportTabulor &TabulorWindow();
    std::unique_ptr<TfrmImportTabulor> FTabulorWindow;
    TdlgExportDatabase &ExportDatabaseWindow();
    std::unique_ptr<TdlgExportDatabase> FExportDatabaseWindow;
    TfrmAbout &AboutWindow();
    std::unique_ptr<TfrmAbout> FAboutWindow;
    std::unique_ptr<TfrmYesNoYesToAll> FYesNoYesToAll;

    std::unique_ptr<DbMgr> FDbManager;
    std::unique_ptr<DbCatalog> FCatalog;
    std::unique_ptr<ReportMgr> FReportManager;
    TLMDatabase *FCurrentDb = nullptr;
    std::vector<std::unique_ptr<TResultMatrix>> FMatrices;

    double FVarColumnRatio = 0.33;
    bool FAlive = false;
    double FParamSplitRatio = 0;
    bool FMaximized = false;
    TableFont FTableFont;
    double FScale = 1.0;
};
