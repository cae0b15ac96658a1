/*
 * Shows the calculated reports in a single grid that moves between the tab pages. The selected tab
 * and sub-tab give a slot; UpdateReport has the report manager rebuild that slot's report and fill
 * the grid, then fits the columns, the notes and the scroll position. Tab changes, clicks in the
 * completed list and the confidence limit switch first set the manager's state and then end in
 * UpdateReport. The host supplies the database, the result matrices and the completed list, and
 * its report manager can be null. The cross-cohort summary is sorted afterwards, in the grid's own
 * cells.
 */
#include "app/ReportArea.h"

#include "platform/vcl/FormBuilding.h"
#include "dbui/GridColumnWidths.h"
#include "app/WindowUtils.h"
#include "database/TLMDatabase.h"
#include "engine/TResultMatrix.h"
#include "grid/control/TtsGrid.h"
#include "kq/core/KqException.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TTabControl.h"
#include "reports/CrossCohortReport.h"
#include "reports/ReportMgr.h"
#include "grid/parts/TtsCol.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// KqWithCallpath is given this as the class name, so the call path of an error names the main
// window's class although the code that failed is in ReportArea.
constexpr const char *kClassName = "TfrmMain";
// The designed sizes, before the screen scale.
constexpr int32_t kReportTabWidth = 130;
constexpr int32_t kReportTabHeight = 20;
constexpr int32_t kSubTabWidth = 90;
constexpr int32_t kSubTabHeight = 20;
// The notes are this high by design. ArrangeControls goes below it in a small window, and
// NotesHeight above it when the age-conditional example needs more.
constexpr int32_t kNotesHeight = 112;
constexpr int32_t kCrossCohortOptionsWidth = 190;
// The least width of the example's panel; SetUpAgeConditionalExample widens it when the columns
// need more.
constexpr int32_t kAgeCondNotesWidth = 330;
// What the notes memo leaves of the window's width beside the box shown.
constexpr int32_t kNotesRightMargin = 4;
// CompareCrossCohortRows recognises a cell without an estimate by equality with this text, so it
// has to match the cell's wording exactly.
constexpr const char *kNoValidData = "No Valid Data";

// Owner frees the control; Parent gives it its place on the screen. The caller keeps a plain
// pointer and must not delete it.
TTabControl *MakeSubTabs(TComponent *Owner, TWinControl *Parent, const char *Name,
                         std::initializer_list<const char *> Captions)
{
    auto *T = new TTabControl(Owner);
    T->SetName(Name);
    T->SetParent(Parent);
    T->SetTabWidth(kSubTabWidth);
    T->SetTabHeight(kSubTabHeight);
    for (const char *C : Captions)
        T->Tabs()->Add(C);
    return T;
}

TLabel *MakeLabel(TComponent *Owner, TWinControl *Parent, const char *Name, const char *Caption,
                  int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    auto *L = MakeControl<TLabel>(Owner, Parent, Left, Top, Width, Height);
    L->SetName(Name);
    L->SetCaption(Caption);
    return L;
}

std::string CellText(TtsGrid *Grid, int32_t Col, int32_t Row)
{
    return VarToStr(Grid->GetCellValue(Col, Row));
}

// Cell Column (from 1) of a row whose cells are joined by "\r\n".
std::string RowCell(const std::string &Row, int32_t Column)
{
    size_t Start = 0;
    // Each pass skips one cell. For "A\r\nB\r\nC" and column 2 it runs once and leaves Start at 3,
    // so the text up to the break at 4 is returned, "B".
    for (int32_t C = 1; C < Column; ++C) {
        size_t At = Row.find("\r\n", Start);
        // A row with fewer cells than asked for gives an empty text, not its last cell.
        if (At == std::string::npos)
            return std::string();
        Start = At + 2;
    }
    size_t End = Row.find("\r\n", Start);
    return Row.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
}

// The leading decimal number of an estimate's text, once the flag mark,
// the percent sign and the thousands separators are gone.
double EstimateValue(const std::string &Text)
{
    std::string Plain;
    for (char C : Text)
        if (C != '*' && C != '%' && C != ',')
            Plain += C;
    // "1,234.5%" has become "1234.5" by now. A text that does not begin with a number gives 0, so
    // an empty cell is sorted as a zero estimate.
    return std::strtod(Plain.c_str(), nullptr);
}

} // namespace

// ArrangeControls reads the tabs, the report panel and the notes panel without testing for null,
// so both builders must have run before the resize handler is hooked and before the first
// arrangement.
ReportArea::ReportArea(TComponent *AOwner, TWinControl *Parent, TWinControl *ToolBar,
                       ReportAreaHost *AHost)
    : TComponent(AOwner), Host(AHost), FParent(Parent)
{
    SetName("ReportArea");
    BuildReportTabs(Parent);
    BuildNotesPanel(Parent);

    cmbOutputFormat =
        MakeControl<TComboBox>(this, ToolBar ? ToolBar : Parent, 4, 2, 150, 21, csDropDownList);
    cmbOutputFormat->SetName("cmbOutputFormat");
    cmbOutputFormat->SetHint("Format of estimates in age conditional reports");
    FillOutputFormats();
    cmbOutputFormat->OnChange = [this](TObject *S) { cmbOutputFormatChange(S); };

    ShownSlot = GetCurrentSlot();

    // The handler found here is still called, after the area has arranged itself, and the
    // destructor puts it back; otherwise the parent would go on calling into a destroyed object.
    FParentResize = Parent->OnResize;
    Parent->OnResize = [this](TObject *S) {
        ArrangeControls();
        if (FParentResize)
            FParentResize(S);
    };
    ArrangeControls();
    // The report panel starts on the life table's sub-tabs.
    PlaceReportPanel();
    PlaceNotes();
}

// The parent must still exist at this point. Whatever resize handler it carries by now is replaced
// by the one found at construction.
ReportArea::~ReportArea()
{
    if (FParent)
        FParent->OnResize = FParentResize;
}

// Hands out one hidden list view, used here to measure text both for the grid columns and for
// wrapping the notes. It keeps the font of its last user, so whoever measures text with it sets
// the font first.
TListView *ReportArea::StringWidths()
{
    // Nothing is measured before the first report: the list view is made
    // then, not at start-up.
    if (!lvStringWidth) {
        lvStringWidth = new TListView(this);
        lvStringWidth->SetName("lvStringWidth");
        lvStringWidth->SetVisible(false);
        lvStringWidth->SetParent(FParent);
    }
    return lvStringWidth;
}

