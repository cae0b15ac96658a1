// The main window's construction, its two layouts, its timers, its resizing
// rules and its closing.
#include "app/TfrmMain.h"

#include "app/DbCatalog.h"
#include "app/DeferredError.h"
#include "app/TdlgClearSel.h"
#include "app/TdlgDeleteDb.h"
#include "platform/vcl/FormBuilding.h"
#include "app/TfrmException.h"
#include "app/TfrmAbout.h"
#include "app/OptionsSettings.h"
#include "app/ValueTexts.h"
#include "app/WindowUtils.h"
#include "database/DbMgr.h"
#include "app/TdlgExportDatabase.h"
#include "app/TfrmYesNoYesToAll.h"
#include "dbui/TfrmDefineDatabaseFromFile.h"
#include "dbui/TfrmEditViewData.h"
#include "dbui/TfrmImportTabulor.h"
#include "dbui/TfrmImportDb.h"
#include "dbui/TfrmSAEditData.h"
#include "database/TLMDatabase.h"
#include "engine/TResultMatrix.h"
#include "grid/control/TtsGrid.h"
#include "kq/core/KqException.h"
#include "platform/vcl/TAction.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/FontDialog.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TFont.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TImageList.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TMainMenu.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPrinter.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TSplitter.h"
#include "platform/vcl/TTimer.h"
#include "platform/vcl/TToolBar.h"
#include "platform/vcl/VirtualKeys.h"
#include "reports/DataExport.h"
#include "reports/ReportMgr.h"

#include <cmath>
#include <initializer_list>

namespace {

// The window as designed, at 96 pixels per inch.
constexpr int32_t DesignWidth = 801;
constexpr int32_t DesignHeight = 698;
constexpr int32_t MinWidth = 536;
// High enough that a report whose headings wrap to a word a line still
// shows rows of figures below them.
constexpr int32_t MinHeight = 450;
constexpr int32_t ParametersHeight = 124;
constexpr int32_t ParametersMinHeight = 124;
constexpr int32_t ToolBarHeight = 30;
constexpr int32_t SplitterSize = 4;
// Inside the group box: the frame and the caption above the panels.
constexpr int32_t GroupInset = 8;
// With the parameters panel 124 high the group box gets 120, and 120 - 18 - 8 = 94 remain for the
// panels inside.
constexpr int32_t GroupCaption = 18;

// Larger sizes come only from a damaged setting.
constexpr int32_t MaxTableFontSize = 72;

// Rounds towards zero: the design width 801 at a scale of 1.25 is 1001.25 and gives 1001.
int32_t Truncated(double Value) { return static_cast<int32_t>(std::trunc(Value)); }

} // namespace

TfrmMain::TfrmMain(TComponent *AOwner) : TForm(AOwner)
{
    SetCaption("Perlix");
    SetPosition(poScreenCenter);
    FScale = ScreenScaleFactor();
    SetMinSize(MinWidth, MinHeight);

    // The order matters: the actions use the image list, the menu and the tool bar link to the
    // actions, and the report area is later given the tool bar.
    BuildImages();
    BuildActions();
    BuildMenu();
    BuildToolBar();
    BuildParameters();

    splitMainForm = MakeControl<TSplitter>(this, this, 0, 0, 100, SplitterSize);
    splitMainForm->SetKind(skHorizontal);
    // The splitter changes the height of pnlParameters; OnMoved then lays the window out again, so
    // the report area takes what is left.
    splitMainForm->SetControl(pnlParameters);
    splitMainForm->SetMinSize(ParametersMinHeight);
    splitMainForm->OnCanResize = [this](TObject *S, int32_t &N, bool &A) {
        splitMainFormCanResize(S, N, A);
    };
    splitMainForm->OnMoved = [this](TObject *) { LayoutControls(); };

    pnlReports = MakeControl<TPanel>(this, this, 0, 0, 100, 100);
    pnlReports->SetBevelOuter(bvNone);
    Report = new ReportArea(this, pnlReports, pnlSpeedButton, this);
    // The report area was handed the tool bar, so the bar is arranged again now that it exists.
    pnlSpeedButton->Arrange();

    tmrSplashScreen = new TTimer(this);
    // The shortest interval: the timer fires once messages are being handled, and its handler
    // switches it off at the first tick.
    tmrSplashScreen->SetInterval(1);
    tmrSplashScreen->OnTimer = [this](TObject *S) { tmrSplashScreenTimer(S); };
    // Has to exist before FormCreate runs, because that reports a failed start through it. The
    // callback lets it close this window.
    Errors = new DeferredError(this, [this] { Close(); });

    // Attached only now, since FormResize works on the panels and on Report, which must exist when
    // SetBounds below changes the size.
    OnResize = [this](TObject *S) { FormResize(S); };
    OnClose = [this](TObject *S, TCloseAction &A) { FormClose(S, A); };

    FAlive = true;
    Application->SetTitle(AnsiString("Perlix ") + Version);
    SetBounds(Left(), Top(), Truncated(DesignWidth * FScale), Truncated(DesignHeight * FScale));
    SetActiveControl(lvVariables);
    // Needs the menu items and Report, whose output format it reads. The layout calls follow it,
    // as they look at the state it leaves.
    FormCreate();
    SetResultsLayout(false);
    LayoutControls();
}

TfrmMain::~TfrmMain()
{
    // From here on HaveResults answers false, so a callback that comes while the parts are taken
    // down doesn't reach for the matrices.
    FAlive = false;
    if (frmMain == this)
        frmMain = nullptr;
    // The child windows go first, before the report manager, the catalogue and the database
    // manager, so that none of them outlives those.
    FDefine.reset();
    FDataWindow.reset();
    FTabulorWindow.reset();
    FExportDatabaseWindow.reset();
    FAboutWindow.reset();
    FYesNoYesToAll.reset();
    FWorkspace.reset();
    FImportDb.reset();
    // The report manager refers to the matrices and the databases: it goes
    // first, then the matrices, then the manager that owns the databases.
    FReportManager.reset();
    FMatrices.clear();
    // The global is a borrowed pointer to the catalogue, so it is cleared before the catalogue is
    // freed, and left alone if it means another one.
    if (dbCatalog == FCatalog.get())
        dbCatalog = nullptr;
    // The catalogue was made with a pointer to the database manager, so it goes before it.
    FCatalog.reset();
    FDbManager.reset();
}

