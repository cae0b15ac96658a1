// What the report area shows after printing or exporting, on the real main
// window offscreen: every set of reports the print and export options give
// (the cross-cohort summary developing, dying or both, over rows of their
// own ages and formats, with the other reports, for the selected cohort or
// all) sets the report manager's format, cohort and cross-cohort ages and
// risk for each report it writes. Afterwards the screen must show what its
// own controls say: the grid as before the command, the manager's choices
// those of the window's lists and radio buttons, also after a change of tab.
// A print whose cross-cohort rows asked for developing and dying used to
// leave the summary showing the dying figures under a Developing radio.
#include "MainWindowFixture.h"

#include "app/TfrmPrintExportOptions.h"
#include "app/TfrmPrintExportOptionsCrossCohort.h"
#include "grid/control/TtsGrid.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TTabControl.h"
#include "platform/vcl/Variant.h"
#include "reports/CrossCohortReport.h"

#include <string>
#include <vector>

using namespace mainwindowtest;

namespace {

using RowList = TfrmPrintExportOptionsCrossCohort::RowList;

// What the report area shows before the command, as the user set it.
struct Shown
{
    const char *Name;
    int32_t Tab;
    int32_t Sub;    // the sub-tab, -1 for none
    int32_t Cohort; // the line of the completed list (not on the summary)
    int32_t Format;
    bool Dying;         // the summary's radio
    int32_t Start, End; // the summary's age lists, -1 to leave them
    bool Sorted;        // the summary sorted by its estimate
};
const Shown ShownStates[] = {
    {"summary, developing, sorted", ReportArea::tabCrossCohort, -1, 0, 3, false, -1, -1, true},
    {"summary, dying, ages 10 to 50", ReportArea::tabCrossCohort, -1, 0, 4, true, 2, 9, false},
    {"age conditional dying, cohort 4", ReportArea::tabAgeConditional, 1, 3, 5, true, 1, 12, false},
    {"life table developing, cohort 2", ReportArea::tabLifeTable, 0, 1, 0, false, -1, -1, false},
};

struct CrossRow
{
    int32_t Start, End, Format;
};

// A set of reports as the options dialog and its cross-cohort rows give it.
struct OptionSet
{
    const char *Name;
    bool LifeTables, AgeConditional, RawData, Intermediate;
    bool CrossDeveloping, CrossDying;
    std::vector<CrossRow> Rows;
    bool AllCohorts;
};
const OptionSet OptionSets[] = {
    {"summary developing and dying", false, false, false, false, true, true, {{0, 17, 4}}, false},
    {"summary dying, two rows",
     false,
     false,
     false,
     false,
     false,
     true,
     {{3, 8, 0}, {5, 17, 7}},
     false},
    {"summary developing from 25", false, false, false, false, true, false, {{5, 17, 2}}, true},
    {"every other report", true, true, true, true, false, false, {}, false},
    {"everything, all cohorts", true, true, true, true, true, true, {{1, 3, 6}, {0, 17, 3}}, true},
};

void SetChecked(TCheckBox *Box, bool Want)
{
    if (Box->Enabled() && Box->Checked() != Want)
        SimulatedInput::Click(Box);
}

// Answers the options dialog with the set: the boxes clicked as the user
// clicks them, the rows chosen in the cross-cohort options.
void AnswerOptions(const OptionSet &O)
{
    DialogScript::QueueModal([&O](TForm *F) {
        auto *D = static_cast<TfrmPrintExportOptions *>(F);
        SetChecked(D->chkLifeTableInc, O.LifeTables);
        SetChecked(D->chkLifeTableMort, O.LifeTables);
        SetChecked(D->chkAgeCondInc, O.AgeConditional);
        SetChecked(D->chkAgeCondMort, O.AgeConditional);
        SetChecked(D->chkRawData, O.RawData);
        SetChecked(D->chkIntResultsInc, O.Intermediate);
        SetChecked(D->chkIntResultsMort, O.Intermediate);
        SetChecked(D->chkIntResultsPrev, O.Intermediate);
        SetChecked(D->chkCrossCohortInc, O.CrossDeveloping);
        SetChecked(D->chkCrossCohortMort, O.CrossDying);
        if (!O.Rows.empty()) {
            DialogScript::QueueModal([&O](TForm *Sub) {
                auto *R = static_cast<TfrmPrintExportOptionsCrossCohort *>(Sub);
                for (size_t I = 0; I < O.Rows.size(); ++I) {
                    if (static_cast<int32_t>(I) >= R->RowCount())
                        R->AddReport();
                    const int32_t Row = static_cast<int32_t>(I);
                    SimulatedInput::ChooseItem(R->RowCombo(Row, RowList::StartAge),
                                               O.Rows[I].Start);
                    SimulatedInput::ChooseItem(R->RowCombo(Row, RowList::EndAge), O.Rows[I].End);
                    SimulatedInput::ChooseItem(R->RowCombo(Row, RowList::Format), O.Rows[I].Format);
                }
                R->btnOK->Press();
            });
            SimulatedInput::Click(D->btnCrossCohortOptions);
        }
        D->rgpCohortSelection->SetItemIndex(O.AllCohorts ? 1 : 0);
        D->btnOK->Press();
    });
}

class ReportOptionsAfterOutput : public MainWindowTest
{
protected:
    ReportArea &Area() { return *Widgets(*Main).Report(); }
    ReportAreaTestAccess Report() { return Widgets(*Main).ReportWidgets(); }