void ReportArea::BuildReportTabs(TWinControl *Parent)
{
    const double Scale = ScreenScaleFactor();
    tbcReports = new TTabControl(this);
    tbcReports->SetName("tbcReports");
    tbcReports->SetParent(Parent);
    tbcReports->SetTabWidth(static_cast<int32_t>(kReportTabWidth * Scale));
    tbcReports->SetTabHeight(static_cast<int32_t>(kReportTabHeight * Scale));
    // The tabs' texts are the labels lying on them.
    for (int I = 0; I < 5; ++I)
        tbcReports->Tabs()->Add("");
    tbcReports->SetTabIndex(tabLifeTable);
    tbcReports->OnChange = [this](TObject *S) { tbcReportsChange(S); };

    struct TabLabel
    {
        TLabel **Field;
        const char *Name;
        const char *Caption;
    };
    // A row's number is both the place of its label and the tab index that a click on it selects,
    // so the order must agree with the tab constants the rest of the code compares with.
    const TabLabel Labels[] = {
        {&lblLifeTableInc, "lblLifeTableInc", "Life Table"},
        {&lblAgeCondInc, "lblAgeCondInc", "Age Conditional"},
        {&lblRawData, "lblRawData", "Raw Data"},
        {&lblIntResults, "lblIntResults", "Intermediate Results"},
        {&lblCrossCohortReport, "lblCrossCohortReport", "Cross-Cohort Summary"}};
    // Read back from the control after scaling and truncation (130 at a scale of 1.25 becomes
    // 162), so that the labels lie on the tabs as they really are.
    const int32_t W = tbcReports->TabWidth();
    const int32_t H = tbcReports->TabHeight();
    for (int32_t I = 0; I < 5; ++I) {
        TLabel *L = MakeLabel(this, tbcReports, Labels[I].Name, Labels[I].Caption, I * W + 3, 3,
                              W - 6, H - 6);
        L->SetAlignment(taCenter);
        L->OnClick = [this, I](TObject *) { SelectReportTab(I); };
        *Labels[I].Field = L;
    }

    tbcLifeTable = MakeSubTabs(this, tbcReports, "tbcLifeTable", {"Developing", "Dying"});
    tbcAgeConditional = MakeSubTabs(this, tbcReports, "tbcAgeConditional", {"Developing", "Dying"});
    tbcIntermediateResults = MakeSubTabs(this, tbcReports, "tbcIntermediateResults",
                                         {"Developing", "Dying", "Prevalence"});
    for (TTabControl *T : {tbcLifeTable, tbcAgeConditional, tbcIntermediateResults})
        T->OnChange = [this](TObject *S) { tbcSubTabChange(S); };
    // The life table's sub-tabs stay visible, matching the tab index set above. PlaceReportPanel
    // chooses the panel's parent from these flags, so they must agree with the selected tab.
    tbcAgeConditional->SetVisible(false);
    tbcIntermediateResults->SetVisible(false);

    // One panel with one title and one grid serves all five tabs: PlaceReportPanel gives it a new
    // parent instead of each tab having a grid of its own.
    pnlReport = MakeControl<TPanel>(this, tbcLifeTable, 0, 0, 600, 300);
    pnlReport->SetName("pnlReport");
    pnlReport->SetBevelOuter(bvNone);
    lblReportTitle = MakeLabel(this, pnlReport, "lblReportTitle", "", 4, 4, 590, 30);
    lblReportTitle->SetWordWrap(true);
    BuildGrid();
}

void ReportArea::BuildGrid()
{
    tsReportGrid = MakeControl<TtsGrid>(this, pnlReport, 4, 38, 590, 258);
    tsReportGrid->SetName("tsReportGrid");
    // The report is written into the grid's cells: without their own store
    // the cells would come back empty at the next paint.
    tsReportGrid->SetStoreData(true);
    tsReportGrid->SetGridMode(gmBrowse);
    TFont Font;
    Font.SetName("Arial");
    Font.SetSize(8);
    tsReportGrid->SetFont(&Font);
    Font.SetStyle(fsBold);
    tsReportGrid->SetHeadingFont(&Font);
    tsReportGrid->SetWordWrap(wwOn);
    tsReportGrid->SetHorzAlignment(htaRight);
    tsReportGrid->SetRowBarOn(false);
    tsReportGrid->SetSelectionType(sltInvert);
    tsReportGrid->SetCols(0);
    tsReportGrid->SetRows(0);

    popReport = new TPopupMenu(this);
    popReport->SetName("popReport");
    // The menu owns its entries.
    mitReportCopy = new TMenuItem(nullptr);
    mitReportCopy->SetName("mitReportCopy");
    mitReportCopy->SetCaption("&Copy");
    mitReportCopy->OnClick = [this](TObject *S) { actCopyExecute(S); };
    mitReportSelectAll = new TMenuItem(nullptr);
    mitReportSelectAll->SetName("mitReportSelectAll");
    mitReportSelectAll->SetCaption("Select &All");
    mitReportSelectAll->OnClick = [this](TObject *S) { actSelectAllExecute(S); };
    popReport->Items()->Add(mitReportCopy);
    popReport->Items()->Add(mitReportSelectAll);
    popReport->OnPopup = [this](TObject *S) { popReportPopup(S); };
    tsReportGrid->SetPopupMenu(popReport);

    tsReportGrid->OnMouseDown = [this](TObject *S, TMouseButton B, TShiftState Sh, int X, int Y) {
        tsReportGridMouseDown(S, B, Sh, X, Y);
    };
    tsReportGrid->OnMouseMove = [this](TObject *S, TShiftState Sh, int X, int Y) {
        tsReportGridMouseMove(S, Sh, X, Y);
    };
    tsReportGrid->OnMouseUp = [this](TObject *S, TMouseButton B, TShiftState Sh, int X, int Y) {
        tsReportGridMouseUp(S, B, Sh, X, Y);
    };
    tsReportGrid->OnClickCell = [this](TObject *S, int32_t CD, int32_t RD, int32_t CU, int32_t RU,
                                       TtsClickPosition PD, TtsClickPosition PU) {
        tsReportGridClickCell(S, CD, RD, CU, RU, PD, PU);
    };
    tsReportGrid->OnKeyDown = [this](TObject *S, uint16_t &Key, TShiftState Sh) {
        tsReportGridKeyDown(S, Key, Sh);
    };
}