// ---- Construction -------------------------------------------------------------

void TfrmMain::BuildImages()
{
    ImageList1 = new TImageList(this);
    ImageList1->SetSize(16, 16);
    // One picture per command, from the desktop's icon theme where it has
    // them; the disabled forms are greyed.
    struct Picture
    {
        const char *Icon;
        bool Disabled;
    };
    // The position in this table is the image index that the actions and SetResultsLayout use.
    // Entries without a name hold their place, and removing one would shift the pictures after it.
    // Where a command has a disabled form, the enabled one comes right after it, as with 4 and 5.
    const Picture Pictures[] = {
        {"edit-copy", false},            // 0 copy
        {"document-new", false},         // 1 new session
        {"document-open", false},        // 2 open session
        {"document-save", false},        // 3 save session
        {"document-save-as", true},      // 4 export, disabled
        {"document-save-as", false},     // 5 export
        {"", false},                     // 6
        {"", false},                     // 7
        {"document-print", true},        // 8 print, disabled
        {"document-print", false},       // 9 print
        {"media-playback-start", true},  // 10 execute, disabled
        {"media-playback-start", false}, // 11 execute
        {"help-contents", false},        // 12 help
        {"", false},                     // 13
        {"preferences-system", false},   // 14 options
    };
    for (const Picture &P : Pictures)
        ImageList1->AddStock(P.Icon, P.Disabled);
}

TAction *TfrmMain::AddAction(const AnsiString &Caption, const AnsiString &Hint, uint16_t Cut,
                             int32_t Tag, int32_t Image, TNotifyEvent Execute)
{
    auto *A = new TAction(this);
    A->SetActionList(ActionList1);
    A->SetCaption(Caption);
    A->SetHint(Hint);
    A->SetShortCut(Cut);
    A->Tag = Tag;
    A->SetImageIndex(Image);
    // Moved, not copied, as the parameter is this method's own and isn't used again.
    A->OnExecute = std::move(Execute);
    return A;
}

void TfrmMain::BuildActions()
{
    ActionList1 = new TActionList(this);
    ActionList1->SetImages(ImageList1);
    actNewSession = AddAction("&New Session...", "New Session", scCtrl | 'N', 0, 1,
                              [this](TObject *S) { actNewSessionExecute(S); });
    actOpenSession = AddAction("&Open Session...", "Open Session", scCtrl | 'O', 0, 2,
                               [this](TObject *S) { actOpenSessionExecute(S); });
    actSaveSession = AddAction("&Save Session...", "Save Session", scCtrl | 'S', 0, 3,
                               [this](TObject *S) { actSaveSessionExecute(S); });
    // For this action, Print and Execute, Tag and image are both the index of the disabled
    // picture, 4, 8 and 10; the enabled one is that number plus 1. Tag stays as the base when the
    // image changes.
    actExportReports = AddAction("Reports...", "Export Reports", scNone, 4, 4,
                                 [this](TObject *S) { mitFileExportDataReportsClick(S); });
    actPrint = AddAction("Print...", "Print Reports", scCtrl | 'P', 8, 8,
                         [this](TObject *S) { actPrintExecute(S); });
    actExecute = AddAction("Execute", "Execute Session", VK_F9, 10, 10,
                           [this](TObject *S) { actExecuteExecute(S); });
    actOptions = AddAction("&Options...", "Options", scNone, 0, 14,
                           [this](TObject *S) { actOptionsExecute(S); });
    actHelp =
        AddAction("Contents", "Help", VK_F1, 0, 12, [this](TObject *S) { actHelpExecute(S); });
    // Report is made after the actions. The handlers read the member when they run, and the update
    // handler below also tests it for null.
    actCopy = AddAction("&Copy", "", scCtrl | 'C', 0, 0,
                        [this](TObject *S) { Report->actCopyExecute(S); });
    actSelectAll = AddAction("Select &All", "", scCtrl | 'A', 0, -1,
                             [this](TObject *S) { Report->actSelectAllExecute(S); });
    // Copying nothing would empty the user's clipboard.
    actCopy->OnUpdate = [this](TObject *) { actCopy->SetEnabled(Report && Report->CanCopy()); };
    for (TAction *A : {actExportReports, actPrint, actExecute}) {
        A->SetEnabled(false);
        // Set before the call of Update, which then has a handler to run. The action is already
        // disabled at that point.
        A->OnUpdate = [this](TObject *S) { actIconUpdate(S); };
        A->Update();
    }
}

TMenuItem *TfrmMain::AddItem(TMenuItem *Parent, const AnsiString &Caption, TNotifyEvent Click)
{
    auto *Item = new TMenuItem(this);
    Item->SetCaption(Caption);
    Item->OnClick = std::move(Click);
    Parent->Add(Item);
    return Item;
}

