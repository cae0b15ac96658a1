// The report area on a test form: the slots of the tabs and sub-tabs, the
// dying rule, the age lists, the grid of every tab and output format
// against the report manager and the engine on the shipped database, the
// cross-cohort sort, limits toggled keeping the top age, and the grid's
// selection and copy through the grid's own mouse and key handlers.
#include "AppTestSupport.h"
#include "WindowTestAccess.h"
#include "app/ReportArea.h"
#include "app/WindowUtils.h"
#include "database/DbMgr.h"
#include "database/OutputFormat.h"
#include "database/TLMDatabase.h"
#include "engine/OutputAgeStruct.h"
#include "engine/TResultMatrix.h"
#include "grid/control/TtsGrid.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/KeyStates.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/VirtualKeys.h"
#include "reports/CrossCohortReport.h"
#include "reports/ReportMgr.h"
#include "tests/support/ScratchDir.h"
#include "grid/parts/TtsCol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads any cell as text, so numbers and strings compare alike. Columns and rows count from 1, and
// row 1 holds the headings.
std::string Cell(TtsGrid *Grid, int32_t Col, int32_t Row)
{
    return VarToStr(Grid->GetCellValue(Col, Row));
}

// A database that holds no incidence data.
class MortalityOnlyDb : public TLMDatabase
{
public:
    bool GetDbIncludesIncidence() override { return false; }
    int16_t GetDbType() override { return 1; }
    int16_t GetNumCohortVariables() override { return 2; }
};

// The window the area lies in: a tool bar, the report panel, and the list
// of completed combinations beside them.
class AreaWindow : public ReportAreaHost
{
public:
    // Builds the controls first and the report area last, since the area is handed the panels and
    // this host. The fields with initialisers are already set by then, so a host call made while
    // the area is being built finds null pointers and empty lists rather than garbage.
    AreaWindow()
    {
        Form.SetBounds(0, 0, 1180, 720);
        // The form is the owner of each control made here, so the plain pointers are never deleted
        // by this class.
        Completed = new TListBox(&Form);
        Completed->SetParent(&Form);
        Completed->SetBounds(0, 30, 180, 690);
        VariablesList = new TListView(&Form);
        VariablesList->SetParent(&Form);
        VariablesList->SetVisible(false);
        ToolBar = new TPanel(&Form);
        ToolBar->SetParent(&Form);
        ToolBar->SetBounds(0, 0, 1180, 30);
        Reports = new TPanel(&Form);
        Reports->SetParent(&Form);
        Reports->SetBevelOuter(bvNone);
        Reports->SetBounds(180, 30, 1000, 690);
        Area = new ReportArea(&Form, Reports, ToolBar, this);
        // Connected only once the area exists, because the handler calls into it.
        Completed->OnClick = [this](TObject *S) { Area->lbCompletedReportsClick(S); };
    }

    // The host answers read the fields at each call, so a test may set the manager, database,
    // matrices or ages after the window is built.
    ReportMgr *ReportManager() override { return Manager; }
    TLMDatabase *CurrentDb() override { return Db; }
    KqVector<TResultMatrix *> Matrices() override { return MatrixList; }
    int32_t CompletedCount() override { return Completed->Count(); }
    int32_t CompletedItemIndex() override { return Completed->ItemIndex(); }
    void SetCompletedItemIndex(int32_t Line) override { Completed->SetItemIndex(Line); }
    KqVector<bool> CompletedSelection() override
    {
        // One flag per line, in the order of the list.
        KqVector<bool> Selected;
        for (int32_t I = 0; I < Completed->Count(); ++I)
            Selected.push_back(Completed->Selected(I));
        return Selected;
    }
    void SetCompletedSelection(const KqVector<bool> &Selected) override
    {
        // Lines beyond the end of the given flags are deselected, so a shorter or empty vector is
        // allowed.
        for (int32_t I = 0; I < Completed->Count(); ++I)
            Completed->SetSelected(I, I < static_cast<int32_t>(Selected.size()) &&
                                          Selected[static_cast<size_t>(I)]);
    }
    bool CompletedMultiSelect() override { return Completed->MultiSelect(); }
    void SetCompletedMultiSelect(bool Multi) override { Completed->SetMultiSelect(Multi); }
    void FitCompletedWidth() override { AddListBoxScroll(Completed, VariablesList); }
    int32_t SACohortIndex() override { return -1; }
    std::vector<double> OutputAges() override { return Ages; }
    bool LastIntervalOpen() override { return Open; }

    TForm Form{nullptr};
    TListBox *Completed;
    TListView *VariablesList;
    TPanel *ToolBar;
    TPanel *Reports;
    ReportArea *Area;
    ReportMgr *Manager = nullptr;
    TLMDatabase *Db = nullptr;
    KqVector<TResultMatrix *> MatrixList;
    std::vector<double> Ages;
    bool Open = true;
};

