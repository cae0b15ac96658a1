/*
 * Runs the options dialog: it builds four tab pages in code, fills them from a settings object,
 * checks the input and writes the accepted values back. Edit keeps a pointer to the caller's
 * settings in FTarget and a snapshot in FShown, and showing the form makes FormShow fill the
 * controls from that snapshot. Nearly everything then lives in the controls until btnOKClick,
 * which checks the pages, compares them with FShown, moves changed database directories into the
 * catalog and lets StoreControls build the new settings. A few choices skip that path and reach
 * the caller's settings at once, through SetShowWarningNow and chkReloadSessionClick.
 * FCheckBoxesQuiet tells the click handlers that code, not the user, is changing the boxes.
 */
#include "app/TfrmOptions.h"

#include "app/Catalog.h"
#include "database/DbKind.h"
#include "app/MainWindow.h"
#include "app/TfrmException.h"
#include "app/TdlgQuestionWithDoNotAskAgain.h"
#include "app/WindowUtils.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsPaths.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/FormBuilding.h"
#include "platform/vcl/TBevel.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMaskEdit.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TScrollBox.h"
#include "platform/vcl/VirtualKeys.h"

#include <cmath>

MadeOnUse<TfrmOptions> frmOptions;

namespace {

// Owner decides which component frees the label and Parent where it is drawn. Rows of custom ages
// pass their own panel as both, so the label goes when the row is deleted.
TLabel *MakeLabel(TComponent *Owner, TWinControl *Parent, int32_t Left, int32_t Top,
                  const AnsiString &Text, int32_t Width = 150)
{
    auto *L = MakeControl<TLabel>(Owner, Parent, Left, Top, Width, 16);
    L->SetCaption(Text);
    return L;
}

// The shortest decimal text of an age: 5, 62.5.
AnsiString ShortAge(double Age)
{
    // %g drops trailing zeros and a needless point, so 5.0 gives "5" and 62.5 gives "62.5".
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as "0.3".
    char Text[64];
    std::snprintf(Text, sizeof Text, "%.15g", Age);
    return Text;
}

// Indexed by database kind, so the order has to follow the kind values, as it does in
// BlankDirMessages and in the arrays of BuildDirectoriesPage.
const char *const KindNames[] = {"protected", "user", "sensitivity analysis"};
const char *const BlankDirMessages[] = {
    "The protected database directory cannot be blank.",
    "The user-defined database directory cannot be blank.",
    "The sensitivity analysis database directory cannot be blank."};
// Asked by VerifyIntervals when the first age entered is not zero. Any answer but Yes makes the
// check fail.
const char *const ZeroAgeQuestion =
    "The first output age must be zero.  Perlix will add the output\r\nage interval beginning "
    "at age zero.\r\n\r\nContinue?";

// Pixel layout of the custom age rows. A row panel is 22 high and the step is 28, which leaves a
// gap of 6: the first rows sit at 6, 34 and 62.
constexpr int32_t RowLeft = 6;
constexpr int32_t RowTop = 6;
constexpr int32_t RowStep = 28;
constexpr int32_t RowsVisibleBelow = 168;

} // namespace

TfrmOptions::TfrmOptions(TComponent *AOwner) : TForm(AOwner)
{
    SetName("frmOptions");
    TForm::SetCaption("Options");
    SetBorderStyle(bsDialog);
    SetBorderIcons(biSystemMenu);
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, 480, 400);

    // The page control has to exist before the Build methods run, because they attach their tabs
    // to it.
    pgcOptions = MakeControl<TPageControl>(this, this, 8, 8, 464, 340);
    BuildCalculationsPage();
    BuildAgeIntervalsPage();
    BuildDirectoriesPage();
    BuildGeneralPage();
    pgcOptions->SetActivePage(tabDataDirectories);
    // Attached after the pages are built and the first one is chosen, so no page check can run
    // while the controls are still being made.
    pgcOptions->OnChanging = [this](TObject *S, bool &A) { pgcOptionsChanging(S, A); };

    btnOK = MakeControl<TButton>(this, this, 152, 360, 75, 25);
    btnOK->SetCaption("&OK");
    btnOK->SetDefault(true);
    // OK gets no modal result of its own, unlike Cancel. btnOKClick sets mrOk once everything has
    // passed, which is what lets a failed check keep the dialog open.
    btnOK->OnClick = [this](TObject *S) { btnOKClick(S); };
    btnCancel = MakeControl<TButton>(this, this, 235, 360, 75, 25);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnHelp = MakeControl<TButton>(this, this, 318, 360, 75, 25);
    btnHelp->SetCaption("&Help");
    btnHelp->OnClick = [this](TObject *S) { btnHelpClick(S); };
    btnDefault = MakeControl<TButton>(this, this, 8, 360, 75, 25);
    btnDefault->SetCaption("&Default");
    btnDefault->SetHint("Reset all options to their default (as of program installation) values");
    btnDefault->OnClick = [this](TObject *S) { btnDefaultClick(S); };

    OnShow = [this](TObject *S) { FormShow(S); };
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::BuildCalculationsPage()
{
    tabCalc = new TTabSheet(this);
    tabCalc->SetCaption("Calculations");
    tabCalc->SetPageControl(pgcOptions);
    chkAbsenceOC = MakeControl<TCheckBox>(this, tabCalc, 16, 16, 300, 17);
    chkAbsenceOC->SetCaption("&Absence of other causes of death");
    chkAbsenceOC->SetHint("If checked, Perlix assumes all deaths are cancer deaths");
    gbxConfidence = MakeControl<TGroupBox>(this, tabCalc, 16, 48, 420, 150);
    gbxConfidence->SetCaption("Confidence Intervals");
    chkCalcCI = MakeControl<TCheckBox>(this, gbxConfidence, 12, 22, 250, 17);
    chkCalcCI->SetCaption("Calculate Confidence &Interval");
    // Setting the box from code can run this handler too, which is why FormShow and
    // btnDefaultClick raise FCheckBoxesQuiet first.
    chkCalcCI->OnClick = [this](TObject *S) { chkCalcCIClick(S); };
    MakeLabel(this, gbxConfidence, 12, 56, "Confidence Interval &Range:", 170);
    meCIValue = MakeControl<TMaskEdit>(this, gbxConfidence, 190, 52, 32, 22);
    // The mask takes up to two digits, so the percentage cannot go above 99. That is why
    // VerifyCIValue tests the lower limit alone.
    meCIValue->SetEditMask("99;1; ");
    MakeLabel(this, gbxConfidence, 226, 56, "%", 20);
    MakeLabel(this, gbxConfidence, 12, 100, "&Flag results when:", 130);
    // The rule the reports apply: the width of the interval over the
    // estimate.
    MakeLabel(this, gbxConfidence, 168, 88, "(Upper CI - Lower CI)", 140)->SetAlignment(taCenter);
    MakeControl<TBevel>(this, gbxConfidence, 178, 105, 120, 2);
    MakeLabel(this, gbxConfidence, 168, 108, "Risk Estimate", 140)->SetAlignment(taCenter);
    MakeLabel(this, gbxConfidence, 312, 100, "> ", 14);
    meCIFlag = MakeControl<TMaskEdit>(this, gbxConfidence, 328, 96, 40, 22);
    // The backslash makes the point a fixed character, and the 1 in the second field keeps such
    // characters in Text. The text therefore reads like "0.50" and can be parsed as a number.
    meCIFlag->SetEditMask("9\\.99;1; ");
    meCIFlag->SetHint("Entries in the life tables will be flagged if the confidence interval is "
                      "sufficiently large.  Changes here will be reflected immediately.");
}