void TfrmMain::BuildMenu()
{
    MainMenu1 = new TMainMenu(this);
    TMenuItem *Bar = MainMenu1->Items();
    // The item is made with an empty caption because the action supplies caption, shortcut,
    // picture and enabled state. A menu item and a tool button on the same action therefore change
    // together.
    auto Linked = [this](TMenuItem *Parent, TAction *Action) {
        TMenuItem *Item = AddItem(Parent, "");
        Item->SetAction(Action);
        return Item;
    };

    mnuFile = AddItem(Bar, "&File");
    mitNewSession = Linked(mnuFile, actNewSession);
    mitOpenSession = Linked(mnuFile, actOpenSession);
    mitSaveSession = Linked(mnuFile, actSaveSession);
    AddItem(mnuFile, "-");
    mitFileExportData = AddItem(mnuFile, "Export");
    // Stays disabled until SetResultsLayout(true), as there is nothing to export before the first
    // results.
    mitFileExportData->SetEnabled(false);
    // The three data exports share ExportData and differ in the kind and in the handler name they
    // pass.
    mitFileExportDataLifeTable = AddItem(mitFileExportData, "Life Table...", [this](TObject *) {
        ExportData(kExportLifeTable, "mitFileExportDataLifeTableClick()");
    });
    mitFileExportDataAgeConditional =
        AddItem(mitFileExportData, "Age Conditional...", [this](TObject *) {
            ExportData(kExportAgeConditional, "mitFileExportDataAgeCondClick()");
        });
    mitFileExportDataIntermediate =
        AddItem(mitFileExportData, "Intermediate Results...", [this](TObject *) {
            ExportData(kExportIntermediateResults, "mitFileExportDataIntermediateResultsClick()");
        });
    mitFileExportDataReports = Linked(mitFileExportData, actExportReports);
    AddItem(mnuFile, "-");
    mitPrint = Linked(mnuFile, actPrint);
    mitPrintSetup =
        AddItem(mnuFile, "Print Set&up....", [this](TObject *S) { mitPrintSetupClick(S); });
    dlgPrinterSetup = new TPrinterSetupDialog(this);
    BuildFileDialogs();
    AddItem(mnuFile, "-");
    mitExit = AddItem(mnuFile, "E&xit", [this](TObject *S) { mitExitClick(S); });

    // Opening the menu updates Copy, so its state fits the selection in the report at that moment.
    mnuEdit = AddItem(Bar, "&Edit", [this](TObject *) { actCopy->Update(); });
    mitCopy = Linked(mnuEdit, actCopy);
    AddItem(mnuEdit, "-");
    mitSelectAll = Linked(mnuEdit, actSelectAll);

    mnuView = AddItem(Bar, "&View");
    mitShowConfidenceInterval = AddItem(mnuView, "&Show Confidence Interval",
                                        [this](TObject *) { ShowConfidenceIntervalClick(); });
    AddItem(mnuView, "-");
    mitFont = AddItem(mnuView, "Report &Font...", [this](TObject *S) { mitFontClick(S); });
    mitDefaultFont =
        AddItem(mnuView, "Restore &Default Font", [this](TObject *S) { mitDefaultFontClick(S); });

    mnuSession = AddItem(Bar, "&Session");
    mitExecute = Linked(mnuSession, actExecute);
    AddItem(mnuSession, "-");
    mitOptions = Linked(mnuSession, actOptions);

    mnuDatabase = AddItem(Bar, "&Database");
    mitSelectDatabase =
        AddItem(mnuDatabase, "&Select...", [this](TObject *S) { mitSelectDatabaseClick(S); });
    // This command has no action behind it, so the shortcut is set on the item itself.
    mitSelectDatabase->SetShortCut(scCtrl | 'D');
    mitEditViewData =
        AddItem(mnuDatabase, "Edit Data...", [this](TObject *S) { mitEditViewDataClick(S); });
    mitEditDatabaseDefinition = AddItem(mnuDatabase, "Edit Database De&fintion...",
                                        [this](TObject *S) { mitEditDatabaseDefinitionClick(S); });
    mitDeleteDatabase = AddItem(mnuDatabase, "&Delete Open Database",
                                [this](TObject *S) { mitDeleteDatabaseClick(S); });
    AddItem(mnuDatabase, "-");
    mitCreateSADatabase = AddItem(mnuDatabase, "Create Sensitivity &Analysis/Workspace Database...",
                                  [this](TObject *S) { mitCreateSADatabaseClick(S); });
    mitCreateUserDatabase = AddItem(mnuDatabase, "Create &User Defined Database...",
                                    [this](TObject *S) { mitCreateUserDatabaseClick(S); });
    AddItem(mnuDatabase, "-");
    mitImportDatabase = AddItem(mnuDatabase, "&Import Database...",
                                [this](TObject *S) { mitImportDatabaseClick(S); });
    mitExportDatabase = AddItem(mnuDatabase, "&Export Database...",
                                [this](TObject *S) { mitExportDatabaseClick(S); });
    AddItem(mnuDatabase, "-");
    mitTabulorImport = AddItem(mnuDatabase, "Import &Tabulor Data...",
                               [this](TObject *S) { mitTabulorImportClick(S); });

    mnuHelp = AddItem(Bar, "&Help");
    mitHelpContents = Linked(mnuHelp, actHelp);
    AddItem(mnuHelp, "-");
    mitHelpFrequentlyAskedQuestions =
        AddItem(mnuHelp, "&Frequently Asked Questions (FAQs)",
                [this](TObject *) { ShowHelpTopic(this, "Frequently_Asked_Questions"); });
    AddItem(mnuHelp, "-");
    mitWhatsNew =
        AddItem(mnuHelp, "&What's New", [this](TObject *) { ShowHelpTopic(this, "What_s_New_"); });
    mnuPerlixontheWeb = AddItem(mnuHelp, "&Perlix on the Web");
    mitWebPerlixHomepage = AddItem(mnuPerlixontheWeb, "Perlix Home Page",
                                   [](TObject *) { GoToURL(ProductWebPage, "Perlix Home Page"); });
    mitWebFrequentyAskedQuestions =
        AddItem(mnuPerlixontheWeb, "&Frequenty Asked Questions (FAQs)",
                [](TObject *) { GoToURL(AnsiString(ProductWebPage) + "faq/", "Perlix Web site"); });
    AddItem(mnuPerlixontheWeb, "-");
    mitWebPublisherSite = AddItem(mnuPerlixontheWeb, "Korvo, Inc. Web Site", [](TObject *) {
        GoToURL("https://korvo.example/", "Korvo, Inc. Web site");
    });
    AddItem(mnuHelp, "-");
    mitAboutPerlix =
        AddItem(mnuHelp, "&About Perlix", [this](TObject *S) { mitAboutPerlixClick(S); });

    // Attached last, when the items are all in place.
    MainMenu1->Attach(this);
}