// The slot of every tab and sub-tab, and what each tab shows.
TEST_F(WindowTest, ReportTabsMapToSlotsAndShowTheirParts)
{
    AreaWindow W;
    ReportArea &A = *W.Area;
    struct Case
    {
        int32_t Tab;
        int32_t Sub;
        int16_t Slot;
    };
    // A sub-tab of -1 marks a tab without sub-tabs. Tab 3 with sub-tab 2, for example, must give
    // slot 9.
    const Case Cases[] = {{0, 0, 0}, {0, 1, 2}, {1, 0, 1}, {1, 1, 3}, {2, -1, 4},
                          {3, 0, 7}, {3, 1, 8}, {3, 2, 9}, {4, -1, 6}};
    for (const Case &C : Cases) {
        SCOPED_TRACE("tab " + std::to_string(C.Tab) + " sub " + std::to_string(C.Sub));
        // One area goes through all the cases, so each step also checks that the parts of the tab
        // before it were put away.
        A.SelectReportTab(C.Tab);
        // Checked before the sub-tab is chosen: the tab change alone must already leave the shown
        // report and the current slot in agreement.
        EXPECT_EQ(Widgets(A).ShownSlot(), A.GetCurrentSlot());
        TTabControl *Sub = C.Tab == 0   ? Widgets(A).tbcLifeTable()
                           : C.Tab == 1 ? Widgets(A).tbcAgeConditional()
                           : C.Tab == 3 ? Widgets(A).tbcIntermediateResults()
                                        : nullptr;
        if (Sub)
            Sub->SelectTab(C.Sub);
        EXPECT_EQ(A.GetCurrentSlot(), C.Slot);
        // At most one of the three sub-tab controls is visible, and none on the raw data and
        // cross-cohort tabs.
        for (TTabControl *T : {Widgets(A).tbcLifeTable(), Widgets(A).tbcAgeConditional(),
                               Widgets(A).tbcIntermediateResults()})
            EXPECT_EQ(T->Visible(), T == Sub);
        // There is a single report panel. It moves into the visible sub-tab control, or back to
        // the main tabs where there is none.
        EXPECT_EQ(Widgets(A).pnlReport()->Parent(),
                  Sub ? static_cast<TWinControl *>(Sub) : Widgets(A).tbcReports());
        EXPECT_EQ(Widgets(A).pnlReportTitleNotes()->Visible(), C.Tab == 1);
        EXPECT_EQ(Widgets(A).gbxCrossCohortReportOptions()->Visible(), C.Tab == 4);
        // The width taken up next to the notes. With a panel 200 wide beside them, the notes'
        // right edge must be 206 short of the full width: the panel, a gap of 2 and a margin of 4.
        const int32_t Beside = C.Tab == 1   ? Widgets(A).pnlReportTitleNotes()->Width()
                               : C.Tab == 4 ? Widgets(A).gbxCrossCohortReportOptions()->Width()
                                            : 0;
        // The notes fill the area's width beside what the tab shows.
        EXPECT_EQ(Widgets(A).memReportNotes()->Left() + Widgets(A).memReportNotes()->Width() +
                      (Beside ? Beside + 2 : 0) + 4,
                  Widgets(A).Panel1()->Width());
        // Only the cross-cohort tab works on several combinations at once, so the list allows one
        // selected line on the other tabs.
        EXPECT_EQ(W.Completed->MultiSelect(), C.Tab == 4);
    }
    // A click on a tab's label selects its tab.
    Widgets(A).lblRawData()->OnClick(Widgets(A).lblRawData());
    // Slot 4 is the raw data report, reached here without SelectReportTab.
    EXPECT_EQ(Widgets(A).tbcReports()->TabIndex(), 2);
    EXPECT_EQ(Widgets(A).ShownSlot(), 4);
}

TEST_F(WindowTest, DatabaseWithoutIncidenceOpensOnDying)
{
    AreaWindow W;
    MortalityOnlyDb Db;
    W.Db = &Db;
    ReportArea &A = *W.Area;
    // Just the tabs that have both a developing and a dying report are tried. Each must open on
    // the dying one: slots 2, 3 and 8 instead of 0, 1 and 7.
    const std::pair<int32_t, int16_t> Cases[] = {{0, 2}, {1, 3}, {3, 8}};
    for (auto [Tab, Slot] : Cases) {
        A.SelectReportTab(Tab);
        EXPECT_EQ(A.GetCurrentSlot(), Slot) << "tab " << Tab;
    }
    // The ages must be set before the options are initialised, because the lists are built from
    // what the host returns.
    W.Ages = {0, 5, 10, 1000000};
    A.InitCrossCohortReportOptions();
    // Developing is disabled, not merely left unchecked, so it cannot be chosen afterwards.
    EXPECT_FALSE(Widgets(A).rdoDeveloping()->Enabled());
    EXPECT_TRUE(Widgets(A).rdoDying()->Checked());
}

std::vector<std::string> Items(TComboBox *C)
{
    std::vector<std::string> Out;
    for (int32_t I = 0; I < C->Items()->Count(); ++I)
        Out.push_back(C->Items()->Get(I));
    return Out;
}

TEST_F(WindowTest, AgeListsFollowTheOutputAges)
{
    struct Case
    {
        const char *Name;
        std::vector<double> Ages;
        bool Open;
        std::vector<std::string> Start;
        std::vector<std::string> End;
    };
    // The start list leaves out the last output age and the end list the first. An open end is
    // written as the age before it with a plus sign, so {0, 5, 10, 1000000} ends in "10+", while a
    // closed list ends in its own last age. One fraction gives every label a decimal.
    const Case Cases[] = {
        {"open end", {0, 5, 10, 1000000}, true, {"0", "5", "10"}, {"5", "10", "10+"}},
        {"closed", {0, 5, 10, 15}, false, {"0", "5", "10"}, {"5", "10", "15"}},
        {"halves", {0, 2.5, 5, 1000000}, true, {"0.0", "2.5", "5.0"}, {"2.5", "5.0", "5.0+"}},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case has a window of its own, so nothing is carried over from the lists of the one
        // before.
        AreaWindow W;
        W.Ages = C.Ages;
        W.Open = C.Open;
        W.Area->InitCrossCohortReportOptions();
        EXPECT_EQ(Items(Widgets(*W.Area).cmbAgeStart()), C.Start);
        EXPECT_EQ(Items(Widgets(*W.Area).cmbAgeEnd()), C.End);
        EXPECT_EQ(Widgets(*W.Area).cmbAgeStart()->ItemIndex(), 0);
        // The widest range is the default: the first start with the last end.
        EXPECT_EQ(Widgets(*W.Area).cmbAgeEnd()->ItemIndex(),
                  static_cast<int32_t>(C.End.size()) - 1);
        // No database is set in this test, and developing is still the choice made.
        EXPECT_TRUE(Widgets(*W.Area).rdoDeveloping()->Checked());
        // A reset empties the lists and leaves neither risk checked, unlike an initialisation,
        // which picks one.
        W.Area->ResetCrossCohortOptions();
        EXPECT_EQ(Widgets(*W.Area).cmbAgeStart()->Items()->Count(), 0);
        EXPECT_FALSE(Widgets(*W.Area).rdoDeveloping()->Checked());
        EXPECT_FALSE(Widgets(*W.Area).rdoDying()->Checked());
    }
}

// ---- The cross-cohort comparison ----

// What an estimate's text is worth when sorted: "No Valid Data" before
// every number.
double Parsed(const std::string &Text)
{
    // Minus infinity sorts below every number, negative ones included.
    if (Text == "No Valid Data")
        return -std::numeric_limits<double>::infinity();
    // Thousands separators, flags and percent signs are dropped, so "*12.5" and "12.5" are worth
    // the same and "1,234" is 1234.
    std::string Plain;
    for (char C : Text)
        if (C != ',' && C != '*' && C != '%')
            Plain += C;
    // Reading stops at the first character that cannot belong to a number, so "1 in 3" counts as
    // 1, and "-" holds no number and counts as 0.
    return std::strtod(Plain.c_str(), nullptr);
}