void TfrmOptions::BuildAgeIntervalsPage()
{
    tabAgeIntervals = new TTabSheet(this);
    tabAgeIntervals->SetCaption("Age Intervals");
    tabAgeIntervals->SetPageControl(pgcOptions);
    rgpIntervalType = MakeControl<TRadioGroup>(this, tabAgeIntervals, 8, 8, 250, 96);
    rgpIntervalType->SetCaption("Interval Type");
    // The item order is the numbering of the interval types: ItemIndex is compared with
    // kRangeIntervals and kCustomIntervals and is stored as AgeIntervalType. Moving an item would
    // change the meaning of stored settings.
    rgpIntervalType->AddItem("&Default (All Ages, 5 yr. Intervals)");
    rgpIntervalType->AddItem("Select &Range and Interval Size");
    rgpIntervalType->AddItem("C&ustom Intervals");
    rgpIntervalType->OnClick = [this](TObject *S) { rgpIntervalTypeClick(S); };
    chkLastIntervalOpen = MakeControl<TCheckBox>(this, tabAgeIntervals, 270, 16, 180, 17);
    chkLastIntervalOpen->SetCaption("Last Interval Open &Ended");
    chkResetIntervals = MakeControl<TCheckBox>(this, tabAgeIntervals, 270, 40, 180, 34);
    chkResetIntervals->SetCaption("R&eset intervals when loading\na new database");

    // This panel and pnlIntervalCustom start at the same position and are both hidden at first.
    // rgpIntervalTypeClick shows the one that fits the chosen type, or neither for the default
    // type.
    pnlIntervalRange = MakeControl<TPanel>(this, tabAgeIntervals, 8, 112, 250, 100);
    pnlIntervalRange->SetBevelOuter(bvNone);
    pnlIntervalRange->SetVisible(false);
    MakeLabel(this, pnlIntervalRange, 8, 10, "&From:", 80);
    edtIntervalStart = MakeControl<TEdit>(this, pnlIntervalRange, 100, 6, 70, 22);
    MakeLabel(this, pnlIntervalRange, 8, 40, "&To:", 80);
    edtIntervalEnd = MakeControl<TEdit>(this, pnlIntervalRange, 100, 36, 70, 22);
    MakeLabel(this, pnlIntervalRange, 8, 70, "Interval &Size:", 90);
    edtIntervalSize = MakeControl<TEdit>(this, pnlIntervalRange, 100, 66, 70, 22);
    // The key press filter runs before a character enters the box and limits the digits. The key
    // up handler runs afterwards and cuts the text to two decimals.
    for (TEdit *E : {edtIntervalStart, edtIntervalEnd, edtIntervalSize}) {
        E->OnKeyPress = [this](TObject *S, char &K) { IntervalEditKeyPress(S, K); };
        E->OnKeyUp = [this](TObject *S, uint16_t &K, TShiftState Sh) { RangeEditKeyUp(S, K, Sh); };
    }

    pnlIntervalCustom = MakeControl<TPanel>(this, tabAgeIntervals, 8, 112, 440, 196);
    pnlIntervalCustom->SetBevelOuter(bvNone);
    pnlIntervalCustom->SetVisible(false);
    sbxCustomIntervals = MakeControl<TScrollBox>(this, pnlIntervalCustom, 0, 0, 104, 196);
    btnClearScrollBox = MakeControl<TButton>(this, pnlIntervalCustom, 116, 0, 75, 25);
    btnClearScrollBox->SetCaption("C&lear");
    btnClearScrollBox->OnClick = [this](TObject *S) { btnClearScrollBoxClick(S); };
    // A hidden pattern for the row edits. AddCustomIntervalRow copies its three handlers to each
    // new row, so a handler changed here changes for rows made later.
    EditIntervalMold = MakeControl<TEdit>(this, pnlIntervalCustom, 116, 40, 30, 13);
    EditIntervalMold->SetVisible(false);
    EditIntervalMold->OnEnter = [this](TObject *S) { RowEditEnter(S); };
    EditIntervalMold->OnExit = [this](TObject *S) { RowEditExit(S); };
    EditIntervalMold->OnKeyPress = [this](TObject *S, char &K) { IntervalEditKeyPress(S, K); };
}

void TfrmOptions::BuildDirectoriesPage()
{
    tabDataDirectories = new TTabSheet(this);
    tabDataDirectories->SetCaption("Data Directories");
    tabDataDirectories->SetPageControl(pgcOptions);
    const char *Labels[] = {
        "&Protected databases:", "&User-defined databases:", "&Sensitivity Analysis databases:"};
    const char *Browse[] = {"&Browse...", "B&rowse...", "Bro&wse..."};
    // Addresses of the member pointers, so that the loop can fill the named fields by kind. The
    // five arrays are parallel and need the same order.
    TEdit **Edits[] = {&ebDbDirProtected, &ebDbDirUser, &ebDbDirSA};
    TButton **Browsers[] = {&btnBrowseDbDirProtected, &btnBrowseDbDirUser, &btnBrowseDbDirSA};
    TButton **Defaults[] = {&btnDirProtectedDefault, &btnDirUserDefault, &btnDirSADefault};
    // The lambdas capture Kind by value because the loop variable is gone by the time a button is
    // clicked. Groups are 64 pixels apart: kind 1 starts at 12 + 64 = 76.
    for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind) {
        const int32_t Top = 12 + Kind * 64;
        MakeLabel(this, tabDataDirectories, 12, Top, Labels[Kind], 250);
        *Edits[Kind] = MakeControl<TEdit>(this, tabDataDirectories, 12, Top + 18, 260, 22);
        *Browsers[Kind] = MakeControl<TButton>(this, tabDataDirectories, 280, Top + 17, 75, 25);
        (*Browsers[Kind])->SetCaption(Browse[Kind]);
        (*Browsers[Kind])->OnClick = [this, Kind](TObject *) { BrowseForDbDir(Kind); };
        *Defaults[Kind] = MakeControl<TButton>(this, tabDataDirectories, 362, Top + 17, 75, 25);
        (*Defaults[Kind])->SetCaption("Default");
        (*Defaults[Kind])->OnClick = [this, Kind](TObject *) { SetDefaultDir(Kind); };
    }
}