void TfrmMain::BuildFileDialogs()
{
    dlgOpenSession = new TOpenDialog(this);
    dlgOpenSession->Title = "Open Session";
    dlgOpenSession->DefaultExt = "lm";
    // A filter alternates a shown text with its file pattern, parted by "|", so an entry must be
    // added as a pair.
    dlgOpenSession->Filter = "Perlix Sessions (*.lm)|*.LM|All Files (*.*)|*.*";
    dlgSaveSession = new TSaveDialog(this);
    dlgSaveSession->Title = "Save Session";
    dlgSaveSession->DefaultExt = "lm";
    dlgSaveSession->Filter = "Perlix Sessions (*.lm)|*.lm|All Files (*.*)|*.*";
    dlgImportDatabase = new TOpenDialog(this);
    dlgImportDatabase->Title = "Import Database";
    dlgImportDatabase->DefaultExt = "lmd";
    dlgImportDatabase->Filter = "Perlix Databases (*.lmd)|*.lmd|All Files (*.*)|*.*";
    dlgCreateUserDefinedDb = new TOpenDialog(this);
    dlgCreateUserDefinedDb->Title = "Select Data File";
    dlgCreateUserDefinedDb->DefaultExt = "txd";
    dlgCreateUserDefinedDb->Filter = "CSV Files (*.csv)|*.csv|TXD Files (*.txd)|*.txd|TXT Files "
                                     "(*.txt)|*.txt|All Files (*.*)|*.*";
    dlgGridFont = new TFontDialog(this);
}

TdlgClearSel &TfrmMain::ClearSelDialog()
{
    // Made at the first request and kept: later callers get the same dialog, with the check box as
    // it was left.
    if (!dlgClearSel)
        dlgClearSel = new TdlgClearSel(this);
    return *dlgClearSel;
}

TdlgDeleteDb &TfrmMain::DeleteDbDialog()
{
    // As with the clear-selection dialog, the first request makes it and later ones share it.
    // Whoever shows it must call Init first, or it still means the database of the last time.
    if (!dlgDeleteDb)
        dlgDeleteDb = new TdlgDeleteDb(this);
    return *dlgDeleteDb;
}

void TfrmMain::BuildToolBar()
{
    pnlSpeedButton = MakeControl<TToolBar>(this, this, 0, 0, DesignWidth, ToolBarHeight);
    auto Button = [this](TAction *Action) {
        // The buttons all start at 0, 0; the call of Arrange at the end gives them their places.
        auto *B = MakeControl<TSpeedButton>(this, pnlSpeedButton, 0, 0, 25, 25);
        B->SetImages(ImageList1);
        B->SetAction(Action);
        return B;
    };
    btnNewSession = Button(actNewSession);
    btnOpenSession = Button(actOpenSession);
    btnSaveSession = Button(actSaveSession);
    btnPrint = Button(actPrint);
    btnExecute = Button(actExecute);
    btnOptions = Button(actOptions);
    btnHelp = Button(actHelp);
    pnlSpeedButton->Arrange();
}

void TfrmMain::BuildParameters()
{
    pnlParameters = MakeControl<TPanel>(this, this, 0, 0, DesignWidth, ParametersHeight);
    pnlParameters->SetBevelOuter(bvNone);
    gbxParameters = MakeControl<TGroupBox>(this, pnlParameters, 4, 0, DesignWidth - 8, 120);
    gbxParameters->SetCaption("Parameters");

    pnlParametersLeft = MakeControl<TPanel>(this, gbxParameters, GroupInset, GroupCaption, 330, 90);
    pnlParametersLeft->SetBevelOuter(bvNone);
    splitParameters =
        MakeControl<TSplitter>(this, gbxParameters, 338, GroupCaption, SplitterSize, 90);
    splitParameters->SetControl(pnlParametersLeft);
    splitParameters->SetMinSize(130);
    splitParameters->OnCanResize = [this](TObject *, int32_t &NewSize, bool &Accept) {
        // The values keep their minimum width on the right.
        const int32_t Room = gbxParameters->Width() - 2 * GroupInset - SplitterSize - 130;
        // In a group box 793 wide the limit is 793 - 16 - 4 - 130 = 643, which leaves exactly 130
        // for the right panel.
        Accept = NewSize <= Room;
    };
    splitParameters->OnMoved = [this](TObject *S) {
        // The panels are placed first, because splitParametersMoved divides the list's new width
        // between its columns.
        LayoutParameters();
        splitParametersMoved(S);
    };
    pnlParametersRight = MakeControl<TPanel>(this, gbxParameters, 342, GroupCaption, 400, 90);
    pnlParametersRight->SetBevelOuter(bvNone);

    lvVariables = MakeControl<TListView>(this, pnlParametersLeft, 0, 0, 330, 90);
    lvVariables->AddColumn("Cohort Variable", 105);
    lvVariables->AddColumn("Selected Value", 218);
    // The chosen variable stays marked while the focus is in the list of its values.
    lvVariables->SetHideSelection(false);
    lvVariables->SetTabStop(true);
    lvVariables->OnSelectItem = [this](TObject *S) { lvVariablesSelectItem(S); };

    lblItemsSelected = MakeControl<TLabel>(this, pnlParametersRight, 0, 0, 90, 16);
    lblItemsSelected->SetCaption("Items Selected:");
    lblNumCovarsSelected = MakeControl<TLabel>(this, pnlParametersRight, 300, 0, 100, 16);
    lblNumCovarsSelected->SetAlignment(taRightJustify);
    lbValues = MakeControl<TListBox>(this, pnlParametersRight, 0, 18, 400, 72);
    lbValues->SetMultiSelect(true);
    lbValues->OnClick = [this](TObject *S) { lbValuesClick(S); };
}