    void Show(const Shown &S)
    {
        if (S.Tab != ReportArea::tabCrossCohort)
            SimulatedInput::ClickItem(Widgets(*Main).lbCompletedReports(), S.Cohort);
        Area().SelectReportTab(S.Tab);
        TTabControl *Sub = S.Tab == ReportArea::tabLifeTable        ? Report().tbcLifeTable()
                           : S.Tab == ReportArea::tabAgeConditional ? Report().tbcAgeConditional()
                                                                    : nullptr;
        if (Sub && Sub->TabIndex() != S.Sub)
            Sub->SelectTab(S.Sub);
        SimulatedInput::ChooseItem(Report().cmbOutputFormat(), S.Format);
        SimulatedInput::Click(S.Dying ? static_cast<TControl *>(Report().rdoDying())
                                      : static_cast<TControl *>(Report().rdoDeveloping()));
        if (S.Start >= 0) {
            SimulatedInput::ChooseItem(Report().cmbAgeStart(), S.Start);
            SimulatedInput::ChooseItem(Report().cmbAgeEnd(), S.End);
        }
        if (S.Sorted)
            Area().tsReportGridHeadingClick(Report().tsReportGrid(), 3);
    }

    // Every cell of the report grid, with the report's title.
    std::vector<std::string> Seen()
    {
        TtsGrid *Grid = Report().tsReportGrid();
        std::vector<std::string> All{std::to_string(Grid->Cols()) + "x" +
                                     std::to_string(Grid->Rows())};
        for (int32_t R = 1; R <= Grid->Rows(); ++R)
            for (int32_t C = 1; C <= Grid->Cols(); ++C)
                All.push_back(VarToStr(Grid->GetCellValue(C, R)));
        return All;
    }

    // The manager's choices are those of the window's controls.
    void ExpectManagerFollowsTheControls()
    {
        ReportMgr &M = *Main->ReportManager();
        EXPECT_EQ(M.GetOutputFormat(), Report().cmbOutputFormat()->ItemIndex());
        // The summary's choices count where it shows: another tab takes the
        // lists' ages again when it comes back to the summary.
        if (Area().GetCurrentSlot() == kCrossCohort) {
            CrossCohortReport *Cross = M.GetCrossCohortReport();
            ASSERT_NE(Cross, nullptr);
            // The summary's title says which it shows.
            const std::string Title = M.GetReportDescription(kCrossCohort).GetCString();
            const bool ShowsDying = Title.find("Die of") != std::string::npos ||
                                    Title.find("Dying of") != std::string::npos;
            EXPECT_EQ(ShowsDying, Report().rdoDying()->Checked()) << Title;
            EXPECT_EQ(Cross->GetStartAgeIndex(), Report().cmbAgeStart()->ItemIndex());
            EXPECT_EQ(Cross->GetEndAgeIndex(), Report().cmbAgeEnd()->ItemIndex() + 1);
        }
        if (Area().GetCurrentSlot() != kCrossCohort) {
            EXPECT_EQ(M.GetResultMatrix(),
                      Main->Matrix(Widgets(*Main).lbCompletedReports()->ItemIndex()));
        }
    }

    ScratchDir Out{"perlix-options"};
};

} // namespace

TEST_F(ReportOptionsAfterOutput, TheScreenShowsWhatItsControlsSayAfterEveryPrintAndExport)
{
    Start();
    Pick(0, {0, 1});
    Pick(1, {0, 1, 2});
    Widgets(*Main).mitExecute()->Click();
    ASSERT_EQ(Main->MatrixCount(), 6);
    int Cases = 0;
    for (const Shown &S : ShownStates)
        for (const OptionSet &O : OptionSets)
            for (bool Print : {true, false}) {
                SCOPED_TRACE(std::string(S.Name) + "; " + O.Name + "; " +
                             (Print ? "printed" : "exported"));
                Show(S);
                {
                    SCOPED_TRACE("before the command");
                    ExpectManagerFollowsTheControls();
                }
                const std::vector<std::string> Before = Seen();
                AnswerOptions(O);
                const std::string File =
                    (Out.Path() / ("out" + std::to_string(Cases) + (Print ? ".pdf" : ".txt")))
                        .string();
                DialogScript::QueueFileName(File);
                if (Print)
                    Widgets(*Main).mitPrint()->Click();
                else
                    Widgets(*Main).mitFileExportDataReports()->Click();
                EXPECT_TRUE(ShownMessageTexts().empty());
                EXPECT_TRUE(fs::exists(File));
                EXPECT_EQ(Seen(), Before);
                ExpectManagerFollowsTheControls();
                // Another tab and back: the same again.
                const int32_t Other = S.Tab == ReportArea::tabRawData ? ReportArea::tabLifeTable
                                                                      : ReportArea::tabRawData;
                Area().SelectReportTab(Other);
                Area().SelectReportTab(S.Tab);
                EXPECT_EQ(Seen(), Before);
                ExpectManagerFollowsTheControls();
                ++Cases;
            }
    EXPECT_EQ(Cases, 40);
    SimulatedInput::Settle();
    Screenshot("report_options_after_output");
}