void TfrmOptions::BuildGeneralPage()
{
    tabGeneral = new TTabSheet(this);
    tabGeneral->SetCaption("General");
    tabGeneral->SetPageControl(pgcOptions);
    chkShowSplashScreen = MakeControl<TCheckBox>(this, tabGeneral, 12, 10, 300, 17);
    chkShowSplashScreen->SetCaption("Show s&plash screen on startup");
    gbxAutoload = MakeControl<TGroupBox>(this, tabGeneral, 12, 34, 430, 196);
    gbxAutoload->SetCaption("Autoload");
    chkReloadDatabase = MakeControl<TCheckBox>(this, gbxAutoload, 12, 22, 300, 17);
    chkReloadDatabase->SetCaption("Reload open &database upon startup");
    chkReloadDatabase->SetHint(
        "If checked, the current database will be loaded when Perlix is restarted");
    chkReloadSession = MakeControl<TCheckBox>(this, gbxAutoload, 12, 46, 300, 17);
    chkReloadSession->SetCaption("Reload open &session upon startup");
    chkReloadSession->SetHint(
        "If checked, the current session will be loaded when Perlix is restarted");
    // The indented controls below belong to this box: its handler enables and disables them
    // together.
    chkReloadSession->OnClick = [this](TObject *S) { chkReloadSessionClick(S); };
    MakeLabel(this, gbxAutoload, 30, 72, "Auto-save session &filename:", 250);
    edtAutoSaveFilename = MakeControl<TEdit>(this, gbxAutoload, 30, 90, 380, 22);
    chkOverwriteAutoSaveFile = MakeControl<TCheckBox>(this, gbxAutoload, 30, 122, 300, 17);
    chkOverwriteAutoSaveFile->SetCaption("&Overwrite any existing file");
    chkOverwriteAutoSaveFile->OnClick = [this](TObject *S) { chkOverwriteAutoSaveFileClick(S); };
    chkDeleteAutoSaveFile = MakeControl<TCheckBox>(this, gbxAutoload, 30, 146, 330, 17);
    chkDeleteAutoSaveFile->SetCaption("D&elete auto-save session file after loading");
    chkZeroAgePrompt = MakeControl<TCheckBox>(this, tabGeneral, 12, 240, 430, 17);
    chkZeroAgePrompt->SetCaption("Prompt when adding the output age group beginning at &zero");
    chkExportPrompt = MakeControl<TCheckBox>(this, tabGeneral, 12, 264, 430, 17);
    chkExportPrompt->SetCaption("&Prompt to export reports when changes to session are made");
}

// ---- Editing ----------------------------------------------------------------

int32_t TfrmOptions::Edit(OptionsSettings &Settings)
{
    FTarget = &Settings;
    FShown = Settings;
    const int32_t Result = ShowModal();
    FTarget = nullptr;
    return Result;
}

// Shows the dialog with the directories page alone. The other tabs are hidden for this one call
// and come back whatever the result.
int32_t TfrmOptions::EditDirectories(OptionsSettings &Settings)
{
    ShowAllPages(false);
    pgcOptions->SetActivePage(tabDataDirectories);
    const int32_t Result = Edit(Settings);
    ShowAllPages(true);
    // After OK the next opening starts on the calculations page. After Cancel the directories page
    // stays the active one.
    if (Result == mrOk)
        pgcOptions->SetActivePage(tabCalc);
    return Result;
}

// Writes to both copies, so that the answer holds even if the dialog is cancelled and the snapshot
// does not fall behind the caller's settings. FTarget is null outside Edit.
void TfrmOptions::SetShowWarningNow(WarningQuestion Kind, bool Value)
{
    FShown.SetShowWarning(Kind, Value);
    if (FTarget)
        FTarget->SetShowWarning(Kind, Value);
}

void TfrmOptions::ShowAllPages(bool Show)
{
    for (TTabSheet *Page : {tabCalc, tabAgeIntervals, tabGeneral})
        Page->SetTabVisible(Show);
}

void TfrmOptions::Fail(const KqException &Failure, const char *Method)
{
    // The exception arrives as const and AddCallpath changes it, so a copy takes the name of the
    // failing method before it is shown.
    KqException E(Failure);
    E.AddCallpath(Method, "TfrmOptions");
    if (frmException)
        frmException->ShowException(E);
    else
        Application->MessageBox(E.GetMessage(), "Error", MB_OK | MB_ICONERROR);
}

// ---- Showing and storing ------------------------------------------------------

void TfrmOptions::FormShow(TObject *)
{
    const OptionsSettings &S = FShown;
    // Ticking boxes from code can run their click handlers. While this is set they do not offer a
    // session file name, warn about overwriting or notify the main window.
    FCheckBoxesQuiet = true;
    // Cleared at each showing; btnOKClick sets it again from OptionsChanged.
    OptionsChangedFlag = false;
    chkShowSplashScreen->SetChecked(S.ShowSplashScreen);
    chkReloadSession->SetChecked(S.ReloadSession);
    // Reloading the session implies reloading its database, so the database box is then ticked and
    // greyed. With ReloadSession true and ReloadDatabase false it still shows a tick.
    chkReloadDatabase->SetEnabled(!S.ReloadSession);
    chkReloadDatabase->SetChecked(S.ReloadDatabase || S.ReloadSession);
    chkExportPrompt->SetChecked(S.ShowExportWarning);
    chkZeroAgePrompt->SetChecked(S.ShowZeroAgeWarning);
    edtAutoSaveFilename->SetEnabled(chkReloadSession->Checked());
    edtAutoSaveFilename->SetText(S.LoadSession);
    chkDeleteAutoSaveFile->SetEnabled(chkReloadSession->Checked());
    chkDeleteAutoSaveFile->SetChecked(S.DeleteAutoSaveFileOnLoad);
    chkOverwriteAutoSaveFile->SetEnabled(chkReloadSession->Checked());
    chkOverwriteAutoSaveFile->SetChecked(S.OverwriteExistingAutoSaveFile);
    chkAbsenceOC->SetChecked(S.AbsenceOfOtherCauses);
    chkCalcCI->SetEnabled(S.CIPossible);
    // When intervals are not possible the box shows no tick whatever CalculateCI holds, and both
    // number boxes below follow it and are greyed.
    chkCalcCI->SetChecked(S.CIPossible && S.CalculateCI);
    meCIValue->SetEnabled(chkCalcCI->Checked());
    meCIFlag->SetEnabled(chkCalcCI->Checked());
    // The settings hold a fraction and the page a percentage: 0.95 is shown as 95. StoreControls
    // multiplies by 0.01 on the way back.
    meCIValue->SetText(Formatted("%2.0f", S.CIValue * 100));
    meCIFlag->SetText(Formatted("%1.2f", S.CIFlag));
    ShowAgeIntervalsPage();
    for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind)
        DirEdit(Kind)->SetText(dbCatalog ? dbCatalog->GetDbDir(Kind) : AnsiString());
    FCheckBoxesQuiet = false;
    // Focus goes to the first control of the page that is showing, because a control on a hidden
    // page cannot take it.
    TTabSheet *Page = pgcOptions->ActivePage();
    if (Page == tabGeneral)
        chkShowSplashScreen->SetFocus();
    else if (Page == tabCalc)
        chkAbsenceOC->SetFocus();
    else if (Page == tabAgeIntervals)
        rgpIntervalType->SetFocus();
    else
        ebDbDirProtected->SetFocus();
}