TListBox *TfrmMain::CompletedReports()
{
    // Asking for the list makes it. Methods that just want to know something test the member
    // instead, so that a mere question doesn't create it.
    if (lbCompletedReports)
        return lbCompletedReports;
    // Made with the first results, hidden until the layout shows it.
    lbCompletedReports = new TListBox(this);
    // Hidden before it gets its parent, so it doesn't flash up over the parameters.
    lbCompletedReports->SetVisible(false);
    lbCompletedReports->SetParent(gbxParameters);
    lbCompletedReports->OnClick = [this](TObject *S) { Report->lbCompletedReportsClick(S); };
    // Earlier layouts skipped the list because it was missing, so it is placed now.
    LayoutParameters();
    return lbCompletedReports;
}

TListBox *TfrmMain::SACohorts()
{
    // The label, the list and the notes are made together, so a list that exists means the other
    // two do as well; SetResultsLayout relies on this.
    if (lbSACohorts)
        return lbSACohorts;
    // Most runs never load a sensitivity-analysis database: these are made
    // when one is, hidden until the layout shows them.
    auto Hidden = [](TControl *C, TWinControl *Parent) {
        C->SetVisible(false);
        C->SetParent(Parent);
    };
    lblSACohort = new TLabel(this);
    Hidden(lblSACohort, pnlParametersLeft);
    lblSACohort->SetCaption("Cohort:");
    lbSACohorts = new TListBox(this);
    Hidden(lbSACohorts, pnlParametersLeft);
    lbSACohorts->OnClick = [this](TObject *S) { lbSACohortsClick(S); };
    memSANotes = new TMemo(this);
    Hidden(memSANotes, pnlParametersRight);
    memSANotes->SetReadOnly(true);
    memSANotes->SetWordWrap(false);
    memSANotes->SetVerticalScrollBar(true);
    // Called after the three controls exist, as it places each of them only when it finds it.
    LayoutParameters();
    return lbSACohorts;
}

// ---- Start-up and shut-down ------------------------------------------------------

void TfrmMain::FormCreate()
{
    try {
        mitShowConfidenceInterval->SetChecked(true);
        // Comes first, since the catalogue and the report manager are both given a pointer to it.
        FDbManager = std::make_unique<DbMgr>();
        FCatalog = std::make_unique<DbCatalog>(FDbManager.get());
        FReportManager = std::make_unique<ReportMgr>(FDbManager.get());
        FReportManager->SetCrossCohortAges(-1, -1);
        FReportManager->SetRiskType(kProbDeveloping);
        FReportManager->SetOutputFormat(static_cast<int16_t>(Report->OutputFormat()));
        FReportManager->SetShowConfidenceInterval(mitShowConfidenceInterval->Checked());
    } catch (KqException &E) {
        // The window is still being built, so the message is handed to Errors to show later. The
        // members made before the failure stay, and those after it stay null.
        ShowDeferredError(E.GetMessage());
    }
    // Set after a failed start too; the catalogue's global only follows when there is a catalogue.
    frmMain = this;
    if (FCatalog)
        dbCatalog = FCatalog.get();
}

void TfrmMain::ShowDeferredError(const AnsiString &Text) { Errors->Show(Text); }

void TfrmMain::tmrSplashScreenTimer(TObject *)
{
    // Switched off first, so the timer ticks once and a splash screen that takes time doesn't
    // bring a second tick.
    tmrSplashScreen->SetEnabled(false);
    // A fatal error that is waiting to be shown keeps the splash screen away.
    if (appSettings && appSettings->ShowSplashScreen && SplashScreen && !Errors->FatalWaiting())
        SplashScreen->Show();
}

void TfrmMain::FormClose(TObject *, TCloseAction &)
{
    try {
        if (appSettings) {
            // The settings are collected while the window and the catalogue still exist; the
            // managers are released further down.
            appSettings->Window = CollectWindowSettings(*this);
            try {
                if (dbCatalog)
                    CollectCatalogSettings(*appSettings, *dbCatalog);
            } catch (...) {
                // The settings are written all the same; what the
                // catalogue could not give stays as it was.
            }
            // Written before the teardown, so a failure there doesn't lose the user's settings.
            appSettings->WriteSettings(false);
        }
        // Uses the report manager to let go of the matrices, so it has to run before that manager
        // is freed.
        EmptyMatrices();
        FReportManager.reset();
        if (dbCatalog == FCatalog.get())
            dbCatalog = nullptr;
        FCatalog.reset();
        FDbManager.reset();
        // Pointed to a database of the manager that has just gone.
        FCurrentDb = nullptr;
    } catch (KqException &) {
        // Closing goes on whatever failed; the managers go in any case.
        FReportManager.reset();
        // EmptyMatrices is not called again here, as it may be what failed. With the report
        // manager already gone, the matrices can be dropped directly.
        FMatrices.clear();
        if (dbCatalog == FCatalog.get())
            dbCatalog = nullptr;
        FCatalog.reset();
        FDbManager.reset();
        FCurrentDb = nullptr;
    }
    // Reached after a normal teardown and after a failed one, so the program ends either way.
    Application->Terminate();
}

void TfrmMain::mitExitClick(TObject *) { Close(); }

// ---- Layouts ----------------------------------------------------------------------