// Builds the notes memo and two boxes that take turns at its right: the cross-cohort options and
// the age-conditional example. Both start hidden, and PlaceNotes shows the one that belongs to the
// selected tab, or neither.
void ReportArea::BuildNotesPanel(TWinControl *Parent)
{
    Panel1 = MakeControl<TPanel>(this, Parent, 0, 0, 800, kNotesHeight);
    Panel1->SetName("Panel1");
    Panel1->SetBevelOuter(bvNone);
    lblNotes = MakeLabel(this, Panel1, "lblNotes", "Notes:", 4, 2, 60, 14);
    memReportNotes = MakeControl<TMemo>(this, Panel1, 4, 18, 600, kNotesHeight - 22);
    memReportNotes->SetName("memReportNotes");
    memReportNotes->SetReadOnly(true);
    memReportNotes->SetVerticalScrollBar(true);
    // EnableResultControls switches the memo on and off together with the age and risk choices.
    memReportNotes->SetEnabled(false);

    gbxCrossCohortReportOptions =
        MakeControl<TGroupBox>(this, Panel1, 0, 2, kCrossCohortOptionsWidth, kNotesHeight - 6);
    gbxCrossCohortReportOptions->SetName("gbxCrossCohortReportOptions");
    gbxCrossCohortReportOptions->SetCaption("Report Options");
    TGroupBox *G = gbxCrossCohortReportOptions;
    lblStartAge = MakeLabel(this, G, "lblStartAge", "S&tart Age:", 8, 22, 60, 14);
    cmbAgeStart = MakeControl<TComboBox>(this, G, 72, 18, 100, 21, csDropDownList);
    cmbAgeStart->SetName("cmbAgeStart");
    lblEndAge = MakeLabel(this, G, "lblEndAge", "&End Age:", 8, 48, 60, 14);
    cmbAgeEnd = MakeControl<TComboBox>(this, G, 72, 44, 100, 21, csDropDownList);
    cmbAgeEnd->SetName("cmbAgeEnd");
    for (TComboBox *C : {cmbAgeStart, cmbAgeEnd}) {
        C->OnChange = [this](TObject *S) { cmbAgeChange(S); };
    }
    rdoDeveloping = MakeControl<TRadioButton>(this, G, 8, 76, 85, 17);
    rdoDeveloping->SetName("rdoDeveloping");
    rdoDeveloping->SetCaption("De&veloping");
    rdoDying = MakeControl<TRadioButton>(this, G, 98, 76, 80, 17);
    rdoDying->SetName("rdoDying");
    rdoDying->SetCaption("D&ying");
    for (TRadioButton *R : {rdoDeveloping, rdoDying})
        R->OnClick = [this](TObject *S) { rdoDevelopingDyingClick(S); };

    pnlReportTitleNotes =
        MakeControl<TPanel>(this, Panel1, 0, 2, kAgeCondNotesWidth, kNotesHeight - 6);
    pnlReportTitleNotes->SetName("pnlReportTitleNotes");
    pnlReportTitleNotes->SetBevelOuter(bvNone);
    lblAgeCondFreeAge =
        MakeLabel(this, pnlReportTitleNotes, "lblAgeCondFreeAge", "", 2, 0, 100, 28);
    lblAgeCondFreeAge->SetWordWrap(true);
    lblAgeCondRiskAge = MakeLabel(this, pnlReportTitleNotes, "lblAgeCondRiskAge", "", 110, 14,
                                  kAgeCondNotesWidth - 112, 14);
    lblAgeCondRiskAge->SetAlignment(taCenter);
    tsAgeCondExample = MakeControl<TtsGrid>(this, pnlReportTitleNotes, 2, 30,
                                            kAgeCondNotesWidth - 4, kNotesHeight - 38);
    tsAgeCondExample->SetName("tsAgeCondExample");
    // The example is written into its cells, which need a store of their own.
    tsAgeCondExample->SetStoreData(true);
    tsAgeCondExample->SetGridMode(gmBrowse);
    tsAgeCondExample->SetHeadingOn(false);
    tsAgeCondExample->SetRowBarOn(false);
    tsAgeCondExample->SetHorzAlignment(htaCenter);
    // The example just illustrates how the report is read, so it takes neither clicks nor the
    // focus.
    tsAgeCondExample->SetEnabled(false);
    // It is shown whole, so it needs no scroll bar: one that shows while the
    // example is filled would widen it (and narrow the notes) every other
    // time.
    tsAgeCondExample->SetScrollBars(ssNone);
    gbxCrossCohortReportOptions->SetVisible(false);
    pnlReportTitleNotes->SetVisible(false);
}

// Lays the area out from the outside in: the tabs and the notes share the height, the sub-tab
// controls fill the inside of the report tabs, and the report panel fills the page that holds it.
// Each step reads sizes set by the one before, so the order must stay.
void ReportArea::ArrangeControls()
{
    const int32_t W = FParent->ClientWidth();
    const int32_t H = FParent->ClientHeight();
    // In a small window the notes give way, down to a quarter of the area,
    // so that the report keeps rows to read below its headings, which may
    // wrap to a word a line; they scroll. The age-conditional example
    // beside them is shown whole.
    const int32_t NotesH = pnlReportTitleNotes->Visible()
                               ? NotesHeight()
                               : std::min(NotesHeight(), std::max(H / 4, 40));
    // In an area 300 high without the example, the notes get 75 (a quarter, less than 112) and the
    // tabs 225. At a height of 80 the notes take their least 40 and the tabs still 60, so the
    // notes panel reaches 20 below the edge.
    const int32_t TabsHeight = std::max(H - NotesH, 60);
    tbcReports->SetBounds(0, 0, W, TabsHeight);
    Panel1->SetBounds(0, TabsHeight, W, NotesH);
    ArrangeNotes();
    const TRect Inside = tbcReports->DisplayRect();
    for (TTabControl *T : {tbcLifeTable, tbcAgeConditional, tbcIntermediateResults})
        T->SetBounds(Inside.Left, Inside.Top, Inside.Right - Inside.Left,
                     Inside.Bottom - Inside.Top);
    // PlaceReportPanel makes either tbcReports or one of the three sub-tab controls the parent.
    // The cast below relies on that: a parent of another type would break it.
    TWinControl *Holder = pnlReport->Parent();
    const TRect Area =
        Holder == tbcReports ? Inside : static_cast<TTabControl *>(Holder)->DisplayRect();
    pnlReport->SetBounds(Area.Left, Area.Top, Area.Right - Area.Left, Area.Bottom - Area.Top);
    lblReportTitle->SetWidth(pnlReport->Width() - 8);
    tsReportGrid->SetWidth(pnlReport->Width() - 8);
    // The grid gets what is left under its current top, which UpdateReport moves from report to
    // report; the limit of 0 keeps a very low panel from giving a negative height.
    tsReportGrid->SetHeight(std::max(pnlReport->Height() - tsReportGrid->Top() - 4, 0));
}

// ---- Tabs and slots ----

void ReportArea::FocusReport()
{
    if (tsReportGrid->CanFocus())
        tsReportGrid->SetFocus();
}

// Climbs from the focused control through its parents until it meets the report tabs or the notes
// panel. An empty answer means that the focus lies elsewhere or that nothing has it.
AnsiString ReportArea::FocusedHelpTopic()
{
    // The report grid, a report tab or sub-tab, or a control of the panel
    // below them (the notes and the shown report's own options) has the
    // focus.
    bool InReports = false;
    for (TWinControl *C = TWinControl::FocusedControl(); C && !InReports; C = C->Parent())
        InReports = C == tbcReports || C == Panel1;
    if (!InReports)
        return AnsiString();
    switch (GetCurrentSlot()) {
    case kLifeTableDeveloping:
    case kLifeTableDying:
        return "Life_Tables";
    case kAgeConditionalDeveloping:
    case kAgeConditionalDying:
        return "Age_Conditional_Tables";
    case kRawData:
        return "Raw_Data_Table";
    case kIntermediateIncidence:
    case kIntermediateMortality:
    case kIntermediatePrevalence:
        return "Intermediate_Results_Tables";
    case kCrossCohort:
        return "Cross_Cohort_Summary";
    default:
        return AnsiString();
    }
}