void TfrmOptions::ShowAgeIntervalsPage()
{
    const OptionsSettings &S = FShown;
    // A database whose last interval is closed cannot give an open one, so the box is greyed and
    // cleared. LastIntervalOpenChecked relies on the greying.
    chkLastIntervalOpen->SetEnabled(S.DbOpenEnded);
    chkLastIntervalOpen->SetChecked(S.DbOpenEnded && S.LastIntervalOpen);
    chkResetIntervals->SetChecked(S.ResetIntervalsOnDbOpen);
    // The rows are rebuilt from OutputAges for the custom type alone; for the other types that
    // list is worked out from the type or range, not typed by the user.
    if (S.AgeIntervalType == kCustomIntervals) {
        ClearCustomIntervalRows();
        for (double Age : S.OutputAges)
            AddCustomIntervalRow(Age);
    }
    rgpIntervalType->SetItemIndex(S.AgeIntervalType);
    // Called directly so that the panels match the type even when the index did not change and no
    // click event follows. It comes after the rows are filled, since it would otherwise add a
    // blank one.
    rgpIntervalTypeClick(rgpIntervalType);
    edtIntervalStart->SetText(Formatted("%4.2f", S.RangeStart));
    edtIntervalEnd->SetText(Formatted("%4.2f", S.RangeEnd));
    edtIntervalSize->SetText(Formatted("%4.2f", S.RangeInterval));
    edtIntervalSize->SetEnabled(!S.OnlyFiveYearIntervals);
}

// The order matters: check, compare with the snapshot, ask about the reports, change directories,
// and store last. Each return before the end leaves the dialog open with the user's input in
// place.
void TfrmOptions::btnOKClick(TObject *)
{
    try {
        if (!VerifyAll())
            return;
        // Has to come before the settings are stored, because FShown is then overwritten and the
        // comparison would find no difference.
        OptionsChangedFlag = OptionsChanged();
        if (OptionsChangedFlag && frmMain && frmMain->HaveResults() && chkExportPrompt->Checked()) {
            // The box is ticked on the page: the question is asked.
            SetShowWarningNow(kAskBeforeDiscardingReports, true);
            if (!frmMain->WarnUserAboutClearingReports(
                    "Options changed will cause the current reports to be lost."))
                return;
        }
        for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind) {
            if (!DirectoryChanged(Kind))
                continue;
            // A failure here keeps the dialog open and stores no options, but directories of kinds
            // already handled in this loop stay changed. On the next OK those compare as unchanged
            // and are skipped.
            try {
                dbCatalog->SetDbDir(Kind, GetDbDir(Kind));
                // Changing the directory of a kind that is not in use leaves the loaded database
                // alone.
                if (dbCatalog->GetCurrentDbType() == Kind && frmMain)
                    frmMain->LoadDefaultDatabase();
            } catch (const KqException &E) {
                Application->MessageBox(E.GetMessage(), "Error", MB_OK | MB_ICONERROR);
                return;
            }
        }
        // The pages go onto the settings as they are now: a database
        // loaded from a changed directory has fitted them to itself.
        OptionsSettings Edited = FTarget ? *FTarget : FShown;
        // Works on a local copy, so an exception while reading the pages leaves both FShown and
        // the caller's settings as they were.
        StoreControls(Edited);
        // The snapshot is copied before Edited is moved into the target, since a moved-from object
        // can no longer be relied on. FShown also supplies the flag ratio just below.
        FShown = Edited;
        if (FTarget)
            *FTarget = std::move(Edited);
        // The reports flag by the new ratio at once, results or not.
        if (frmMain)
            frmMain->SetReportCIFlag(FShown.CIFlag);
        // Set last, so the dialog closes with OK once nothing more can fail.
        SetModalResult(mrOk);
    } catch (const KqException &E) {
        Fail(E, "btnOKClick()");
    }
}

// Reads every page into S without checking the input; VerifyAll has to have passed. The age fields
// come before the output ages are built, because those are derived from them.
void TfrmOptions::StoreControls(OptionsSettings &S)
{
    S.ShowSplashScreen = chkShowSplashScreen->Checked();
    S.SetReloadSession(chkReloadSession->Checked());
    // The file name is dropped when session reload is off. With the name empty, ticking the box
    // later makes chkReloadSessionClick offer the default name again.
    S.SetLoadSession(chkReloadSession->Checked() ? edtAutoSaveFilename->Text() : AnsiString());
    S.SetReloadDatabase(chkReloadDatabase->Checked());
    S.SetShowWarning(kAskBeforeDiscardingReports, chkExportPrompt->Checked());
    S.SetShowWarning(kAskBeforeZeroAge, chkZeroAgePrompt->Checked());
    S.DeleteAutoSaveFileOnLoad = chkDeleteAutoSaveFile->Checked();
    S.OverwriteExistingAutoSaveFile = chkOverwriteAutoSaveFile->Checked();
    S.AbsenceOfOtherCauses = chkAbsenceOC->Checked();
    // A database of rates greys the box out; the choice it showed before
    // stays for the next database of counts.
    if (S.CIPossible)
        S.CalculateCI = chkCalcCI->Checked();
    // "95" becomes 0.95 here.
    S.SetCIValue(LeadingNumber(meCIValue->Text()) * 0.01);
    S.SetCIFlag(LeadingNumber(meCIFlag->Text()));
    // A radio group with nothing selected reports -1, which is stored as 0, the first item.
    S.SetAgeIntervalType(static_cast<int16_t>(std::max(rgpIntervalType->ItemIndex(), 0)));
    // The range is kept even when another type is chosen, so it is still there if the user goes
    // back to it.
    S.RangeStart = LeadingNumber(edtIntervalStart->Text());
    S.RangeEnd = LeadingNumber(edtIntervalEnd->Text());
    S.RangeInterval = LeadingNumber(edtIntervalSize->Text());
    S.SetLastIntervalOpen(LastIntervalOpenChecked());
    // Custom ages come from the rows. For the other types BuildOutputAges gets no ages and works
    // from the type, range and open end set above.
    if (S.AgeIntervalType == kCustomIntervals) {
        const std::vector<double> Ages = RowAges();
        S.SetCustomIntervals(&Ages, true);
    } else {
        S.BuildOutputAges(true);
    }
    S.ResetIntervalsOnDbOpen = chkResetIntervals->Checked();
}