void TfrmMain::SetResultsLayout(bool Results)
{
    // Two things decide what shows: results or parameters, and for parameters whether the database
    // is a sensitivity analysis. With no database open the kind is kDbNoKind, which takes the
    // ordinary lists of variables and values.
    const int16_t Kind = FCurrentDb ? FCurrentDb->GetDbType() : int16_t{kDbNoKind};
    actPrint->SetEnabled(Results);
    actExportReports->SetEnabled(Results);
    mitFileExportData->SetEnabled(Results);
    // Picture 5 with results, and 4, its disabled form, without.
    mitFileExportData->SetImageIndex(4 + (Results ? 1 : 0));
    // Offered only when the first matrix exists and was calculated with confidence intervals; the
    // tests run in this order so that an empty list or a null entry is never read.
    mitShowConfidenceInterval->SetEnabled(Results && !FMatrices.empty() && FMatrices[0] &&
                                          FMatrices[0]->CalculateCI());
    const bool Parameters = !Results;
    if (Parameters && Kind == kDbSensitivityAnalysis)
        SACohorts();
    // Controls made for an earlier sensitivity analysis must be hidden again for other kinds and
    // for results, so this runs whenever they exist.
    if (lbSACohorts) {
        lbSACohorts->SetVisible(Parameters && Kind == kDbSensitivityAnalysis);
        memSANotes->SetVisible(Parameters && Kind == kDbSensitivityAnalysis);
        lblSACohort->SetVisible(Parameters && Kind == kDbSensitivityAnalysis);
    }
    lvVariables->SetVisible(Parameters && Kind != kDbSensitivityAnalysis);
    lbValues->SetVisible(Parameters && Kind != kDbSensitivityAnalysis);
    lblItemsSelected->SetVisible(Parameters && Kind != kDbSensitivityAnalysis);
    lblNumCovarsSelected->SetVisible(Parameters && Kind != kDbSensitivityAnalysis);
    splitParameters->SetVisible(Parameters);
    pnlParametersLeft->SetVisible(Parameters);
    pnlParametersRight->SetVisible(Parameters);
    // The list is made when results first show. Without results it is hidden if it exists and not
    // made just for that.
    if (Results)
        CompletedReports();
    if (lbCompletedReports)
        lbCompletedReports->SetVisible(Results);
    Report->EnableResultControls(Results);
    gbxParameters->SetCaption(Results ? "Cohorts" : "Parameters");
    // Comes last, so that the actions' pictures follow the enabled states set above.
    ActionList1->UpdateActions();
}

void TfrmMain::FormResize(TObject *)
{
    // The controls get their new sizes first; the notes below are placed and wrapped by them.
    LayoutControls();
    Report->PlaceNotes();
    // The notes are wrapped to the memo's width.
    if (HaveResults())
        Handle("FormResize()", [&] { Report->SetReportNotesMemo(Report->GetCurrentSlot()); });
}

void TfrmMain::LayoutControls()
{
    const int32_t W = ClientWidth();
    const int32_t H = ClientHeight();
    // The parts are stacked from the top, each starting where the last one ended. With a menu 25
    // high the tool bar is at 25, the parameters at 55, the splitter at 55 + 124 = 179 and the
    // reports at 183.
    int32_t Y = MainMenu1->Height();
    pnlSpeedButton->SetBounds(0, Y, W, ToolBarHeight);
    pnlSpeedButton->Arrange();
    Y += ToolBarHeight;
    // Must run before SetBounds changes the width: it notes the splitter's and the columns' shares
    // of the old width, and pnlParametersResize below applies them to the new one.
    if (pnlParameters->Width() != W)
        pnlParametersCanResize();
    pnlParameters->SetBounds(0, Y, W, pnlParameters->Height());
    Y += pnlParameters->Height();
    splitMainForm->SetBounds(0, Y, W, SplitterSize);
    Y += SplitterSize;
    // In a window too low for the parts above, the report panel gets height 0 instead of a
    // negative one.
    pnlReports->SetBounds(0, Y, W, std::max(H - Y, 0));
    gbxParameters->SetBounds(4, 0, W - 8, pnlParameters->Height() - 4);
    pnlParametersResize();
    LayoutParameters();
}

void TfrmMain::LayoutParameters()
{
    const int32_t Inner = gbxParameters->Height() - GroupCaption - GroupInset;
    // The splitter's left edge is the one value that decides the split; both panels and their
    // contents are worked out from it. To move the split, set this edge and call this method.
    const int32_t Split = splitParameters->Left();
    pnlParametersLeft->SetBounds(GroupInset, GroupCaption, Split - GroupInset, Inner);
    splitParameters->SetBounds(Split, GroupCaption, SplitterSize, Inner);
    const int32_t Right = Split + SplitterSize;
    pnlParametersRight->SetBounds(Right, GroupCaption,
                                  std::max(gbxParameters->Width() - GroupInset - Right, 0), Inner);
    if (lbCompletedReports)
        lbCompletedReports->SetBounds(GroupInset, GroupCaption,
                                      gbxParameters->Width() - 2 * GroupInset, Inner);

    const int32_t LW = pnlParametersLeft->Width();
    lvVariables->SetBounds(0, 0, LW, Inner);
    if (lbSACohorts) {
        lblSACohort->SetBounds(0, 0, LW, 16);
        lbSACohorts->SetBounds(0, 18, LW, std::max(Inner - 18, 0));
    }
    const int32_t RW = pnlParametersRight->Width();
    lblItemsSelected->SetBounds(0, 0, 90, 16);
    // The count keeps to the right edge but never starts before 90, where the label beside it
    // ends. A panel 400 wide puts it at 300, one 150 wide at 90.
    lblNumCovarsSelected->SetBounds(std::max(RW - 100, 90), 0, 100, 16);
    lbValues->SetBounds(0, 18, RW, std::max(Inner - 18, 0));
    if (memSANotes)
        memSANotes->SetBounds(0, 0, RW, Inner);
}

void TfrmMain::splitMainFormCanResize(TObject *, int32_t &NewSize, bool &Accept)
{
    // More than 300 scaled pixels must stay outside the parameters panel. With a client height of
    // 698 at scale 1, a size of 397 is accepted and 398 is not.
    Accept = ClientHeight() - NewSize > 300 * FScale;
}