// Folds the main tab and its sub-tab into one slot. A sub-tab index outside the named cases, such
// as -1, falls back to the first sub-tab, and a main tab other than the first four named here
// counts as the cross-cohort summary.
ReportSlot ReportArea::GetCurrentSlot()
{
    switch (tbcReports->TabIndex()) {
    case tabLifeTable:
        return tbcLifeTable->TabIndex() == 1 ? kLifeTableDying : kLifeTableDeveloping;
    case tabAgeConditional:
        return tbcAgeConditional->TabIndex() == 1 ? kAgeConditionalDying
                                                  : kAgeConditionalDeveloping;
    case tabRawData:
        return kRawData;
    case tabIntResults:
        switch (tbcIntermediateResults->TabIndex()) {
        case 1:
            return kIntermediateMortality;
        case 2:
            return kIntermediatePrevalence;
        default:
            return kIntermediateIncidence;
        }
    default:
        return kCrossCohort;
    }
}

// With no database loaded the answer is true, so that ApplyDyingRule leaves the tabs where they
// are.
bool ReportArea::DbHasIncidence()
{
    TLMDatabase *Db = Host->CurrentDb();
    return Db == nullptr || Db->GetDbIncludesIncidence();
}

bool ReportArea::IsSADatabase()
{
    TLMDatabase *Db = Host->CurrentDb();
    return Db != nullptr && Db->GetDbType() == kDbSensitivityAnalysis;
}

// Without incidence in the database there is nothing to show under "Developing", so the selected
// tab's sub-tabs are moved to index 1, "Dying". On the intermediate results this also leaves
// "Prevalence". It must run before GetCurrentSlot is asked, since the slot follows from the
// sub-tab; the two tabs without sub-tabs are left alone.
void ReportArea::ApplyDyingRule()
{
    if (DbHasIncidence())
        return;
    switch (tbcReports->TabIndex()) {
    case tabLifeTable:
        tbcLifeTable->SetTabIndex(1);
        break;
    case tabAgeConditional:
        tbcAgeConditional->SetTabIndex(1);
        break;
    case tabIntResults:
        tbcIntermediateResults->SetTabIndex(1);
        break;
    default:
        break;
    }
}

// The label covers its tab and receives the click in its place, so the change handler is called by
// hand to do the whole work of a tab change.
void ReportArea::SelectReportTab(int32_t TabIndex)
{
    tbcReports->SetTabIndex(TabIndex);
    ApplyDyingRule();
    tbcReportsChange(tbcReports);
}

// Takes the parent from whichever sub-tab control is visible, so tbcReportsChange must set the
// visibility first. Raw data and the cross-cohort summary have no sub-tabs, and their panel lies
// directly on tbcReports. The arrangement follows even when the parent stays, because the sizes
// may have changed.
void ReportArea::PlaceReportPanel()
{
    TWinControl *Holder = tbcReports;
    if (tbcLifeTable->Visible())
        Holder = tbcLifeTable;
    else if (tbcAgeConditional->Visible())
        Holder = tbcAgeConditional;
    else if (tbcIntermediateResults->Visible())
        Holder = tbcIntermediateResults;
    if (pnlReport->Parent() != Holder)
        pnlReport->SetParent(Holder);
    ArrangeControls();
}

// The arrangement is done again because the box now shown decides both the height of the notes
// area and the width left for the memo.
void ReportArea::PlaceNotes()
{
    const int32_t Tab = tbcReports->TabIndex();
    pnlReportTitleNotes->SetVisible(Tab == tabAgeConditional);
    gbxCrossCohortReportOptions->SetVisible(Tab == tabCrossCohort);
    ArrangeControls();
}

int32_t ReportArea::NotesHeight() const
{
    if (!pnlReportTitleNotes->Visible())
        return kNotesHeight;
    // The age-conditional example shows every row under its labels.
    TtsGrid *G = tsAgeCondExample;
    // Starts with what the grid's frame takes, the difference between its outer and inner height;
    // the rows and their lines are added to it.
    int32_t Needed = G->Height() - G->ClientHeight();
    for (int32_t R = 0; R < G->RowCount(); ++R)
        Needed += G->GetGridRowHeights(R) + G->HorzLineWidth();
    // The 8 makes up for the margins ArrangeNotes takes, 6 for the panel and 2 for the grid. With
    // the grid's top at 30 and 100 needed, the area is 138, the panel 132 and the grid exactly
    // 100.
    return std::max(kNotesHeight, G->Top() + Needed + 8);
}

void ReportArea::ArrangeNotes()
{
    const int32_t NotesH = Panel1->Height();
    memReportNotes->SetHeight(NotesH - memReportNotes->Top() - 4);
    pnlReportTitleNotes->SetHeight(NotesH - 6);
    tsAgeCondExample->SetHeight(
        std::max(pnlReportTitleNotes->Height() - tsAgeCondExample->Top() - 2, 0));
    // PlaceNotes shows at most one of the two boxes, since each belongs to a different tab; on the
    // other tabs the memo has the full width.
    TControl *Shown = nullptr;
    if (pnlReportTitleNotes->Visible())
        Shown = pnlReportTitleNotes;
    else if (gbxCrossCohortReportOptions->Visible())
        Shown = gbxCrossCohortReportOptions;
    // The notes fill the width the window gives, beside what the tab shows.
    const int32_t Width = Panel1->Width() - memReportNotes->Left() - kNotesRightMargin -
                          (Shown ? Shown->Width() + 2 : 0);
    // With a panel 800 wide and the options box of 190, 800 - 4 - 4 - 192 leaves 600 for the memo,
    // and the box starts at 606. The memo keeps at least 20 in a narrow window, even if the box is
    // then pushed out at the right.
    memReportNotes->SetWidth(std::max(Width, 20));
    if (Shown)
        Shown->SetLeft(memReportNotes->Left() + memReportNotes->Width() + 2);
}

// Carries the cohorts included in the cross-cohort report over to the completed list. The
// selection has one entry for each line of the list: a line beyond the end of the report's flags,
// or every line when there is no report, becomes unselected.
void ReportArea::SelectCompletedLines()
{
    CrossCohortReport *Cross =
        Host->ReportManager() ? Host->ReportManager()->GetCrossCohortReport() : nullptr;
    const KqVector<bool> *Include = Cross ? &Cross->GetInclude() : nullptr;
    KqVector<bool> Selected;
    for (int32_t I = 0; I < Host->CompletedCount(); ++I)
        Selected.push_back(Include && I < static_cast<int32_t>(Include->size()) && (*Include)[I]);
    Host->SetCompletedSelection(Selected);
}

// The answer -1 for no selection makes UpdateReport leave the grid empty. UpdateReport calls this
// in single selection too, so the host's selection has to mark the current line in both modes.
int32_t ReportArea::FirstSelectedCompleted()
{
    const KqVector<bool> Selected = Host->CompletedSelection();
    for (size_t I = 0; I < Selected.size(); ++I)
        if (Selected[I])
            return static_cast<int32_t>(I);
    return -1;
}