TEST(CrossCohortSort, OrderIsTheStableSortOfTheParsedValues)
{
    // Rows of two cohort columns and one estimate; the tags keep rows apart.
    const std::vector<std::string> Values{"1,234", "999",   "No Valid Data", "*12.5",   "12.5",
                                          "5.0%",  "*5.0%", "50,000",        "0.5",     "1,234,567",
                                          "-",     "12.4",  "No Valid Data", "0.00001", "0.000015",
                                          "2,000", "1 in 3"};
    // A row is one string with its columns separated by line breaks. The site number makes each
    // row unique, so rows with equal values that change places are noticed.
    std::vector<std::string> Rows;
    for (size_t I = 0; I < Values.size(); ++I)
        Rows.push_back("Male\r\nSite " + std::to_string(I) + "\r\n" + Values[I]);
    for (bool Descending : {false, true}) {
        std::vector<std::string> Sorted = Rows;
        std::stable_sort(Sorted.begin(), Sorted.end(), [&](const auto &A, const auto &B) {
            // The 3 is the column to sort by, counted from 1, and the 2 is the number of cohort
            // columns before the estimates. Rows that compare as 0 keep their order, as the sort
            // is stable.
            return ReportArea::CompareCrossCohortRows(A, B, 3, 2, Descending) < 0;
        });
        // Both directions start from the unsorted rows. Descending is therefore not the ascending
        // result reversed: "*12.5" stays ahead of "12.5" in both.
        std::vector<std::string> Expected = Rows;
        std::stable_sort(Expected.begin(), Expected.end(), [&](const auto &A, const auto &B) {
            // The estimate is whatever follows the last line break. Two missing values subtract to
            // NaN, which fails the closeness test, so they are matched separately. 0.00001 and
            // 0.000015 differ by only 0.000005 and count as equal.
            double X = Parsed(A.substr(A.rfind('\n') + 1));
            double Y = Parsed(B.substr(B.rfind('\n') + 1));
            // Below 0.00001 the values count as equal.
            if (std::fabs(X - Y) < 0.00001 || (std::isinf(X) && std::isinf(Y)))
                return false;
            return Descending ? X > Y : X < Y;
        });
        EXPECT_EQ(Sorted, Expected) << (Descending ? "descending" : "ascending");
    }
    // The cohort columns compare as text; a column of 0 leaves the order.
    EXPECT_LT(ReportArea::CompareCrossCohortRows("Female\r\n1", "Male\r\n0", 1, 2, false), 0);
    // Descending turns the sign round for text columns as well.
    EXPECT_GT(ReportArea::CompareCrossCohortRows("Female\r\n1", "Male\r\n0", 1, 2, true), 0);
    EXPECT_EQ(ReportArea::CompareCrossCohortRows("a\r\n1", "b\r\n2", 0, 1, false), 0);
    // Regressions: "1,234" was read as 1, and a difference of 50,000 made
    // the old 32-bit difference turn round.
    EXPECT_GT(ReportArea::CompareCrossCohortRows("x\r\n1,234", "x\r\n999", 2, 1, false), 0);
    // 50,000 against 0.5 must come out positive: only the sign of the result matters to the sort.
    EXPECT_GT(ReportArea::CompareCrossCohortRows("x\r\n50,000", "x\r\n0.5", 2, 1, false), 0);
}

// ---- On the shipped database ----

using Matrices = std::vector<std::unique_ptr<TResultMatrix>>;

// The output ages every computed matrix uses: 0 to 85 by 5 and the open end.
std::vector<double> ShippedAges()
{
    // Gives 19 entries: index 2 is age 10, index 17 is age 85 and index 18 is the open end. The
    // tests below pick their results by these indexes.
    std::vector<double> Ages;
    for (int A = 0; A <= 85; A += 5)
        Ages.push_back(A);
    Ages.push_back(1000000);
    return Ages;
}

// An estimate is flagged when its limits lie further apart than this share of it. The managers and
// the Flagged helper must use the same value, or the expected flags would not match.
constexpr double kFlagRatio = 0.1;

// Works on the shipped database: SetUp computes one matrix for every pair of sex and site, then
// gives the matrices, a report manager and the labels to the window. A label, its matrix and its
// line in the completed list share one index throughout.
class ShippedArea : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The tests run on a copy, so nothing they do reaches the source folder. Without the
        // recursive option only the files directly inside it are copied.
        std::filesystem::copy(PERLIX_PROTECTED_DIR, Scratch.Path());
        Manager.SetDbDir(0, (Scratch.Path().string() + "/").c_str());
        Manager.LoadDatabase(0, 1, false);
        Db = Manager.GetDatabase(-1, -1);
        // Cleared first, so that the selection ends up with exactly one set of flags per cohort
        // variable, each as long as that variable has values.
        Manager.GetSelection().clear();
        for (int16_t V = 0; V < Db->GetNumCohortVariables(); ++V)
            Manager.GetSelection().push_back(
                KqVector<bool>(static_cast<size_t>(Db->GetVariableFormatCount(V)), 0, true));
        OutputAgeStruct Ages;
        for (double A : ShippedAges())
            Ages.outputAges.push_back(A);
        // Sex moves fastest, as the calculation orders the combinations.
        for (int16_t Site = 0; Site < Db->GetVariableFormatCount(1); ++Site) {
            for (int16_t Sex = 0; Sex < Db->GetVariableFormatCount(0); ++Sex) {
                // The picks go in by variable number, sex as 0 and site as 1, to match the value
                // look-ups for the label.
                KqVector<int16_t> Picks;
                Picks.push_back(Sex);
                Picks.push_back(Site);
                // Gives texts such as "Male / Breast (C50)", which the Line method searches for
                // and the sort test puts together again from two grid columns.
                KqString Label = Db->GetVariableValue(0, Sex);
                Label << " / " << Db->GetVariableValue(1, Site);
                auto M = std::make_unique<TResultMatrix>(Ages, Db, -1, Db->GetSearchString(Picks));
                M->SetLabel(Label.GetCString());
                // The limits are asked for before the calculation, which has to know whether to
                // work them out.
                M->SetCalculateCI(true, 0.95);
                // A combination without data is not calculated but is still stored, so the later
                // combinations keep their line numbers.
                if (M->DataFound())
                    M->Calculate();
                Labels.push_back(Label.GetCString());
                Computed.push_back(std::move(M));
            }
        }
        Window = std::make_unique<AreaWindow>();
        Window->Db = Db;
        Window->Ages = ShippedAges();
        Reports = MakeManager();
        // The window borrows the manager and the matrices; the fixture keeps ownership of both.
        Window->Manager = Reports.get();
        for (auto &M : Computed)
            Window->MatrixList.push_back(M.get());
        for (const std::string &L : Labels)
            Window->Completed->Add(L);
        Window->Form.Show();
        // Runs last, once the host can answer with a database, ages, matrices and a filled list.
        Area().InitializeReport();
    }
    void TearDown() override
    {
        // The window goes first, while the manager, the matrices and the database it points to
        // still exist.
        Window.reset();
        WindowTest::TearDown();
    }

    // A report manager set up as the calculation leaves it.
    std::unique_ptr<ReportMgr> MakeManager()
    {
        // Each call gives an independent manager over the same database and matrices, so a test
        // can compare one with the other without their settings mixing.
        auto R = std::make_unique<ReportMgr>(&Manager);
        R->SetCIFlag(kFlagRatio);
        R->SetDatabase(Db);
        KqVector<double> Ages;
        for (double A : ShippedAges())
            Ages.push_back(A);
        R->SetOutputAges(Ages);
        KqVector<TResultMatrix *> All;
        for (auto &M : Computed)
            All.push_back(M.get());
        R->SetResultMatrices(All);
        R->SetHasValidData(true);
        // The first combination is made current, so there must be at least one computed matrix.
        R->SetResultMatrix(All[0], 0);
        R->SetCrossCohortAges(-1, -1);
        R->SetRiskType(0);
        return R;
    }

    ReportArea &Area() { return *Window->Area; }
    TtsGrid *Grid() { return Widgets(*Window->Area).tsReportGrid(); }
    // Returns the index shared by list line, label and matrix, or -1 if no combination has this
    // label.
    int32_t Line(const std::string &Label)
    {
        auto It = std::find(Labels.begin(), Labels.end(), Label);
        return It == Labels.end() ? -1 : static_cast<int32_t>(It - Labels.begin());
    }
    // Picks one combination in the list as the user clicks it.
    void PickLine(int32_t Line)
    {
        // The line is selected before the handler runs, so a handler that asks the host finds the
        // new line.
        Window->Completed->SetItemIndex(Line);
        Area().lbCompletedReportsClick(Window->Completed);
    }

    // Members are destroyed in reverse order: the window first, then the manager, the matrices and
    // the database, and the scratch folder last.
    ScratchDir Scratch;
    DbMgr Manager;
    TLMDatabase *Db = nullptr;
    Matrices Computed;
    std::vector<std::string> Labels;
    std::unique_ptr<ReportMgr> Reports;
    std::unique_ptr<AreaWindow> Window;
};