void TfrmMain::pnlParametersCanResize()
{
    const int32_t Inner = pnlParameters->Width() - 2 * gbxParameters->Left();
    // A ratio of 0 means that none is waiting. One that is waiting, such as the stored one from
    // SetParamSplitRatio, is kept and not measured over.
    if (FParamSplitRatio == 0 && Inner > 0)
        FParamSplitRatio = static_cast<double>(splitParameters->Left()) / Inner;
    // The same 5 is taken off in splitParametersMoved, so the column's share is measured and
    // applied on the same width. A list 330 wide with a first column of 105 gives 105 / 325, about
    // 0.32.
    const int32_t ListWidth = lvVariables->Width() - 5;
    if (ListWidth > 0)
        FVarColumnRatio = static_cast<double>(lvVariables->ColumnWidth(0)) / ListWidth;
}

void TfrmMain::pnlParametersResize()
{
    if (FParamSplitRatio == 0)
        return;
    // Adding 0.5 before the cut rounds to the nearest pixel. A splitter at 338 of 793 has the
    // ratio 0.426; in a room of 993 that is 423.2, so it goes to 423.
    const int32_t X =
        Truncated(FParamSplitRatio * (pnlParameters->Width() - 2 * gbxParameters->Left()) + 0.5);
    splitParameters->SetLeft(X);
    // Gives the variable list its new width, which splitParametersMoved then divides into columns.
    LayoutParameters();
    splitParametersMoved(splitParameters);
    // The ratio has been used up; the next change of width measures the splitter's place afresh,
    // including where the user dragged it meanwhile.
    FParamSplitRatio = 0;
}

void TfrmMain::splitParametersMoved(TObject *)
{
    const int32_t W = lvVariables->Width() - 5;
    const int32_t First = Truncated(W * FVarColumnRatio);
    lvVariables->SetColumnWidth(0, First);
    // The second column takes the remainder, so the two add up to W whatever was cut off from the
    // first.
    lvVariables->SetColumnWidth(1, W - First);
}

// ---- Placement and the settings' controls --------------------------------------------

void TfrmMain::SetMaximized(bool Value)
{
    FMaximized = Value;
    SetWindowState(Value ? wsMaximized : wsNormal);
}

bool TfrmMain::Maximized() { return WindowState() == wsMaximized; }

void TfrmMain::GetPlacement(int32_t &ALeft, int32_t &ATop, int32_t &AWidth, int32_t &AHeight)
{
    // A maximised window keeps the place it returns to.
    const TRect R = RestoredBounds();
    // An empty rectangle means there is no restored place to report, and the window's present
    // bounds are used.
    if (R.Right > R.Left && R.Bottom > R.Top) {
        ALeft = R.Left;
        ATop = R.Top;
        AWidth = R.Right - R.Left;
        AHeight = R.Bottom - R.Top;
        return;
    }
    ALeft = Left();
    ATop = Top();
    AWidth = Width();
    AHeight = Height();
}

void TfrmMain::SetPlacement(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    // Where the user left the window, kept on the screen when it shows.
    SetPosition(poDesigned);
    // The position was set to poDesigned first, as the centring chosen in the constructor would
    // override this place. A stored size below the minimum is raised to it, so 0 by 0 gives 536 by
    // 450.
    SetBounds(ALeft, ATop, std::max(AWidth, MinWidth), std::max(AHeight, MinHeight));
}

double TfrmMain::ParamSplitRatio()
{
    // The splitter's place as a share of the room it moves in.
    const int32_t Inner = pnlParameters->Width() - 2 * gbxParameters->Left();
    // A ratio still waiting to be applied is returned as it is, because the splitter hasn't moved
    // to it yet. With no room and nothing waiting the result is 0, which SetParamSplitRatio
    // ignores.
    if (FParamSplitRatio == 0 && Inner > 0)
        return static_cast<double>(splitParameters->Left()) / Inner;
    return FParamSplitRatio;
}

void TfrmMain::SetParamSplitRatio(double Value)
{
    // Written as a negated test so that a value that is not a number is refused too, along with 0,
    // 1 and anything outside them.
    if (!(Value > 0 && Value < 1))
        return;
    FParamSplitRatio = Value;
    pnlParametersResize();
}

bool TfrmMain::ShowConfidenceIntervalChecked() { return mitShowConfidenceInterval->Checked(); }

void TfrmMain::SetShowConfidenceIntervalChecked(bool Value)
{
    mitShowConfidenceInterval->SetChecked(Value);
    // The report area holds this state as well, so the two are set together.
    Report->SetShowConfidenceIntervalChecked(Value);
}

void TfrmMain::ShowConfidenceIntervalClick()
{
    // The report area turns the limits on or off in the reports and keeps
    // the same rows in view.
    mitShowConfidenceInterval->SetChecked(!mitShowConfidenceInterval->Checked());
    // The item is flipped before the call, so the report area finds the new state in the item it
    // is given.
    Report->mitShowConfidenceIntervalClick(mitShowConfidenceInterval);
}

int32_t TfrmMain::OutputFormatCount() { return Report->OutputFormatCount(); }

int32_t TfrmMain::OutputFormatIndex() { return Report->OutputFormat(); }

void TfrmMain::SetOutputFormatIndex(int32_t Value) { Report->SetOutputFormat(Value); }

void TfrmMain::OutputFormatChange() { Report->ApplyOutputFormat(); }

void TfrmMain::SetReportCIFlag(double Value)
{
    if (FReportManager)
        FReportManager->SetCIFlag(Value);
    // Does nothing while there are no results; the flag is then kept by the report manager for
    // later.
    UpdateReport();
}