// Brings everything in line with the newly selected tab. Visibility comes first because
// PlaceReportPanel reads it, then the list's selection mode and line, then the matrix or the ages
// the manager works with, and last the refill that uses them all.
void ReportArea::tbcReportsChange(TObject *)
{
    try {
        KqWithCallpath("tbcReportsChange()", kClassName, [&] {
            const int32_t Tab = tbcReports->TabIndex();
            tbcIntermediateResults->SetVisible(Tab == tabIntResults);
            tbcLifeTable->SetVisible(Tab == tabLifeTable);
            tbcAgeConditional->SetVisible(Tab == tabAgeConditional);
            ApplyDyingRule();
            PlaceReportPanel();
            PlaceNotes();

            int32_t C = Host->CompletedMultiSelect() ? FirstSelectedCompleted()
                                                     : Host->CompletedItemIndex();
            if (C < 0)
                C = 0;
            Host->SetCompletedMultiSelect(Tab == tabCrossCohort);
            if (Tab == tabCrossCohort) {
                SelectCompletedLines();
            } else {
                if (C < Host->CompletedCount())
                    Host->SetCompletedItemIndex(C);
                // Line C of the completed list stands for matrix C. When the list is longer than
                // the matrices, the manager keeps the matrix it had.
                KqVector<TResultMatrix *> Matrices = Host->Matrices();
                if (!Matrices.empty() && Host->ReportManager() &&
                    C < static_cast<int32_t>(Matrices.size()))
                    Host->ReportManager()->SetResultMatrix(Matrices[C], static_cast<int16_t>(C));
            }
            ReportMgr *Reports = Host->ReportManager();
            // The end age is passed as its item index plus one, as lbCompletedReportsClick does
            // too: start item 2 and end item 4 reach the report as 2 and 5.
            if (Tab == tabCrossCohort && Reports)
                Reports->SetCrossCohortAges(static_cast<int16_t>(cmbAgeStart->ItemIndex()),
                                            static_cast<int16_t>(cmbAgeEnd->ItemIndex() + 1));
            UpdateReport();
            if (Tab == tabCrossCohort)
                ResortCrossCohortReport();
            // Recorded after UpdateReport, which compares the new slot with the one shown before.
            // Set any earlier, a different report would be scrolled to the old one's position.
            ShownSlot = GetCurrentSlot();
            if (Tab == tabCrossCohort && Reports) {
                CrossCohortReport *Cross = Reports->GetCrossCohortReport();
                if (Cross) {
                    Cross->SetSortColumn(Cross->GetSortColumn());
                    tsReportGridHeadingClick(tsReportGrid, Cross->GetSortColumn());
                }
            }
        });
    } catch (const KqException &E) {
        ShowError(E, nullptr);
    }
}

// A sub-tab changes the slot but neither the panel's parent nor the box beside the notes, so a
// refill is enough.
void ReportArea::tbcSubTabChange(TObject *)
{
    try {
        UpdateReport();
    } catch (const KqException &E) {
        ShowError(E, nullptr);
    }
}

// Shows the reports from the first completed line or, on the cross-cohort tab, from the lines its
// report includes. The selection has to be made before UpdateReport, which shows nothing without a
// selected line. Errors are not caught here but go on to the caller.
void ReportArea::InitializeReport()
{
    KqWithCallpath("InitializeReport()", kClassName, [&] {
        ApplyDyingRule();
        if (tbcReports->TabIndex() == tabCrossCohort)
            SelectCompletedLines();
        else if (Host->CompletedCount() > 0)
            Host->SetCompletedItemIndex(0);
        InitCrossCohortReportOptions();
        Host->FitCompletedWidth();
        UpdateReport();
    });
}

// ---- Filling the grid ----

void ReportArea::ShowNoReport()
{
    ClearGridSelection();
    tsReportGrid->SetCols(0);
    tsReportGrid->SetRows(0);
    lblReportTitle->SetCaption("");
    memReportNotes->SetText("");
    ResetCrossCohortOptions();
}

void ReportArea::EnableResultControls(bool Results)
{
    for (TControl *C : std::initializer_list<TControl *>{rdoDeveloping, rdoDying, cmbAgeStart,
                                                         cmbAgeEnd, memReportNotes})
        C->SetEnabled(Results);
}

// The columns are not fitted to the new fonts here; UpdateReport does that the next time it runs.
void ReportArea::SetGridFonts(const TFont &Body, const TFont &Heading)
{
    tsReportGrid->SetFont(&Body);
    tsReportGrid->SetHeadingFont(&Heading);
}

// Empties the title, the notes and the grid, then refills them if a completed line is selected and
// there is a report manager; otherwise they stay empty. The steps depend on each other: the rows
// must be in place before the column widths are measured, and both before the scroll position is
// put back.
void ReportArea::UpdateReport()
{
    try {
        KqWithCallpath("UpdateReport()", kClassName, [&] {
            // Read before the grid is emptied, since a grid without rows and columns has no
            // position left to keep.
            const int32_t OldLeft = tsReportGrid->LeftCol();
            const int32_t OldTop = tsReportGrid->TopRow();
            lblReportTitle->SetCaption("");
            memReportNotes->SetText("");
            tsReportGrid->SetCols(0);
            tsReportGrid->SetRows(0);
            ReportMgr *Reports = Host->ReportManager();
            const int32_t C = FirstSelectedCompleted();
            const ReportSlot Slot = GetCurrentSlot();
            if (C >= 0 && Reports) {
                KqString Title = Reports->GetReportDescription(Slot);
                Title.Replace("\n", "\r\n", true);
                lblReportTitle->SetCaption(Title.GetCString());
                // For the life tables the grid takes the title's own place. For the others it
                // starts below the title: with the title at 4 and 30 high, at 38.
                const int32_t Top = Slot == kLifeTableDeveloping || Slot == kLifeTableDying
                                        ? lblReportTitle->Top()
                                        : lblReportTitle->Top() + lblReportTitle->Height() + 4;
                // The grid stays inside the report panel whatever the screen
                // scale: the panel has already grown with it.
                tsReportGrid->SetBounds(tsReportGrid->Left(), Top, tsReportGrid->Width(),
                                        std::max(pnlReport->Height() - Top - 4, 0));
                // The report is built anew before the grid is filled, so that it follows the
                // matrix, ages and options set since the last time.
                Reports->RecreateReport(Slot);
                Reports->FillGrid(tsReportGrid, Slot);
                // The report builds its rows unsorted: a refill keeps the
                // order the user chose, which the column's colour shows.
                if (Slot == kCrossCohort && Reports->GetCrossCohortReport())
                    SortCrossCohortRows();
                // The example beside the notes widens with its columns and
                // the notes narrow with it: they are wrapped to the width
                // they are left, not to the one the last report left them.
                if (pnlReportTitleNotes->Visible())
                    SetUpAgeConditionalExample(tbcAgeConditional->TabIndex() == 1);
                SetReportNotesMemo(Slot);
            }
            // A report's first row holds its headings; a message alone in
            // the grid is measured whole; an empty grid has nothing to
            // measure.
            // A report that words its cells as they are drawn names the
            // few among which lie each column's widest.
            TReport *Shown = C >= 0 && Reports ? Reports->GetReport(Slot) : nullptr;
            // Left empty for a report whose cells hold their own texts; the widths are then
            // measured without the report's help.
            ColumnValues Widest;
            if (Shown && Shown->WordsCellsOnDemand() && tsReportGrid->FixedRowCount() > 0) {
                Widest = [Shown](int32_t Col) {
                    std::vector<KqString> Texts;
                    // The grid counts its columns from 1 and the report from 0, hence the Col - 1.
                    Shown->GetWidestCellTexts(static_cast<int16_t>(Col - 1), Texts);
                    std::vector<std::string> Values;
                    for (const KqString &Text : Texts)
                        Values.emplace_back(Text.GetCString());
                    return Values;
                };
            }
            if (tsReportGrid->Cols() > 0)
                SetGridColumnWidths(tsReportGrid, StringWidths(), tsReportGrid->FixedRowCount() > 0,
                                    false, Widest);
            // A refill of the same report, for example after an option changed, stays where the
            // user had scrolled to; another slot does not inherit the position. An empty grid has
            // no cell to scroll to.
            if (ShownSlot == Slot && tsReportGrid->Rows() > 0)
                tsReportGrid->SetTopLeft(OldLeft, OldTop);
            // The whole grid shows the new report, also where the old one
            // had more rows or columns.
            tsReportGrid->Invalidate();
        });
    } catch (KqException &E) {
        // The text is put in front of the message, and the error goes on: the event handlers here
        // that call UpdateReport show it to the user, while InitializeReport lets it pass to its
        // own caller.
        E.AddToMessage("Error loading report:\r\n", true);
        throw;
    }
}