// Each tab and sub-tab, as the user reaches it.
struct Place
{
    int32_t Tab;
    int32_t Sub;
    int16_t Slot;
};
// The order matters to the tests that pick a place by index: 0 is the developing life table and 2
// the developing age-conditional report.
const Place kPlaces[] = {{0, 0, 0}, {0, 1, 2}, {1, 0, 1}, {1, 1, 3}, {2, -1, 4},
                         {3, 0, 7}, {3, 1, 8}, {3, 2, 9}, {4, -1, 6}};

void GoTo(ReportArea &A, const Place &P)
{
    A.SelectReportTab(P.Tab);
    TTabControl *Sub = P.Tab == 0   ? Widgets(A).tbcLifeTable()
                       : P.Tab == 1 ? Widgets(A).tbcAgeConditional()
                       : P.Tab == 3 ? Widgets(A).tbcIntermediateResults()
                                    : nullptr;
    // A sub-tab control may still stand on the sub-tab of an earlier visit, so it is moved only if
    // it is not on the wanted one already.
    if (Sub && Sub->TabIndex() != P.Sub)
        Sub->SelectTab(P.Sub);
}

// Works out on its own, from the engine's result, whether the report should mark an estimate.
bool Flagged(const TResult &Cell, int16_t Kind)
{
    double Estimate = Cell.GetEstimate(Kind);
    // Written as a negated comparison so that zero, negative values and NaN are all flagged here
    // and never reach the division.
    if (!(Estimate > 0.0))
        return true;
    // An estimate of 2.0 with limits of 1.9 and 2.2 gives 0.3 / 2.0 = 0.15, which is above 0.1 and
    // so flagged.
    return (Cell.GetConfidenceLimit(Kind, true) - Cell.GetConfidenceLimit(Kind, false)) / Estimate >
           kFlagRatio;
}