void TfrmMain::SetTableFont(const TableFont &Font)
{
    // A stored font with no face or no size (a damaged setting) falls back
    // to the default's, so that the report stays readable.
    FTableFont = Font;
    if (FTableFont.Name.empty())
        FTableFont.Name = TableFont().Name;
    // Sizes from 1 to 72 are kept; 0, -3 or 73 are replaced by the default size.
    if (FTableFont.Size <= 0 || FTableFont.Size > MaxTableFontSize)
        FTableFont.Size = TableFont().Size;
    // Keeps the four lowest bits, so a stored 17 becomes 1.
    FTableFont.Style &= 15;
    TFont Body;
    Body.SetName(FTableFont.Name);
    Body.SetSize(FTableFont.Size);
    Body.SetColor(static_cast<TColor>(FTableFont.Color));
    Body.SetStyle(TFontStyles::FromBits(static_cast<uint8_t>(FTableFont.Style)));
    // The font dialog starts from the font in use when it is next opened.
    dlgGridFont->Font()->Assign(&Body);
    // The headings stand out: bigger when the body is bold already,
    // otherwise bold.
    TFont Heading;
    Heading.Assign(&Body);
    // A plain body of size 10 gets headings of size 10 in bold; a bold body of size 10 gets bold
    // headings of size 12.
    if (Body.Style() == TFontStyles(fsBold))
        Heading.SetSize(FTableFont.Size + 2);
    else
        Heading.SetStyle(Body.Style() + fsBold);
    Report->SetGridFonts(Body, Heading);
}

void TfrmMain::mitFontClick(TObject *)
{
    Handle("mitFontClick()", [&] {
        // Cancelling the dialog leaves the font and the reports as they are.
        if (!dlgGridFont->Execute())
            return;
        const TFont *Chosen = dlgGridFont->Font();
        TableFont Font;
        Font.Name = Chosen->Name();
        Font.Size = Chosen->Size();
        Font.Color = static_cast<uint32_t>(Chosen->Color());
        Font.Style = Chosen->Style().Bits();
        // Goes through SetTableFont, so a chosen font meets the same limits as a stored one. The
        // reports are then redrawn with it.
        SetTableFont(Font);
        UpdateReport();
    });
}

void TfrmMain::mitDefaultFontClick(TObject *)
{
    Handle("mitDefaultFontClick()", [&] {
        SetTableFont(TableFont());
        UpdateReport();
    });
}

// FAlive is tested first, so that the matrices are not looked at while the window is being taken
// down.
bool TfrmMain::HaveResults() { return FAlive && !FMatrices.empty(); }

TResultMatrix *TfrmMain::Matrix(int32_t Index) const
{
    // An index outside the list gives null, which callers must test for. The matrix still belongs
    // to this window.
    if (Index < 0 || Index >= MatrixCount())
        return nullptr;
    return FMatrices[static_cast<size_t>(Index)].get();
}

void TfrmMain::EmptyMatrices()
{
    // The report manager and the cross-cohort report point into the
    // matrices: they let go of them before the matrices go.
    if (FReportManager && !FMatrices.empty()) {
        // The report manager gets an empty list and rebuilds its reports from it, so nothing made
        // from the old matrices refers to them when they are freed below.
        FReportManager->SetResultMatrices(KqVector<TResultMatrix *>());
        FReportManager->CreateReports();
    }
    FMatrices.clear();
}

// ---- Report area ----------------------------------------------------------------------

void TfrmMain::InitializeReport() { Report->InitializeReport(); }

// ---- The completed combinations, as the report area asks ----

int32_t TfrmMain::CompletedCount() { return lbCompletedReports ? lbCompletedReports->Count() : 0; }

int32_t TfrmMain::CompletedItemIndex()
{
    // A list that was not made yet answers -1, as one without a selection does.
    return lbCompletedReports ? lbCompletedReports->ItemIndex() : -1;
}

// Setting makes the list when it is missing, while the questions above leave it unmade.
void TfrmMain::SetCompletedItemIndex(int32_t Line) { CompletedReports()->SetItemIndex(Line); }

KqVector<bool> TfrmMain::CompletedSelection()
{
    KqVector<bool> Selected;
    // CompletedCount is 0 without a list, so the loop doesn't touch the null pointer and the
    // result is empty.
    for (int32_t I = 0; I < CompletedCount(); ++I)
        Selected.push_back(lbCompletedReports->Selected(I));
    return Selected;
}

void TfrmMain::SetCompletedSelection(const KqVector<bool> &Selected)
{
    // Lines beyond the end of Selected are deselected: for three lines and a single true, the
    // first is selected and the other two are not. Extra entries are ignored.
    for (int32_t I = 0; I < CompletedCount(); ++I)
        lbCompletedReports->SetSelected(I, I < static_cast<int32_t>(Selected.size()) &&
                                               Selected[static_cast<size_t>(I)]);
}

bool TfrmMain::CompletedMultiSelect()
{
    return lbCompletedReports && lbCompletedReports->MultiSelect();
}

void TfrmMain::SetCompletedMultiSelect(bool Multi) { CompletedReports()->SetMultiSelect(Multi); }

void TfrmMain::FitCompletedWidth() { AddListBoxScroll(CompletedReports(), lvVariables); }

int32_t TfrmMain::SACohortIndex() { return lbSACohorts ? lbSACohorts->ItemIndex() : -1; }

void TfrmMain::UpdateReport()
{
    // Lets callers ask for an update at any time, also before the first results and during the
    // teardown.
    if (HaveResults())
        Report->UpdateReport();
}

KqVector<TResultMatrix *> TfrmMain::Matrices()
{
    // The pointers are borrowed and in the order of FMatrices. They hold until EmptyMatrices or a
    // new run replaces the matrices, so the list should not be kept.
    KqVector<TResultMatrix *> All;
    for (const auto &M : FMatrices)
        All.push_back(M.get());
    return All;
}

std::vector<double> TfrmMain::OutputAges()
{
    // Null when the report manager is gone or shows no matrix; the ages are then an empty list.
    const TResultMatrix *Shown = FReportManager ? FReportManager->GetResultMatrix() : nullptr;
    if (!Shown)
        return {};
    const std::span<const double> Ages = Shown->GivenOutputAges();
    // Copied out of the matrix, so the caller's list stays good after the matrix has gone.
    return {Ages.begin(), Ages.end()};
}

bool TfrmMain::LastIntervalOpen()
{
    const TResultMatrix *Shown = FReportManager ? FReportManager->GetResultMatrix() : nullptr;
    // With no matrix shown the answer is false, the same as for a closed last interval.
    return Shown && Shown->LastIntervalOpen();
}