// Tells whether calculated results would no longer match the options. The flag ratio, prompts and
// autoload settings are left out: the ratio is passed straight to the reports, and the others do
// not enter a calculation.
bool TfrmOptions::OptionsChanged()
{
    const OptionsSettings &S = FShown;
    if (chkAbsenceOC->Checked() != S.AbsenceOfOtherCauses)
        return true;
    // With intervals impossible the box is cleared for display, so comparing it would report a
    // change the user did not make.
    if (S.CIPossible && chkCalcCI->Checked() != S.CalculateCI)
        return true;
    // 95 * 0.01 need not equal the stored 0.95 to the last bit, hence the tolerance. At 0.0001 it
    // is far below 0.01, the smallest step the two-digit box can express.
    const double Level = UsableConfidenceLevel(LeadingNumber(meCIValue->Text()) * 0.01);
    if (std::fabs(Level - S.CIValue) > 0.0001)
        return true;
    if (IntervalsChanged())
        return true;
    // An open end counts only if the database has one, so the page is reduced to that before it is
    // compared.
    return (LastIntervalOpenChecked() && S.DbOpenEnded) != S.LastIntervalOpen;
}

// ---- Checks ---------------------------------------------------------------------

bool TfrmOptions::VerifyAll()
{
    // Every check runs and shows its own message, even after a failure.
    bool Good = VerifyDirectories();
    // The call stands left of && on purpose: with Good first, a failed check would cut the later
    // ones short.
    Good = VerifyCIValue() && Good;
    Good = VerifyCIFlag() && Good;
    Good = VerifyIntervals() && Good;
    Good = VerifyAutoLoad() && Good;
    return Good;
}