TEST_F(ShippedArea, EveryTabAndFormatShowsTheManagersCellsAndTheEngineValues)
{
    ReportArea &A = Area();
    // The same reports built by a manager of their own, for comparison.
    std::unique_ptr<ReportMgr> Own = MakeManager();
    TtsGrid Expected(nullptr);
    // Set before the first fill, so that this grid, which is never shown, holds the cells written
    // to it.
    Expected.SetStoreData(true);
    for (bool Limits : {true, false}) {
        // The menu handler turns the setting over rather than setting it, so it is called only if
        // the current state is the wrong one.
        if (A.ShowConfidenceIntervalChecked() != Limits)
            A.mitShowConfidenceIntervalClick(nullptr);
        Own->SetShowConfidenceInterval(Limits);
        for (int32_t Format = 0; Format < 8; ++Format) {
            // The format is changed through the combo box in the window and directly in the
            // comparing manager; the two must stay in step.
            SimulatedInput::ChooseItem(Widgets(A).cmbOutputFormat(), Format);
            Own->SetOutputFormat(static_cast<int16_t>(Format));
            for (const Place &P : kPlaces) {
                GoTo(A, P);
                ASSERT_EQ(A.GetCurrentSlot(), P.Slot);
                // The cross-cohort report covers all combinations in one table, so it is checked
                // once. The other reports are checked for each of the first six lines.
                const int32_t Lines = P.Slot == kCrossCohort ? 1 : 6;
                for (int32_t L = 0; L < Lines; ++L) {
                    if (P.Slot != kCrossCohort)
                        PickLine(L);
                    SCOPED_TRACE("slot " + std::to_string(P.Slot) + " format " +
                                 std::to_string(Format) + " line " + std::to_string(L) +
                                 (Limits ? " limits" : ""));
                    TResultMatrix &M = *Computed[static_cast<size_t>(L)];
                    Own->SetResultMatrix(&M, static_cast<int16_t>(L));
                    // The end list starts at the second output age, so its item 0 is age index 1,
                    // hence the added 1. The last item, 17, becomes 18, the open end.
                    Own->SetCrossCohortAges(
                        static_cast<int16_t>(Widgets(A).cmbAgeStart()->ItemIndex()),
                        static_cast<int16_t>(Widgets(A).cmbAgeEnd()->ItemIndex() + 1));
                    // The report is rebuilt after the matrix, format, limits and ages are set and
                    // before the grid is filled from it.
                    Own->RecreateReport(P.Slot);
                    Own->FillGrid(&Expected, P.Slot);
                    // The sizes are asserted first, so the cell loop cannot run past the shown
                    // grid.
                    ASSERT_EQ(Grid()->Cols(), Expected.Cols());
                    ASSERT_EQ(Grid()->Rows(), Expected.Rows());
                    for (int32_t R = 1; R <= Expected.Rows(); ++R)
                        for (int32_t C = 1; C <= Expected.Cols(); ++C)
                            ASSERT_EQ(Cell(Grid(), C, R), Cell(&Expected, C, R))
                                << "cell " << C << ", " << R;
                    // Without data there are no engine numbers to check; the comparison with the
                    // manager above has still been made.
                    if (!M.DataFound())
                        continue;
                    // The engine's own numbers, formatted as the format says.
                    if (P.Slot == kAgeConditionalDeveloping || P.Slot == kAgeConditionalDying) {
                        const int16_t Risk = P.Slot == kAgeConditionalDeveloping ? 0 : 1;
                        // Start index 2 and end index 3: the risk from age 10 to age 15.
                        const TResult &E = M.Results()[2][3];
                        // Row 2 is the first under the headings. An age takes three rows with
                        // limits and one without, so the third age starts at row 8 or at row 4.
                        const int32_t Row = 2 + 2 * (Limits ? 3 : 1);
                        // The flag is expected only while limits are shown; without them the same
                        // estimate appears unmarked.
                        EXPECT_EQ(Cell(Grid(), 2 + 3 + 1, Row),
                                  FormatEstimate(static_cast<int16_t>(Format), 2,
                                                 Limits && Flagged(E, Risk), E.GetEstimate(Risk),
                                                 false)
                                      .GetCString());
                    } else if (P.Slot == kLifeTableDeveloping || P.Slot == kLifeTableDying) {
                        const int16_t Risk = P.Slot == kLifeTableDeveloping ? 0 : 1;
                        // Row 4 is the third age, start index 2. The format is fixed at 11 here,
                        // so the life table must show the same number whichever output format is
                        // chosen.
                        EXPECT_EQ(Cell(Grid(), 3, 4),
                                  FormatEstimate(11, 2, false,
                                                 M.Results()[2][1].GetNumerator(Risk) * 1e7, false)
                                      .GetCString());
                    }
                }
                if (P.Slot == kCrossCohort) {
                    // Lifetime risk of developing from birth, one row per
                    // combination in the list's order (no sort column yet).
                    const int32_t Last = static_cast<int32_t>(ShippedAges().size()) - 1;
                    // Row 1 holds the headings, so combination G stands in row G + 2.
                    for (size_t G = 0; G < Computed.size(); ++G) {
                        TResultMatrix &M = *Computed[G];
                        const int32_t Row = static_cast<int32_t>(G) + 2;
                        if (!M.DataFound()) {
                            EXPECT_EQ(Cell(Grid(), 3, Row), "No Valid Data");
                            continue;
                        }
                        // Start index 0 and end index 18: from birth to the open end.
                        const TResult &E = M.Results()[0][Last];
                        EXPECT_EQ(Cell(Grid(), 3, Row),
                                  FormatEstimate(static_cast<int16_t>(Format), 2,
                                                 Limits && Flagged(E, 0), E.GetEstimate(0), false)
                                      .GetCString());
                    }
                }
            }
        }
    }
}

TEST_F(ShippedArea, MaleBreastShowsNoValidData)
{
    const int32_t L = Line("Male / Breast (C50)");
    // The label may also be absent from the list, in which case the line is -1 and the matrix must
    // not be looked up.
    if (L < 0 || Computed[static_cast<size_t>(L)]->DataFound())
        GTEST_SKIP() << "the shipped database has data for male breast";
    ReportArea &A = Area();
    GoTo(A, kPlaces[0]);
    PickLine(L);
    // The whole table gives way to a single cell with the message.
    ASSERT_EQ(Grid()->Cols(), 1);
    EXPECT_EQ(Cell(Grid(), 1, 1), "There is no valid data for the above selection.");
    A.SelectReportTab(ReportArea::tabCrossCohort);
    // The comparison keeps a row for the combination and says so in its estimate column, instead
    // of leaving it out.
    EXPECT_EQ(Cell(Grid(), 1, L + 2), "Male");
    EXPECT_EQ(Cell(Grid(), 3, L + 2), "No Valid Data");
}

// A point inside the cell, as the grid itself finds cells under the mouse.
intptr_t At(TtsGrid *Grid, int32_t Col, int32_t Row)
{
    // Walks the client area in steps of 4 across and 2 down until the grid itself names the wanted
    // cell. The point is moved 2 pixels further in and packed with y in the upper 16 bits and x in
    // the lower, so y = 30 and x = 50 give (30 << 16) | 50.
    for (int32_t Y = 0; Y < Grid->ClientHeight(); Y += 2)
        for (int32_t X = 0; X < Grid->ClientWidth(); X += 4) {
            int32_t C = -1;
            int32_t R = -1;
            Grid->CellFromXY(X, Y, C, R);
            // Everything further along this line is past the wanted row too. Only the inner loop
            // ends; the lines below leave it just as quickly.
            if (R > Row)
                break;
            if (C == Col && R == Row)
                return static_cast<intptr_t>(((Y + 2) << 16) | (X + 2));
        }
    // A cell that is scrolled out of view ends up here. The test is marked as failed but goes on
    // with the point 0, 0.
    ADD_FAILURE() << "no point of cell " << Col << ", " << Row;
    return 0;
}

// Where the grid's client area lies in its window, past the border.
TPoint ClientOrigin(TtsGrid *Grid)
{
    // The difference of two screen positions is the width of the border, which must be added to
    // client coordinates before they are given to the simulated mouse.
    const TPoint Client = Grid->ClientToScreen(TPoint{0, 0});
    const TPoint Window = Grid->Parent()->ClientToScreen(TPoint{Grid->Left(), Grid->Top()});
    return TPoint{Client.X - Window.X, Client.Y - Window.Y};
}