// Joins the report's footnotes with the universal footer and breaks the lines itself, because the
// further lines of citations and footnotes have to be indented, which a plain memo's word wrap
// does not do. Its errors are shown here and not passed on, so UpdateReport still finishes the
// grid when the notes fail.
void ReportArea::SetReportNotesMemo(ReportSlot Slot)
{
    try {
        KqWithCallpath("SetReportNotesMemo(short)", kClassName, [&] {
            ReportMgr *Reports = Host->ReportManager();
            if (!Reports)
                return;
            KqString Text = Reports->GetReportFootnotes(Slot, -1, false);
            Text << Reports->GetUniversalFooter(false, -1);
            Text.Replace("\n\n\n", "\n\n", true);
            Text.Deblank();
            const TFont *Font = memReportNotes->Font();
            // A width kept in NoteWidths holds for one font only. The key gathers the properties
            // that tell fonts apart here, and a change in one of them empties the map below.
            const std::string Key = Font->Name() + "/" + std::to_string(Font->Height()) + "/" +
                                    std::to_string(Font->Style().Bits()) + "/" +
                                    std::to_string(Font->Pitch()) + "/" +
                                    std::to_string(Font->Charset());
            // A few databases' notes hold some thousands of words.
            constexpr size_t MostWidthsKept = 8192;
            // The size is checked just once, before the wrapping, so a single text may take the
            // map past the limit; the next call then starts with an empty one.
            if (Key != NoteFont || NoteWidths.size() > MostWidthsKept) {
                NoteWidths.clear();
                NoteFont = Key;
            }
            // The measure is shared with the grid's columns: it takes the
            // notes' font again before the first new word.
            bool FontSet = false;
            // Looks a piece up and, if it is new, measures it once. A text whose pieces are all
            // known needs no measuring, and the list view keeps its font and is not even made.
            const auto Width = [&](const std::string &Piece) {
                auto [At, New] = NoteWidths.try_emplace(Piece, 0);
                if (New) {
                    TListView *Measure = StringWidths();
                    if (!FontSet)
                        Measure->SetFont(Font);
                    FontSet = true;
                    At->second = Measure->StringWidth(Piece);
                }
                return At->second;
            };
            const std::string Indent(static_cast<size_t>(ReportMgr::kCitationIndent), ' ');
            const int32_t IndentWidth = Width(Indent);
            const int32_t Room = memReportNotes->Width() - 30;
            std::string Out;
            const std::string All = Text.GetCString();
            // A paragraph that hangs continues under the indent: a citation
            // (its label as wide as the indent), a citation's further line
            // (indented already) and a footnote after its mark ("*  ").
            // Any other paragraph, a database's own notes, continues at the
            // margin: it takes no indent from the paragraphs about it.
            const auto Hangs = [&](const std::string &Line) {
                // N is the width of the indent in characters. If it were 10, a label of eight
                // characters followed by ": " would hang, while the same ending one character
                // earlier or later would not.
                const size_t N = Indent.size();
                if (Line.compare(0, N, Indent) == 0)
                    return true;
                if (Line.size() > N && Line[0] != ' ' && Line.compare(N - 2, 2, ": ") == 0)
                    return true;
                // The conversion to unsigned char matters because std::isalnum is undefined for
                // negative values, which bytes above 127 can have as plain char. An empty line is
                // given a blank, which fails the test for a mark.
                const auto Mark = static_cast<unsigned char>(Line.empty() ? ' ' : Line[0]);
                return Line.size() > 3 && Mark > ' ' && !std::isalnum(Mark) &&
                       Line.compare(1, 2, "  ") == 0;
            };
            size_t LineStart = 0;
            // The loop normally ends at the break after the last line. The "<=" lets an empty last
            // line through when the text ends in a line feed, and an empty text counts as one
            // empty line.
            while (LineStart <= All.size()) {
                size_t LineEnd = All.find('\n', LineStart);
                const std::string Line =
                    All.substr(LineStart, LineEnd == std::string::npos ? std::string::npos
                                                                       : LineEnd - LineStart);
                const bool Hanging = Hangs(Line);
                int32_t Used = 0;
                size_t WordStart = 0;
                for (;;) {
                    // A piece is a word with the blank after it, so its width includes the gap to
                    // the next one. Of two blanks in a row the second gives a piece of a single
                    // blank, which keeps spacing within a line and the indent at its start.
                    size_t WordEnd = Line.find(' ', WordStart);
                    const std::string Piece =
                        Line.substr(WordStart, WordEnd == std::string::npos ? std::string::npos
                                                                            : WordEnd - WordStart) +
                        " ";
                    const int32_t W = Width(Piece);
                    // A memo 600 wide gives a Room of 570. After 519 used, a piece of 50 still
                    // fits, as 569 is below 570; after 520 it starts a new line. Words are not
                    // split: a piece wider than Room is put on a new line whole.
                    if (W + Used < Room) {
                        Out += Piece;
                        Used += W;
                    } else if (Hanging) {
                        Out += "\r\n" + Indent + Piece;
                        // The new line already holds the indent, so its width counts as used;
                        // otherwise hanging lines would run past Room by that much.
                        Used = IndentWidth + W;
                    } else {
                        Out += "\r\n" + Piece;
                        Used = W;
                    }
                    if (WordEnd == std::string::npos)
                        break;
                    WordStart = WordEnd + 1;
                }
                Out += "\r\n";
                if (LineEnd == std::string::npos)
                    break;
                LineStart = LineEnd + 1;
            }
            memReportNotes->SetText(Out);
        });
    } catch (const KqException &E) {
        ShowError(E, nullptr);
    }
}