// Works in two passes. Blank names are refused first, so the catalog is not asked to test a
// directory until every kind has a name.
bool TfrmOptions::VerifyDirectories()
{
    for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind) {
        if (GetDbDir(Kind).empty()) {
            Application->MessageBox(BlankDirMessages[Kind], "Invalid Directory",
                                    MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    bool Good = true;
    for (int16_t Kind = kDbProtected; Kind < kDbKindCount; ++Kind) {
        try {
            // The test stands left of &&, so the remaining kinds are tested after one returns
            // false. An exception ends the loop at once.
            Good = dbCatalog->TestDbDir(Kind, GetDbDir(Kind)) && Good;
        } catch (const KqException &E) {
            Application->MessageBox(E.GetMessage(), "Invalid Directory", MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    return Good;
}

bool TfrmOptions::VerifyCIValue()
{
    // A greyed box passes: the level is not in use and the user could not correct it.
    if (!meCIValue->Enabled())
        return true;
    // The value is cut to a whole number first, so "0" is refused and "5" passes.
    if (static_cast<int32_t>(LeadingNumber(meCIValue->Text())) > 0)
        return true;
    Application->MessageBox("The Confidence Interval must be greater than 0.", "Invalid Input",
                            MB_OK | MB_ICONWARNING);
    return false;
}

bool TfrmOptions::VerifyCIFlag()
{
    const double Flag = LeadingNumber(meCIFlag->Text());
    // A ratio of 0 or less is refused even when the box is greyed, while the upper limit applies
    // to an enabled box. So 1.50 passes when greyed and fails when enabled, and 0.00 fails in both
    // cases.
    if (Flag > 0 && (!meCIFlag->Enabled() || Flag <= 1))
        return true;
    Application->MessageBox(
        "The Confidence Interval Flag must be less than or equal to 1 and greater than 0.",
        "Invalid Input", MB_OK | MB_ICONWARNING);
    return false;
}

// Checks that the folder for the session file exists, not the file itself, which may still have to
// be written.
bool TfrmOptions::VerifyAutoLoad()
{
    if (!chkReloadSession->Checked())
        return true;
    const AnsiString Name = edtAutoSaveFilename->Text();
    AnsiString Message;
    if (Name.empty()) {
        Message = "Auto-load session filename cannot be blank.";
    } else {
        try {
            KqFileName File(Name.c_str());
            // A bare file name has neither drive nor directory, so the current directory is tested
            // for it.
            AnsiString Dir = AnsiString(File.GetDrive()) + File.GetDirectory();
            if (Dir.empty())
                Dir = ".";
            if (!os::DirectoryExists(Dir))
                Message = "The directory specified for the auto-load session filename does not "
                          "exist.";
        } catch (const KqException &E) {
            Message = AnsiString("Invalid auto-load session filename:  ") + E.GetMessage();
        }
    }
    if (Message.empty())
        return true;
    Application->MessageBox(Message, "Invalid Setting", MB_OK | MB_ICONWARNING);
    return false;
}

// More than a test: it deletes blank custom rows, may put one back, moves the focus and can ask
// the user to confirm. It runs on OK and when the user leaves the age page, and false keeps the
// user there.
bool TfrmOptions::VerifyIntervals()
{
    const int32_t Type = rgpIntervalType->ItemIndex();
    // The default type needs no input, and this also covers -1, no selection.
    if (Type <= kDefaultIntervals)
        return true;
    AnsiString Message;
    bool Result = true;
    // Both branches fill these for the shared checks below: lowest and highest age, number of
    // intervals, and whether an interval from age zero has to be added because the first age is
    // not zero.
    double First = 0, Last = 0, Count = 0;
    bool Zero = false;
    if (Type == kRangeIntervals) {
        TEdit *Edits[] = {edtIntervalStart, edtIntervalEnd, edtIntervalSize};
        for (TEdit *E : Edits) {
            if (E->Text().empty()) {
                E->SetFocus();
                Application->MessageBox("Some of the input fields were left blank.",
                                        "Invalid Parameters", MB_OK | MB_ICONWARNING);
                return false;
            }
        }
        const double Start = LeadingNumber(edtIntervalStart->Text());
        const double End = LeadingNumber(edtIntervalEnd->Text());
        const double Size = LeadingNumber(edtIntervalSize->Text());
        // A size of 0 cannot divide the range, and no list holds more than
        // MaxOutputAges ages.
        if (!(Size > 0)) {
            Application->MessageBox("The interval size must be greater than 0.",
                                    "Invalid Parameters", MB_OK | MB_ICONWARNING);
            return false;
        }
        // The number of whole steps in the range. From 0 to 85 in steps of 5 gives 17; from 10 to
        // 62 gives 10, with 2 years left over.
        const double Steps = std::trunc((End - Start) / Size);
        // Tested before any ages are built, so a tiny size such as 0.01 over a long range is
        // refused here. Four places are held back from the limit, and Count adds at most three to
        // the steps.
        if (Steps > OptionsSettings::MaxOutputAges - 4) {
            Application->MessageBox(
                "The interval size " + edtIntervalSize->Text() + " gives more than " +
                    std::to_string(OptionsSettings::MaxOutputAges) + " output ages.",
                "Invalid Parameters", MB_OK | MB_ICONWARNING);
            return false;
        }
        Zero = Start != 0;
        First = Start;
        Last = End;
        // Whole steps, plus one for a remainder, one for an open end and one for the added zero
        // interval. From 10 to 62 by 5 with an open end gives 10 + 1 + 1 + 1 = 13.
        Count = Steps + (End - Start > Steps * Size ? 1 : 0) + (LastIntervalOpenChecked() ? 1 : 0) +
                (Zero ? 1 : 0);
        // A range shorter than one step is allowed if the user agrees: 10 to 12 by 5 has no whole
        // step and a single partial interval.
        if (End - Start < Size) {
            const int32_t Answer = Application->MessageBox(
                "The interval size " + edtIntervalSize->Text() + " is greater than the range [" +
                    edtIntervalStart->Text() + ", " + edtIntervalEnd->Text() + "]." + "\r\n" +
                    "Continue?",
                "Warning", MB_YESNO | MB_ICONWARNING);
            if (Answer == IDNO)
                return false;
        }
    } else {
        // Goes from the last row to the first, because deleting a row shifts the indexes of those
        // after it.
        for (int32_t I = CustomRowCount(); I-- > 0;)
            if (CustomRowEdit(I)->Text().empty())
                DeleteCustomIntervalRow(I);
        if (FRows.empty()) {
            Message = "The number of intervals must be non-zero.";
            // Puts a blank row back, so the page still has a box to type in after the message.
            AddCustomIntervalRow(-1);
            Result = false;
        } else {
            Count = CustomRowCount() + (LastIntervalOpenChecked() ? 1 : 0);
            Zero = static_cast<int64_t>(LeadingNumber(CustomRowEdit(0)->Text())) != 0;
            // Starts below zero so that a first age of 0 passes the test for increasing ages.
            double Previous = -1;
            for (int32_t I = 0; I < CustomRowCount() && Result; ++I) {
                const double Age = LeadingNumber(CustomRowEdit(I)->Text());
                // Equal ages are refused as well: with 0, 5, 5 the third row stops the loop.
                if (!(Age > Previous)) {
                    Message = "Intervals must be increasing.";
                    Result = false;
                    break;
                }
                if (I == 0)
                    First = Age;
                // The marker for an open end is not a real age and must not reach the test against
                // the last age of the database.
                if (Age != OptionsSettings::OpenEnd)
                    Last = Age;
                Previous = Age;
            }
            Count += Zero ? 1 : 0;
        }
    }
    if (Result) {
        // The limits come from the snapshot, so they are those of the database the dialog was
        // opened with.
        if (Last > FShown.DbLastAge || First < FShown.DbFirstAge) {
            Message = "One or more of the output age intervals is out of bounds [" +
                      AgeText(FShown.DbFirstAge) + ", " + AgeText(FShown.DbLastAge) + "]";
            // A single custom row of 20 with a closed end counts 1, plus 1 for the added zero
            // interval, and passes the minimum of two. A single row of 0 counts 1 and fails.
            Result = false;
        } else if (Count < 2) {
            Message = "You must define at least two output age intervals.";
            Result = false;
        }
    }
    if (!Result) {
        Application->MessageBox(Message, "Invalid Parameters", MB_OK | MB_ICONWARNING);
        return false;
    }
    // Asked only if the intervals differ from those shown at opening, so leaving an untouched page
    // raises no question.
    if (IntervalsChanged() && Zero) {
        // Ask is given the kind of question, not the state of the box on the general page, so that
        // state is written to the settings first.
        SetShowWarningNow(kAskBeforeZeroAge, chkZeroAgePrompt->Checked());
        if (TdlgQuestionWithDoNotAskAgain::Ask(ZeroAgeQuestion, "Warning", mrYes,
                                               kAskBeforeZeroAge) != mrYes)
            return false;
    }
    return true;
}

// Compares the type first and then the values belonging to that type alone. A range edited before
// switching to another type makes no difference beyond the switch itself.
bool TfrmOptions::IntervalsChanged()
{
    const OptionsSettings &S = FShown;
    const int32_t Item = rgpIntervalType->ItemIndex();
    if (S.AgeIntervalType != Item)
        return true;
    if (Item == kRangeIntervals)
        return LeadingNumber(edtIntervalStart->Text()) != S.RangeStart ||
               LeadingNumber(edtIntervalEnd->Text()) != S.RangeEnd ||
               LeadingNumber(edtIntervalSize->Text()) != S.RangeInterval;
    // RowAges appends the open end, so for custom intervals toggling that box counts as a change
    // too.
    if (Item == kCustomIntervals)
        return RowAges() != S.OutputAges;
    return false;
}

// ---- Page behaviour ---------------------------------------------------------------

void TfrmOptions::pgcOptionsChanging(TObject *, bool &AllowChange)
{
    // While the change is pending the active page is still the one being left, and that page is
    // checked. A false AllowChange keeps the user on it.
    TTabSheet *Page = pgcOptions->ActivePage();
    if (Page == tabAgeIntervals)
        AllowChange = VerifyIntervals();
    else if (Page == tabCalc)
        AllowChange = VerifyCIValue() && VerifyCIFlag();
    else if (Page == tabDataDirectories)
        AllowChange = VerifyDirectories();
    else if (Page == tabGeneral)
        AllowChange = VerifyAutoLoad();
}

// A greyed box counts as not ticked, whatever mark it carries. Code that needs the open end should
// ask here instead of reading the box.
bool TfrmOptions::LastIntervalOpenChecked() const
{
    return chkLastIntervalOpen->Enabled() && chkLastIntervalOpen->Checked();
}

void TfrmOptions::chkReloadSessionClick(TObject *)
{
    // Ticking also ticks and greys the database box. Unticking enables that box again but leaves
    // its tick for the user to decide.
    const bool On = chkReloadSession->Checked();
    if (On)
        chkReloadDatabase->SetChecked(true);
    chkReloadDatabase->SetEnabled(!On);
    chkOverwriteAutoSaveFile->SetEnabled(On);
    chkDeleteAutoSaveFile->SetEnabled(On);
    edtAutoSaveFilename->SetEnabled(On);
    // A name is offered when the user ticks the box and none is stored. FormShow is excluded by
    // the quiet flag, so merely opening the dialog fills in nothing.
    if (On && FShown.LoadSession.empty() && !FCheckBoxesQuiet) {
        // The name offered is kept even if the dialog is cancelled, so
        // that the next opening offers it again.
        FShown.LoadSession = FShown.DefaultAutoSaveFile();
        if (FTarget)
            FTarget->LoadSession = FShown.LoadSession;
        edtAutoSaveFilename->SetText(FShown.LoadSession);
    }
}

void TfrmOptions::chkOverwriteAutoSaveFileClick(TObject *)
{
    // Warns when the user clears the box. Ticking it, or clearing it from code, stays silent.
    if (FCheckBoxesQuiet || chkOverwriteAutoSaveFile->Checked())
        return;
    Application->MessageBox("Warning: if the auto-save session file \"" +
                                edtAutoSaveFilename->Text() + "\"\r\n" +
                                "exists when Perlix closes, the open session will NOT be saved.",
                            "Warning", MB_OK | MB_ICONWARNING);
}

void TfrmOptions::chkCalcCIClick(TObject *)
{
    const bool On = chkCalcCI->Checked();
    meCIValue->SetEnabled(On);
    meCIFlag->SetEnabled(On);
    // A tick by the user turns on the display in the main window at once, without waiting for OK.
    // Clearing the box sends nothing.
    if (On && !FCheckBoxesQuiet && frmMain)
        frmMain->SetShowConfidenceIntervalChecked(true);
}

// Changes the controls alone; the settings take the values when OK stores the pages, so Cancel
// still drops them.
void TfrmOptions::btnDefaultClick(TObject *)
{
    // Without this, clearing the overwrite box below could bring up its warning.
    FCheckBoxesQuiet = true;
    chkAbsenceOC->SetChecked(false);
    chkCalcCI->SetEnabled(FShown.CIPossible);
    chkCalcCI->SetChecked(FShown.CIPossible);
    meCIValue->SetEnabled(chkCalcCI->Checked());
    meCIFlag->SetEnabled(chkCalcCI->Checked());
    meCIValue->SetText(Formatted("%2.0f", 95));
    meCIFlag->SetText(Formatted("%1.2f", 1.0));
    chkShowSplashScreen->SetChecked(true);
    chkReloadSession->SetChecked(false);
    chkReloadDatabase->SetEnabled(true);
    chkReloadDatabase->SetChecked(false);
    chkExportPrompt->SetChecked(true);
    chkZeroAgePrompt->SetChecked(true);
    edtAutoSaveFilename->SetEnabled(false);
    chkDeleteAutoSaveFile->SetEnabled(false);
    chkDeleteAutoSaveFile->SetChecked(true);
    chkOverwriteAutoSaveFile->SetEnabled(false);
    chkOverwriteAutoSaveFile->SetChecked(false);
    chkLastIntervalOpen->SetEnabled(true);
    chkLastIntervalOpen->SetChecked(FShown.DbOpenEnded);
    chkResetIntervals->SetChecked(FShown.ResetIntervalsOnDbOpen);
    rgpIntervalType->SetItemIndex(FShown.AgeIntervalType);
    edtIntervalStart->SetText(Formatted("%4.2f", 0));
    double LastAge = 0;
    // An open last interval has no usable end, so the range stops at its start: a database ending
    // in 85+ gives 85, and one ending in a closed 80 to 85 gives 85 as well. Without a database
    // the range end is 0.
    if (dbCatalog && dbCatalog->HasCurrentDatabase())
        LastAge = dbCatalog->CurrentIsOpenEnded() ? dbCatalog->CurrentLastAgeStart()
                                                  : dbCatalog->CurrentLastAgeEnd();
    edtIntervalEnd->SetText(Formatted("%4.2f", LastAge));
    edtIntervalSize->SetText(Formatted("%4.2f", 5));
    edtIntervalSize->SetEnabled(!FShown.OnlyFiveYearIntervals);
    FCheckBoxesQuiet = false;
}

void TfrmOptions::btnHelpClick(TObject *)
{
    TTabSheet *Page = pgcOptions->ActivePage();
    const char *Topic = Page == tabGeneral        ? "General_Options"
                        : Page == tabCalc         ? "Calculation_Options"
                        : Page == tabAgeIntervals ? "Age_Interval_Options"
                                                  : "Data_Directory_Options";
    ShowHelpTopic(this, Topic);
}

// Sees keys before the form does. Setting Key to 0 marks a key as used; anything not handled here
// goes on to TForm, where Enter and Escape get their usual dialog meaning.
void TfrmOptions::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_F1) {
        btnHelpClick(this);
        Key = 0;
        return;
    }
    const int32_t Row = FocusedRow();
    // The row keys work without Shift, Ctrl or Alt and while a row edit has the focus. FocusedRow
    // gives -1 otherwise.
    if (Row >= 0 && pnlIntervalCustom->Visible() && Shift == TShiftState()) {
        if (Key == VK_RETURN) {
            // The new blank row goes to the end, while the focus moves one row down. With three
            // filled rows, Enter in the first adds a fourth and focuses the second. On a blank
            // last row nothing is added and the focus stays.
            AddCustomIntervalRow(-1);
            if (Row + 1 < CustomRowCount())
                CustomRowEdit(Row + 1)->SetFocus();
            Key = 0;
            return;
        }
        // The arrow is swallowed on the first row too, so it does not move the focus out of the
        // list. The down arrow does the same on the last row.
        if (Key == VK_UP) {
            if (Row > 0)
                CustomRowEdit(Row - 1)->SetFocus();
            Key = 0;
            return;
        }
        if (Key == VK_DOWN) {
            if (Row + 1 < CustomRowCount())
                CustomRowEdit(Row + 1)->SetFocus();
            Key = 0;
            return;
        }
    }
    TForm::HandleDialogKey(Key, Shift);
}

void TfrmOptions::rgpIntervalTypeClick(TObject *)
{
    const int32_t Item = rgpIntervalType->ItemIndex();
    pnlIntervalRange->SetVisible(Item == kRangeIntervals);
    pnlIntervalCustom->SetVisible(Item == kCustomIntervals);
    if (Item == kCustomIntervals) {
        // The list must hold at least one row before CustomRowEdit(0) is asked for below.
        if (FRows.empty())
            AddCustomIntervalRow(-1);
        // FormShow reaches this before the page is necessarily on screen, and a control that
        // cannot be seen must not be given the focus.
        if (Visible() && pgcOptions->ActivePage() == tabAgeIntervals)
            CustomRowEdit(0)->SetFocus();
    }
}

void TfrmOptions::btnClearScrollBoxClick(TObject *Sender)
{
    ClearCustomIntervalRows();
    // Reuses the type handler to put a blank row back and focus it, so the list does not stay
    // empty.
    rgpIntervalTypeClick(Sender);
}

void TfrmOptions::IntervalEditKeyPress(TObject *Sender, char &Key)
{
    // The cast is unchecked, so this handler may be attached to TEdit controls alone.
    auto *Edit = static_cast<TEdit *>(Sender);
    // Ctrl+A, Ctrl+C and Ctrl+X select, copy and cut what is there: the box
    // does them itself, and they type nothing.
    if (Key == '\x01' || Key == '\x03' || Key == '\x18')
        return;
    // Setting Key to 0 discards the character. Ctrl+V arrives as a control character outside this
    // set, so pasting by keyboard is refused.
    const bool Allowed = (Key >= '0' && Key <= '9') || Key == '.' || Key == '\b';
    const bool RangeEdit =
        Edit == edtIntervalStart || Edit == edtIntervalEnd || Edit == edtIntervalSize;
    AnsiString Text = Edit->Text();
    const size_t Point = Text.find('.');
    if (Point != AnsiString::npos)
        Text.erase(Point, 1);
    // The box holds at most six digits, and the point is not counted. "123.45" has five and takes
    // another; "1234.56" has six and is full. In a range edit with text selected a key is let
    // through regardless, because it replaces the selection.
    const bool CanTakeDigit = Text.size() < 6;
    if (!(Allowed && (Key == '\b' || (RangeEdit && Edit->SelLength() > 0) || CanTakeDigit)))
        Key = 0;
}

void TfrmOptions::RangeEditKeyUp(TObject *Sender, uint16_t &, TShiftState)
{
    auto *Edit = static_cast<TEdit *>(Sender);
    const AnsiString Text = Edit->Text();
    const size_t Point = Text.find('.');
    // Cuts instead of rounding: in "12.345" the point is at 2 and three digits follow, so the
    // first five characters, "12.34", remain. Text within the limit is not set again.
    if (Point != AnsiString::npos && Text.size() - Point - 1 > 2)
        Edit->SetText(Text.substr(0, Point + 3));
}

void TfrmOptions::RowEditEnter(TObject *Sender)
{
    auto *Edit = static_cast<TEdit *>(Sender);
    Edit->SetColor(clWhite);
    Edit->SelectAll();
    // The event brings the edit, while scrolling needs the panel of its row. This keeps a row in
    // view when the arrow keys move the focus beyond the visible part.
    for (const Row &R : FRows)
        if (R.Edit == Edit)
            sbxCustomIntervals->ScrollInView(R.Panel);
}

void TfrmOptions::RowEditExit(TObject *Sender)
{
    auto *Edit = static_cast<TEdit *>(Sender);
    Edit->SetColor(clActiveBorder);
    Edit->SetFontColor(clWindowText);
}

// ---- Custom rows ---------------------------------------------------------------------

void TfrmOptions::AddCustomIntervalRow(double Age)
{
    // The open end has no row; the check box stands for it, and RowAges adds it back when the list
    // is read.
    if (Age == OptionsSettings::OpenEnd)
        return;
    // A blank last row is filled instead of adding another, so repeated calls do not pile up blank
    // rows. An Age of -1 asks for a blank row, and then there is nothing to do.
    if (!FRows.empty() && FRows.back().Edit->Text().empty()) {
        if (Age != -1)
            FRows.back().Edit->SetText(ShortAge(Age));
        return;
    }
    // Placed relative to the last panel, not from the row count, so a new row follows wherever the
    // last one now is.
    const int32_t Top = FRows.empty() ? RowTop : FRows.back().Panel->Top() + RowStep;
    auto *Panel = MakeControl<TPanel>(sbxCustomIntervals, sbxCustomIntervals, RowLeft, Top, 75, 22);
    Panel->SetBevelOuter(bvLowered);
    // The label and the edit are owned by the row's panel, so deleting the panel frees them as
    // well.
    MakeLabel(Panel, Panel, 8, 4, "Age:", 21)->SetHeight(13);
    auto *Edit = MakeControl<TEdit>(Panel, Panel, 40, 4, 30, 13);
    Edit->SetBorder(false);
    Edit->SetParentColor(false);
    Edit->SetColor(clActiveBorder);
    Edit->OnEnter = EditIntervalMold->OnEnter;
    Edit->OnExit = EditIntervalMold->OnExit;
    Edit->OnKeyPress = EditIntervalMold->OnKeyPress;
    if (Age != -1)
        Edit->SetText(ShortAge(Age));
    // The order in FRows is the order on screen and the order in which VerifyIntervals expects the
    // ages to increase.
    FRows.push_back(Row{Panel, Edit});
    sbxCustomIntervals->UpdateRange();
}

void TfrmOptions::DeleteCustomIntervalRow(int32_t Index)
{
    if (Index < 0 || Index >= CustomRowCount())
        return;
    for (size_t I = static_cast<size_t>(Index); I < FRows.size(); ++I)
        if (FRows[I].Panel->Top() < RowsVisibleBelow)
            FRows[I].Panel->SetTop(FRows[I].Panel->Top() - RowStep);
    // Deleting the panel also destroys the edit that the entry points to, so the entry has to be
    // erased right after, before anything walks FRows again.
    delete FRows[static_cast<size_t>(Index)].Panel;
    FRows.erase(FRows.begin() + Index);
    sbxCustomIntervals->UpdateRange();
}

void TfrmOptions::ClearCustomIntervalRows()
{
    // Removes from the end, so no remaining rows have to be moved up.
    while (!FRows.empty())
        DeleteCustomIntervalRow(CustomRowCount() - 1);
}

TPanel *TfrmOptions::CustomRow(int32_t Index) const
{
    // at() throws std::out_of_range for a bad index. A negative one turns into a huge unsigned
    // value and is caught the same way.
    return FRows.at(static_cast<size_t>(Index)).Panel;
}

TEdit *TfrmOptions::CustomRowEdit(int32_t Index) const
{
    return FRows.at(static_cast<size_t>(Index)).Edit;
}

int32_t TfrmOptions::FocusedRow() const
{
    for (size_t I = 0; I < FRows.size(); ++I)
        if (FRows[I].Edit->Focused())
            return static_cast<int32_t>(I);
    return -1;
}

// Gives the ages in row order, neither sorted nor checked. Rows 0 and 50 with the open box ticked
// give 0, 50 and the open end marker, the form in which SetCustomIntervals receives them and
// IntervalsChanged compares them.
std::vector<double> TfrmOptions::RowAges() const
{
    std::vector<double> Ages;
    for (const Row &R : FRows)
        Ages.push_back(LeadingNumber(R.Edit->Text()));
    if (LastIntervalOpenChecked())
        Ages.push_back(OptionsSettings::OpenEnd);
    return Ages;
}

// ---- Directories ----------------------------------------------------------------------

TEdit *TfrmOptions::DirEdit(int16_t Kind) const
{
    return Kind == kDbProtected     ? ebDbDirProtected
           : Kind == kDbUserDefined ? ebDbDirUser
                                    : ebDbDirSA;
}

AnsiString TfrmOptions::GetDbDir(int16_t Kind) const { return DirEdit(Kind)->Text(); }

bool TfrmOptions::DirectoryChanged(int16_t Kind) const
{
    // A plain text comparison: "/data" and "/data/" count as different. Without a catalog the text
    // is compared with an empty name, matching what FormShow displayed.
    return GetDbDir(Kind) != (dbCatalog ? dbCatalog->GetDbDir(Kind) : AnsiString());
}

// Fills the text box alone; the catalog takes the directory when OK is accepted. Without a catalog
// there is no default to show and the text stays.
void TfrmOptions::SetDefaultDir(int16_t Kind)
{
    if (dbCatalog)
        DirEdit(Kind)->SetText(dbCatalog->GetDefaultDbDir(Kind));
}

void TfrmOptions::BrowseForDbDir(int16_t Kind)
{
    AnsiString Dir = SelectDirectory(AnsiString("Select the directory to use for ") +
                                         KindNames[Kind] + " databases",
                                     GetDbDir(Kind), this);
    // An empty result means no directory was chosen, so the current text is kept. It also
    // guarantees a last character for the test that follows.
    if (Dir.empty())
        return;
    // Directories are written with a closing slash: "/data/db" becomes "/data/db/". This also
    // keeps a missing slash from counting as a change in DirectoryChanged.
    if (Dir.back() != '/')
        Dir += '/';
    DirEdit(Kind)->SetText(Dir);
}