// A click in the cell, with Shift held or of the right button; clicks come
// further apart than a double click.
void Press(TtsGrid *Grid, int32_t Col, int32_t Row, bool Shift = false, bool Right = false)
{
    const intptr_t Point = At(Grid, Col, Row);
    const TPoint Origin = ClientOrigin(Grid);
    // Takes the packed point apart again and moves it from client to window coordinates.
    const int32_t X = Origin.X + static_cast<int32_t>(Point & 0xFFFF);
    const int32_t Y = Origin.Y + static_cast<int32_t>(Point >> 16);
    const TShiftState Keys = Shift ? TShiftState(ssShift) : TShiftState();
    // Kept from call to call, so that presses in quick succession can be spread out in clock time.
    static uint32_t Last = 0;
    // With the clock running, it is stopped at a time late enough for this press. With a
    // double-click time of 500 ms and the last press at 10000, a press at 10020 is dated 10501. If
    // the caller has already stopped the clock, it is only moved on.
    const bool Stopped = Clock::IsSet();
    if (Stopped)
        Clock::Advance(GetDoubleClickTime() + 1);
    else
        Clock::Set(std::max(GetTickCount(), Last + GetDoubleClickTime() + 1));
    // Read while the clock is stopped, so it is the time the grid sees for this press.
    Last = GetTickCount();
    SimulatedInput::MouseDown(Grid, X, Y, Right, Keys);
    SimulatedInput::MouseUp(Grid, X, Y, Right, Keys);
    // A clock stopped by the caller stays stopped; only the one stopped here is released.
    if (!Stopped)
        Clock::Release();
}

// A key typed into the grid, as the user types it once the grid has the
// focus.
void Key(TtsGrid *Grid, uint16_t VirtualKey, bool Shift = false)
{
    TWinControl *Top = Grid;
    // Climbs to the outermost parent, which must be the form, as the cast below relies on it.
    while (Top->Parent())
        Top = Top->Parent();
    // The key is sent to the form and goes on to the focused control, so the grid needs the focus
    // first.
    Grid->SetFocus();
    SimulatedInput::KeyWith(static_cast<TForm *>(Top), Shift ? TShiftState(ssShift) : TShiftState(),
                            VirtualKey);
}

TEST_F(ShippedArea, CrossCohortSortsByTheClickedHeading)
{
    ReportArea &A = Area();
    A.SelectReportTab(ReportArea::tabCrossCohort);
    const int32_t Rows = Grid()->Rows();
    // One heading row and six combinations.
    ASSERT_EQ(Rows, 7);
    auto Column = [&](int32_t C) {
        std::vector<std::string> Out;
        for (int32_t R = 2; R <= Rows; ++R)
            Out.push_back(Cell(Grid(), C, R));
        return Out;
    };
    // The estimates in the list's order, before any heading has been clicked.
    const std::vector<std::string> Before = Column(3);
    for (bool Descending : {false, true}) {
        // The first click on the heading sorts upwards, the second click on the same one
        // downwards.
        Press(Grid(), 3, 1);
        // Each pass sorts the untouched column afresh, not the result of the pass before.
        std::vector<std::string> Expected = Before;
        std::stable_sort(Expected.begin(), Expected.end(), [&](auto &X, auto &Y) {
            return Descending ? Parsed(X) > Parsed(Y) : Parsed(X) < Parsed(Y);
        });
        EXPECT_EQ(Column(3), Expected) << (Descending ? "descending" : "ascending");
        EXPECT_EQ(Reports->GetCrossCohortReport()->GetDescending(), Descending);
    }
    // A refill keeps the order the user chose.
    SimulatedInput::ChooseItem(Widgets(A).cmbOutputFormat(), 4);
    // Read again because the new format changes the texts; the order must still be descending by
    // the new values.
    std::vector<std::string> Shown = Column(3);
    EXPECT_TRUE(std::is_sorted(Shown.begin(), Shown.end(),
                               [](auto &X, auto &Y) { return Parsed(X) > Parsed(Y); }));
    // Each row moved whole: the cohort columns still name the value's cohort.
    for (int32_t R = 2; R <= Rows; ++R) {
        // Columns 1 and 2 together give back the combination's label, which leads to its matrix
        // whatever row it now stands in.
        const int32_t L = Line(Cell(Grid(), 1, R) + " / " + Cell(Grid(), 2, R));
        // Asserted because the line is used as an index right after.
        ASSERT_GE(L, 0);
        const bool HasData = Computed[static_cast<size_t>(L)]->DataFound();
        EXPECT_EQ(Cell(Grid(), 3, R) == "No Valid Data", !HasData) << "row " << R;
    }
}

TEST_F(ShippedArea, AnEndAgeNotAboveTheStartIsRefused)
{
    ReportArea &A = Area();
    A.SelectReportTab(ReportArea::tabCrossCohort);
    SimulatedInput::ChooseItem(Widgets(A).cmbAgeStart(), 4); // 20
    ASSERT_EQ(Widgets(A).cmbAgeStart()->Text(), "20");
    EXPECT_EQ(Reports->GetCrossCohortReport()->GetStartAgeIndex(), 4);
    DialogScript::ClearMessages();
    // The end list starts at 5, so its item 3 is also 20: equal to the start, and equal is refused
    // like lower.
    SimulatedInput::ChooseItem(Widgets(A).cmbAgeEnd(), 3); // 20
    ASSERT_EQ(ShownMessageTexts(),
              std::vector<std::string>{"End age must be greater than start age."});
    EXPECT_EQ(DialogScript::Messages()[0].Caption, "Invalid Selection");
    // The start choice is kept, and the end stands at "85+" again.
    EXPECT_EQ(Widgets(A).cmbAgeStart()->ItemIndex(), 4);
    EXPECT_EQ(Widgets(A).cmbAgeEnd()->Text(), "85+");
}

TEST_F(ShippedArea, LimitsToggledKeepTheTopAge)
{
    ReportArea &A = Area();
    // A short window, so that the table without limits still scrolls.
    Window->Reports->SetHeight(380);
    GoTo(A, kPlaces[2]); // age conditional, developing
    PickLine(0);
    ASSERT_TRUE(A.ShowConfidenceIntervalChecked());
    // One heading row and 18 start ages with three rows each, 55 in all.
    ASSERT_EQ(Grid()->Rows(), 1 + 18 * 3);
    // Row 10 is the last of the three rows for age 10: age 0 has rows 2 to 4, age 5 has 5 to 7 and
    // age 10 has 8 to 10.
    Grid()->SetTopLeft(1, 10);
    ASSERT_EQ(Grid()->TopRow(), 10);
    A.mitShowConfidenceIntervalClick(nullptr);
    EXPECT_FALSE(A.ShowConfidenceIntervalChecked());
    EXPECT_EQ(Grid()->Rows(), 1 + 18);
    // Gives 11 / 3 + 1 = 4 in whole numbers, and row 4 is age 10 when each age has one row.
    EXPECT_EQ(Grid()->TopRow(), (10 + 1) / 3 + 1);
    A.mitShowConfidenceIntervalClick(nullptr);
    // Gives row 8, the first row for age 10. The age is kept but not the row within it, so the
    // view does not return to row 10.
    EXPECT_EQ(Grid()->TopRow(), 4 * 3 - 4);
}