// Fills the small example that shows how the age-conditional table is read: current ages Y down
// the first column, ages Z across the first row. Its size decides the size of the notes area, so
// it ends in ArrangeControls, and UpdateReport calls it before the notes are wrapped to the width
// left to them.
void ReportArea::SetUpAgeConditionalExample(bool Dying)
{
    KqWithCallpath("SetUpAgeConditionalExample()", kClassName, [&] {
        TtsGrid *G = tsAgeCondExample;
        ReportMgr *Reports = Host->ReportManager();
        G->SetCols(4);
        G->SetRows(5);
        // One line of the grid's font with a pixel above and below, as the
        // reports' own rows: a larger desktop font must not cut the text.
        TCanvas Measure;
        Measure.SetFont(G->Font());
        // A text height of 14 at a screen scale of 1.5 gives rows of (14 + 2) * 1.5 = 24.
        G->SetDefaultRowHeight(
            static_cast<int32_t>((Measure.TextHeight("Ag") + 2) * ScreenScaleFactor()));
        TResultMatrix *M = Reports ? Reports->GetResultMatrix() : nullptr;
        // Limits appear in the example under two conditions: the calculation made them and the
        // user has them shown. Without a matrix it falls back to plain estimates.
        const bool Limits = M && M->CalculateCI() && Reports->GetShowConfidenceInterval();
        lblAgeCondRiskAge->SetCaption(Dying ? "Dying of Cancer by Age (Z)"
                                            : "Developing Cancer by Age (Z)");
        lblAgeCondFreeAge->SetCaption(Dying ? "Alive at Current Age (Y)"
                                            : "Cancer Free at Current Age (Y)");
        for (int32_t C = 1; C <= 4; ++C) {
            G->SetCellIs3D(C, 1, true);
            G->SetCellFont(C, 1, G->HeadingFont());
            G->SetCellHorzAlignment(C, 1, htaCenter);
            G->SetCellVertAlignment(C, 1, vtaBottom);
            G->SetCellWordWrap(C, 1, wwOn);
        }
        G->Col(1)->SetIs3D(true);
        G->Col(1)->SetHorzAlignment(htaCenter);
        G->Col(1)->SetFont(G->HeadingFont());
        // The layouts with and without limits fill different cells, so all are blanked first;
        // otherwise words of the previous layout would stay between the new ones.
        for (int32_t C = 1; C <= 4; ++C)
            for (int32_t R = 1; R <= 5; ++R)
                G->SetCellValue(C, R, Variant(""));
        G->SetCellValue(1, 2, Variant("0"));
        G->SetCellValue(2, 1, Variant("5"));
        G->SetCellValue(3, 1, Variant("10"));
        G->SetCellValue(4, 1, Variant("15"));
        for (int32_t C = 2; C <= 4; ++C)
            G->SetCellValue(C, 2, Variant("Estimate"));
        // Without limits each current age takes one row, and an estimate stands only where Z is
        // later than Y: three for age 0, two for 5, one for 10 and none for 15. With limits age 0
        // alone takes rows 2 to 4, and age 5 follows in row 5 as a label.
        if (!Limits) {
            G->SetCellValue(1, 3, Variant("5"));
            G->SetCellValue(1, 4, Variant("10"));
            G->SetCellValue(1, 5, Variant("15"));
            G->SetCellValue(3, 3, Variant("Estimate"));
            G->SetCellValue(4, 3, Variant("Estimate"));
            G->SetCellValue(4, 4, Variant("Estimate"));
        } else {
            char Level[32];
            // A level of 0.95 becomes "95% ", so the cells read "(95% Lower Limit," and "95% Upper
            // Limit)". M is not null here, because Limits is true only with a matrix.
            std::snprintf(Level, sizeof Level, "%2.0f%% ", M->ConfidenceLevel() * 100.0);
            G->SetCellValue(1, 5, Variant("5"));
            for (int32_t C = 2; C <= 4; ++C) {
                G->SetCellValue(C, 3, Variant(std::string("(") + Level + "Lower Limit,"));
                G->SetCellValue(C, 4, Variant(std::string(Level) + "Upper Limit)"));
            }
        }
        // The colours come from the "Developing" report also when the example shows the risk of
        // dying.
        if (Reports)
            if (TReport *Report = Reports->GetReport(kAgeConditionalDeveloping))
                Report->ColorTsGrid(G);
        SetGridColumnWidths(G, StringWidths());
        // The example is shown whole: the panel widens with its columns.
        int32_t Needed = G->Width() - G->ClientWidth();
        // Needed already holds the width of the grid's frame; each column adds its own width and
        // one line. The result is not allowed below the designed 326.
        for (int32_t C = 0; C < G->ColCount(); ++C)
            Needed += G->GetColWidths(C) + G->VertLineWidth();
        G->SetWidth(std::max(kAgeCondNotesWidth - 4, Needed));
        pnlReportTitleNotes->SetWidth(G->Left() + G->Width() + 2);
        lblAgeCondRiskAge->SetWidth(pnlReportTitleNotes->Width() - lblAgeCondRiskAge->Left() - 2);
        // The notes area grows to show the example whole.
        ArrangeControls();
    });
}

// Index -1 stands for the current choice: the cohort index for a sensitivity analysis database,
// otherwise the line of the completed list. If that is negative too, matrix 0 is taken. An index
// past the last matrix changes nothing, and the manager keeps the one it has. The report on the
// screen is not refilled here.
void ReportArea::SetSelectedMatrix(int16_t Index)
{
    try {
        KqWithCallpath("SetSelectedMatrix(short)", kClassName, [&] {
            if (Index == -1) {
                Index = static_cast<int16_t>(IsSADatabase() ? Host->SACohortIndex()
                                                            : Host->CompletedItemIndex());
            }
            if (Index < 0)
                Index = 0;
            KqVector<TResultMatrix *> Matrices = Host->Matrices();
            if (!Matrices.empty() && Host->ReportManager() &&
                Index < static_cast<int32_t>(Matrices.size()))
                Host->ReportManager()->SetResultMatrix(Matrices[Index], Index);
        });
    } catch (const KqException &E) {
        ShowError(E, nullptr);
    }
}

// Follows a change of selection in the completed list. In single selection the clicked line's
// matrix is enough; with several lines the cross-cohort report also gets the selected matrices,
// the kind of risk and the age range. All of this must be set before UpdateReport, which builds
// the report from it. With no current line the manager keeps its matrix.
void ReportArea::lbCompletedReportsClick(TObject *)
{
    try {
        KqWithCallpath("lbCompletedReportsClick()", kClassName, [&] {
            const int32_t Line = Host->CompletedItemIndex();
            if (Line >= 0)
                SetSelectedMatrix(static_cast<int16_t>(Line));
            ReportMgr *Reports = Host->ReportManager();
            const bool Multi = Host->CompletedMultiSelect();
            if (Multi && Reports) {
                Reports->SetCrossCohortMatrices(Host->Matrices(), Host->CompletedSelection());
                if (CrossCohortReport *Cross = Reports->GetCrossCohortReport()) {
                    Cross->SetRiskType(rdoDeveloping->Checked() ? kProbDeveloping : kProbDying);
                    Cross->SetAgeRange(static_cast<int16_t>(cmbAgeStart->ItemIndex()),
                                       static_cast<int16_t>(cmbAgeEnd->ItemIndex() + 1));
                }
            }
            UpdateReport();
            if (Multi)
                ResortCrossCohortReport();
        });
    } catch (const KqException &E) {
        ShowError(E, nullptr);
    }
}

// Sorts by the column the report already has, through the same handler as a click on a heading, so
// that rows and colours are brought up to date together. SetSortColumn therefore runs twice for
// one call, here and in that handler.
void ReportArea::ResortCrossCohortReport()
{
    KqWithCallpath("ResortCrossCohortReport()", kClassName, [&] {
        ReportMgr *Reports = Host->ReportManager();
        CrossCohortReport *Cross = Reports ? Reports->GetCrossCohortReport() : nullptr;
        if (!Cross)
            return;
        Cross->SetSortColumn(Cross->GetSortColumn());
        tsReportGridHeadingClick(tsReportGrid, Cross->GetSortColumn());
    });
}

// ---- Sorting the cross-cohort summary ----

int ReportArea::CompareCrossCohortRows(const AnsiString &A, const AnsiString &B, int32_t Column,
                                       int32_t CohortColumns, bool Descending)
{
    // Columns count from 1. Without a sort column all rows compare equal, and the stable sort then
    // leaves them in the report's own order.
    if (Column <= 0)
        return 0;
    const std::string CellA = RowCell(A, Column);
    const std::string CellB = RowCell(B, Column);
    int Result = 0;
    // The leading cohort columns are compared as text, byte by byte, so "10" comes before "9" and
    // capitals before small letters. The columns after them are compared as numbers.
    if (Column <= CohortColumns) {
        const int C = std::strcmp(CellA.c_str(), CellB.c_str());
        Result = C < 0 ? -1 : C > 0 ? 1 : 0;
    } else {
        // A cell without valid data ranks below every estimate: first in ascending order, last in
        // descending order.
        const bool NoA = CellA == kNoValidData;
        const bool NoB = CellB == kNoValidData;
        if (NoA && NoB)
            Result = 0;
        else if (NoA)
            Result = -1;
        else if (NoB)
            Result = 1;
        else {
            // The sign of the difference, read as doubles: no truncation to
            // a small integer can turn a large difference round.
            const double D = EstimateValue(CellA) - EstimateValue(CellB);
            // Estimates closer than 0.00001 count as equal: 1.234561 and 1.234565 keep the order
            // the report gave them, while 1.2345 and 1.2346 are sorted.
            Result = std::fabs(D) < 0.00001 ? 0 : D < 0 ? -1 : 1;
        }
    }
    // Turning the sign, not the sorted list, leaves equal rows in the report's order in both
    // directions.
    return Descending ? -Result : Result;
}

// The number of leading columns that hold cohort names, which CompareCrossCohortRows compares as
// text. It is 1 without a database and for a sensitivity analysis, otherwise one for each cohort
// variable.
int32_t ReportArea::CohortColumnCount()
{
    TLMDatabase *Db = Host->CurrentDb();
    if (!Db)
        return 1;
    return IsSADatabase() ? 1 : Db->GetNumCohortVariables();
}

// Sorts the texts in the grid and leaves the report's own rows as they are, so every refill has to
// sort again. The manager and its cross-cohort report must not be null: both callers, UpdateReport
// and tsReportGridHeadingClick, test for them first.
void ReportArea::SortCrossCohortRows()
{
    CrossCohortReport *Cross = Host->ReportManager()->GetCrossCohortReport();
    const int32_t Column = Cross->GetSortColumn();
    const int32_t Cohorts = CohortColumnCount();
    const bool Descending = Cross->GetDescending();
    TtsGrid *G = tsReportGrid;
    std::vector<std::string> Rows;
    // Row 1 holds the headings and stays in place. The cells of a row are joined into one text so
    // that they move together, and RowCell takes them apart again; a cell must not contain "\r\n"
    // itself, or the cells after it would shift by a column.
    for (int32_t R = 2; R <= G->Rows(); ++R) {
        std::string Row;
        for (int32_t C = 1; C <= G->Cols(); ++C) {
            if (C > 1)
                Row += "\r\n";
            Row += CellText(G, C, R);
        }
        Rows.push_back(Row);
    }
    // A stable sort keeps rows that compare equal in the order the report
    // made them; its merges stay within the list whatever the comparison
    // answers, so a comparison that is not transitive (the tolerance of
    // equality) can misorder rows but never reach outside them.
    std::stable_sort(Rows.begin(), Rows.end(), [&](const std::string &A, const std::string &B) {
        return CompareCrossCohortRows(A, B, Column, Cohorts, Descending) < 0;
    });
    // Sorted row 0 goes back to grid row 2, below the headings. The cells are written back as
    // text, whatever type they held before.
    for (size_t I = 0; I < Rows.size(); ++I) {
        const int32_t R = static_cast<int32_t>(I) + 2;
        for (int32_t C = 1; C <= G->Cols(); ++C)
            G->SetCellValue(C, R, Variant(RowCell(Rows[I], C)));
    }
}

// Makes the clicked column the sort column, sorts the rows and then colours the grid to match. It
// does nothing on the other tabs. The column must be set first, because SortCrossCohortRows reads
// both column and direction back from the report.
void ReportArea::tsReportGridHeadingClick(TObject *, int32_t DataCol)
{
    try {
        // The error window has always named this handler by the grid's
        // event, not by the handler's own name.
        KqWithCallpath("tsReportGridGridHeadingClick()", kClassName, [&] {
            if (tbcReports->TabIndex() != tabCrossCohort)
                return;
            ReportMgr *Reports = Host->ReportManager();
            CrossCohortReport *Cross = Reports ? Reports->GetCrossCohortReport() : nullptr;
            if (!Cross)
                return;
            Cross->SetSortColumn(DataCol);
            SortCrossCohortRows();
            Cross->ColorTsGrid(tsReportGrid);
        });
    } catch (const KqException &E) {
        ShowError(E, nullptr);
    }
}

// ---- Display settings ----

void ReportArea::mitShowConfidenceIntervalClick(TObject *)
{
    try {
        KqWithCallpath("mitShowConfidenceIntervalClick()", kClassName, [&] {
            FShowConfidenceInterval = !FShowConfidenceInterval;
            // Both are read before UpdateReport fills the grid with a different number of rows,
            // and B is then converted to the new numbering.
            const int32_t A = tsReportGrid->LeftCol();
            int32_t B = tsReportGrid->TopRow();
            // Ages start at row 2, under the headings. Turning the limits on moves row 3 to 3 * 3
            // - 4 = 5; turning them off brings rows 5, 6 and 7, the three of that age, all back to
            // 3. Row 2 stays 2 both ways.
            const bool AgeConditional =
                ShownSlot == kAgeConditionalDeveloping || ShownSlot == kAgeConditionalDying;
            // Each age takes one row, or three with its limits: the same
            // age stays at the top.
            if (AgeConditional)
                B = FShowConfidenceInterval ? B * 3 - 4 : (B + 1) / 3 + 1;
            // Without a manager the choice is still kept in FShowConfidenceInterval.
            if (ReportMgr *Reports = Host->ReportManager())
                Reports->SetShowConfidenceInterval(FShowConfidenceInterval);
            UpdateReport();
            // UpdateReport may already have put back the old row number, which now belongs to
            // another age, so the converted one is set after it.
            if (AgeConditional && tsReportGrid->Rows() > 0)
                tsReportGrid->SetTopLeft(A, B);
        });
    } catch (const KqException &E) {
        ShowError(E, nullptr);
    }
}