TEST_F(ShippedArea, HeadingsShowWholeInTheirRow)
{
    ReportArea &A = Area();
    for (const Place &P : kPlaces) {
        GoTo(A, P);
        PickLine(0);
        SCOPED_TRACE("slot " + std::to_string(P.Slot));
        // Becomes true if any heading of the table is too wide for its column on one line.
        bool Wraps = false;
        for (int32_t C = 1; C <= Grid()->Cols(); ++C) {
            // Every word of a heading fits its column.
            std::string Heading = Cell(Grid(), C, 1);
            // A heading may already contain line breaks. As spaces they let it be measured as one
            // line and split into words in one way.
            for (char &Ch : Heading)
                if (Ch == '\n')
                    Ch = ' ';
            // Measured in the cell's own font, with 4 pixels added for the space beside the text.
            Widgets(A).lvStringWidth()->SetFont(Grid()->GiveCellFont(C, 1));
            Wraps = Wraps ||
                    Widgets(A).lvStringWidth()->StringWidth(Heading) + 4 > Grid()->Col(C)->Width();
            size_t Start = 0;
            while (Start < Heading.size()) {
                size_t End = Heading.find(' ', Start);
                // For the last word End is npos, and the oversized length is cut off at the end of
                // the string.
                const std::string Word = Heading.substr(Start, End - Start);
                Widgets(A).lvStringWidth()->SetFont(Grid()->GiveCellFont(C, 1));
                // Wrapping happens between words, so a word wider than its column would not be
                // shown whole.
                EXPECT_LE(Widgets(A).lvStringWidth()->StringWidth(Word) + 4,
                          Grid()->Col(C)->Width())
                    << Word;
                // Leaves before End + 1, which would wrap round to 0 and start the heading again
                // without end.
                if (End == std::string::npos)
                    break;
                Start = End + 1;
            }
        }
        // A heading wider than its column gets more than one line.
        if (Wraps) {
            // Two lines of text are expected, each allowed to be 2 pixels lower than a default
            // row.
            EXPECT_GE(Grid()->GetRowHeight(1), 2 * (Grid()->DefaultRowHeight() - 2));
        }
    }
}

TEST_F(ShippedArea, SelectionFollowsMouseAndKeysAndCopiesTabSeparatedText)
{
    ReportArea &A = Area();
    A.SelectReportTab(ReportArea::tabRawData);
    TtsGrid *G = Grid();
    // The presses below go down to row 6 and need rows under that to move to.
    ASSERT_GT(G->Rows(), 10);
    // Left, top, right and bottom of the area's own selection, in that order.
    auto Rect = [&] {
        return std::vector<int32_t>{Widgets(A).SelLeft(), Widgets(A).SelTop(),
                                    Widgets(A).SelRight(), Widgets(A).SelBottom()};
    };
    // Builds the expected clipboard text from the shown cells: tabs between columns, a line break
    // between rows and nothing after the last.
    auto Text = [&](int32_t L, int32_t T, int32_t R, int32_t B) {
        std::string Out;
        for (int32_t Row = T; Row <= B; ++Row) {
            if (Row > T)
                Out += "\n";
            for (int32_t Col = L; Col <= R; ++Col)
                Out += (Col > L ? "\t" : "") + Cell(G, Col, Row);
        }
        return Out;
    };
    // With no selection there is nothing to copy.
    A.popReportPopup(nullptr);
    // The state of the menu item is brought up to date by the pop-up handler, so that has to run
    // before the item is looked at.
    EXPECT_FALSE(Widgets(A).mitReportCopy()->Enabled());

    Press(G, 2, 3);
    EXPECT_EQ(Rect(), (std::vector<int32_t>{2, 3, 2, 3}));
    EXPECT_EQ(Widgets(A).AnchorCol(), 2);
    // Shift keeps the anchor at column 2, row 3 and moves the opposite corner to the pressed cell.
    Press(G, 4, 6, true);
    EXPECT_EQ(Rect(), (std::vector<int32_t>{2, 3, 4, 6}));
    // Shift with an arrow moves that same corner, here from column 4 to 3; the anchor does not
    // move.
    Key(G, VK_LEFT, true);
    EXPECT_EQ(Rect(), (std::vector<int32_t>{2, 3, 3, 6}));
    Key(G, VK_UP, true);
    EXPECT_EQ(Rect(), (std::vector<int32_t>{2, 3, 3, 5}));
    // The grid's own range must follow the area's selection, as it is what the user sees marked.
    EXPECT_EQ(G->CellRange().Right, 3);
    EXPECT_EQ(G->CellRange().Bottom, 5);
    A.actCopyExecute(nullptr);
    EXPECT_EQ(Clipboard()->AsText(), Text(2, 3, 3, 5));

    // Right-clicking inside keeps the rectangle for the pop-up menu's copy.
    Press(G, 3, 4, false, true);
    EXPECT_TRUE(Widgets(A).ClickInSelection());
    EXPECT_EQ(Rect(), (std::vector<int32_t>{2, 3, 3, 5}));
    A.popReportPopup(nullptr);
    EXPECT_TRUE(Widgets(A).mitReportCopy()->Enabled());
    // The clipboard already holds this same text from the copy above. Emptied first, it can only
    // be filled by the menu item.
    Clipboard()->SetAsText("");
    Widgets(A).mitReportCopy()->Click();
    EXPECT_EQ(Clipboard()->AsText(), Text(2, 3, 3, 5));

    // From a single cell Shift+Left reaches column 1 and stays there.
    Press(G, 2, 3);
    Key(G, VK_LEFT, true);
    EXPECT_EQ(Rect(), (std::vector<int32_t>{1, 3, 2, 3}));
    Key(G, VK_LEFT, true);
    // The second key press finds the corner already in column 1 and changes nothing.
    EXPECT_EQ(Rect(), (std::vector<int32_t>{1, 3, 2, 3}));
    EXPECT_EQ(Widgets(A).CurCol(), 1);

    // A plain key moves the current cell once: the grid does not move it again.
    Press(G, 2, 5);
    Key(G, VK_DOWN);
    EXPECT_EQ(Rect(), (std::vector<int32_t>{2, 6, 2, 6}));
    EXPECT_EQ(G->CurDisplayRow(), 6);
    // A page is as many rows as the grid shows at present, so the expected row is worked out from
    // the grid and held to the last row.
    const int32_t V = static_cast<int32_t>(G->GetVisibleRows());
    Press(G, 2, 5);
    Key(G, VK_NEXT);
    EXPECT_EQ(Widgets(A).CurRow(), std::min(5 + V, G->Rows()));
    // End goes to the last row and the last column together, and since Shift is not held the
    // anchor goes along.
    Key(G, VK_END);
    EXPECT_EQ(Widgets(A).CurRow(), G->Rows());
    EXPECT_EQ(Widgets(A).CurCol(), G->Cols());
    Key(G, VK_HOME, true);
    // The anchor is now the bottom right cell and the moving corner the top left one. The
    // rectangle is still given with the smaller numbers first and takes in the heading row.
    EXPECT_EQ(Rect(), (std::vector<int32_t>{1, 1, G->Cols(), G->Rows()}));

    A.actSelectAllExecute(nullptr);
    EXPECT_EQ(Rect(), (std::vector<int32_t>{1, 1, G->Cols(), G->Rows()}));
    A.actCopyExecute(nullptr);
    EXPECT_EQ(Clipboard()->AsText(), Text(1, 1, G->Cols(), G->Rows()));

    // A press outside every cell clears the model and the grid's selection.
    const TPoint Origin = ClientOrigin(G);
    SimulatedInput::ClickAt(G, Origin.X + 2, Origin.Y + G->ClientHeight() - 3);
    // All four sides are -1 when nothing is selected, and so is the anchor.
    EXPECT_EQ(Rect(), (std::vector<int32_t>{-1, -1, -1, -1}));
    EXPECT_EQ(Widgets(A).AnchorCol(), -1);
    EXPECT_FALSE(A.CanCopy());
}

TEST_F(ShippedArea, CopiesATwoByTwoRectangleExactly)
{
    ReportArea &A = Area();
    A.SelectReportTab(ReportArea::tabRawData);
    TtsGrid *G = Grid();
    // Known texts are put straight into the shown grid, so the expected copy does not depend on
    // the database.
    G->SetCellValue(2, 3, Variant("a"));
    G->SetCellValue(3, 3, Variant("b"));
    G->SetCellValue(2, 4, Variant("c"));
    G->SetCellValue(3, 4, Variant(""));
    Press(G, 2, 3);
    Press(G, 3, 4, true);
    A.actCopyExecute(nullptr);
    // The empty cell still has its tab before it, so the second line ends in one and the columns
    // stay aligned when pasted.
    EXPECT_EQ(Clipboard()->AsText(), "a\tb\nc\t");
}

// Keys typed into the report grid leave the current cell wholly shown in a
// window that is not a whole number of rows high.
TEST_F(ShippedArea, KeysLeaveTheCurrentCellWhollyShown)
{
    ReportArea &A = Area();
    A.SelectReportTab(ReportArea::tabRawData);
    TtsGrid *G = Grid();
    // The grid must hold far more rows than the six and a half shown, or the keys would have
    // nothing to scroll.
    ASSERT_GE(G->Rows(), 20);
    // Six whole rows under the fixed ones and half of the next.
    int32_t Fixed = 0;
    for (int32_t R = 0; R < G->FixedRowCount() + 1; ++R)
        Fixed += G->GetRowHeights(R);
    // The first row under the fixed ones; its height stands for all the rows that scroll.
    const int32_t RowH = G->GetRowHeights(G->FixedRowCount() + 1);
    // The difference between the outer and the client height is kept, so the client area itself
    // comes to the wanted size. With rows of 20 that is the fixed part plus 130.
    G->SetBounds(G->Left(), G->Top(), G->Width(),
                 G->Height() - G->ClientHeight() + Fixed + 6 * RowH + RowH / 2);
    G->SetFocus();
    SimulatedInput::Settle();
    // Compares the cell's rectangle with the full size of its row and column, less the grid line.
    // A cell cut off by the window's edge comes out smaller and fails.
    auto WhollyShown = [&] {
        TRect R = G->CalcCellRect(G->CurDisplayCol(), G->CurDisplayRow());
        return R.Right > R.Left &&
               R.Bottom - R.Top >= G->GetRowHeights(G->CurDisplayRow()) - G->HorzLineWidth() &&
               R.Right - R.Left >= G->GetColWidths(G->CurDisplayCol()) - G->VertLineWidth();
    };
    Press(G, 2, 3);
    SimulatedInput::KeyWith(&Window->Form, ssCtrl, VK_END);
    EXPECT_EQ(G->CurDisplayRow(), G->Rows());
    EXPECT_EQ(G->CurDisplayCol(), G->Cols());
    EXPECT_TRUE(WhollyShown());
    G->Update();
    Screenshot(G, "report_grid_ctrl_end");

    SimulatedInput::KeyWith(&Window->Form, ssCtrl, VK_HOME);
    EXPECT_EQ(G->CurDisplayRow(), 1);
    // The current cell is in heading row 1, which does not scroll, so the first scrolling row must
    // be at the top.
    EXPECT_EQ(G->TopRow(), G->FixedRowCount() + 1);
    for (int Page = 1; Page <= 3; ++Page) {
        const int32_t Before = G->CurDisplayRow();
        SimulatedInput::Key(&Window->Form, VK_NEXT);
        SCOPED_TRACE("page " + std::to_string(Page));
        // Each page must move the current row on, except from the last row, where staying is
        // right: with 20 rows and the cell on row 20, 20 is still greater than 19.
        EXPECT_GT(G->CurDisplayRow(), std::min(Before, G->Rows() - 1));
        EXPECT_TRUE(WhollyShown());
        if (Page == 1) {
            G->Update();
            Screenshot(G, "report_grid_page_down");
        }
    }
    // Starts where the third page ended, so single steps are also tried next to the window's
    // edges.
    for (uint16_t Key : {VK_DOWN, VK_RIGHT, VK_UP, VK_LEFT}) {
        SimulatedInput::Key(&Window->Form, Key);
        EXPECT_TRUE(WhollyShown()) << Key;
    }
}

TEST_F(ShippedArea, ScreenshotsOfEveryTab)
{
    ReportArea &A = Area();
    for (const Place &P : kPlaces) {
        GoTo(A, P);
        // The comparison shows every combination, so no single line is picked for it.
        if (P.Slot != kCrossCohort)
            PickLine(0);
        // Lets outstanding work finish, so the picture shows the tab's final state.
        SimulatedInput::Settle();
        Screenshot(&Window->Form, "report_area_slot" + std::to_string(P.Slot));
    }
}

} // namespace
