// The print and export report options: Init by incidence and slot, the
// order of the chosen entries, the format and rows sub-dialogs with their
// Cancel, the rows' age lists, adding and removing rows, the refusal of an
// empty choice, and pictures of the three dialogs.
#include "AppTestSupport.h"

#include "app/OptionsSettings.h"
#include "app/TfrmPrintExportOptions.h"
#include "app/TfrmPrintExportOptionsAgeCond.h"
#include "app/TfrmPrintExportOptionsCrossCohort.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TRadioGroup.h"

#include <string>
#include <tuple>
#include <vector>

namespace {

using RowList = TfrmPrintExportOptionsCrossCohort::RowList;

// Holds the settings and the three dialogs as members and points the program's globals at them for
// the length of one test. The dialogs reach each other through those globals, so a test can work a
// sub-dialog directly and then look at the main one.
class PrintExportOptions : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        appSettings = &Options;
        for (int age = 0; age <= 85; age += 5)
            Ages.push_back(age);
        // The last age stands for the open end: the end lists show it as "85+", not as a number.
        Ages.push_back(1000000);
        Options.OutputAges = Ages;
        frmPrintExportOptionsAgeCond = &AgeCond;
        frmPrintExportOptionsCrossCohort = &Rows;
        frmPrintExportOptions = &Dialog;
    }
    void TearDown() override
    {
        // The globals are cleared while the dialogs still exist, so none is left pointing at a
        // destroyed member.
        frmPrintExportOptions = nullptr;
        frmPrintExportOptionsCrossCohort = nullptr;
        frmPrintExportOptionsAgeCond = nullptr;
        appSettings = nullptr;
        WindowTest::TearDown();
    }
    // The chosen entries as (slot, format, start, end, risk, cross-cohort).
    std::vector<std::tuple<int, int, int, int, int, bool>> Entries()
    {
        KqVector<ReportStruct> list;
        Dialog.GetSelectedReports(list);
        std::vector<std::tuple<int, int, int, int, int, bool>> out;
        for (const ReportStruct &e : list)
            out.emplace_back(e.slot, e.format, e.start, e.end, e.risk, e.crossCohort);
        return out;
    }
    std::vector<std::string> Items(TComboBox *combo)
    {
        std::vector<std::string> items;
        for (int32_t i = 0; i < combo->Items()->Count(); ++i)
            items.push_back(combo->Items()->Get(i));
        return items;
    }
    // Each row's start, end and format choices.
    std::vector<std::tuple<int, int, int>> RowChoices()
    {
        // These are list positions, not ages. The end list starts one age later than the start
        // list, so with the ages of SetUp start 2 is age 10 and end 7 is age 40.
        std::vector<std::tuple<int, int, int>> rows;
        for (int32_t i = 0; i < Rows.RowCount(); ++i)
            rows.emplace_back(Rows.RowCombo(i, RowList::StartAge)->ItemIndex(),
                              Rows.RowCombo(i, RowList::EndAge)->ItemIndex(),
                              Rows.RowCombo(i, RowList::Format)->ItemIndex());
        return rows;
    }

    std::vector<double> Ages;
    OptionsSettings Options;
    // Both sub-dialogs are declared before the main dialog, so they are built before it and
    // destroyed after it.
    TfrmPrintExportOptionsAgeCond AgeCond{nullptr};
    TfrmPrintExportOptionsCrossCohort Rows{nullptr};
    TfrmPrintExportOptions Dialog{nullptr};
};

TEST_F(PrintExportOptions, InitChoosesTheShownReport)
{
    // One dialog is set up again for every pair of incidence and slot, so each Init must also
    // clear what the one before it chose.
    for (bool incidence : {true, false}) {
        for (int16_t slot : {0, 1, 2, 3, 4, 6, 7, 8, 9}) {
            SCOPED_TRACE("slot " + std::to_string(slot) + (incidence ? "" : " no incidence"));
            // The last three numbers are the format, the start and the end; they come back as the
            // row {2, 7, 5}, which puts the format last.
            Dialog.Init(ReportOutputMode::Print, incidence, static_cast<ReportSlot>(slot), 5, 2, 7);
            const bool inc = incidence;
            // Slot 6 checks both cross-cohort boxes when there is incidence and only the mortality
            // one when there is none. Slots 0, 1, 7 and 9 check nothing without incidence.
            const std::vector<bool> expected{
                inc && slot == 0, slot == 2,        inc && slot == 1, slot == 3, inc && slot == 7,
                slot == 8,        inc && slot == 9, inc && slot == 6, slot == 6, slot == 4};
            // Must list the boxes in the same order as the expected values above, since the two
            // are compared by position.
            const std::vector<bool> shown{
                Dialog.chkLifeTableInc->Checked(),    Dialog.chkLifeTableMort->Checked(),
                Dialog.chkAgeCondInc->Checked(),      Dialog.chkAgeCondMort->Checked(),
                Dialog.chkIntResultsInc->Checked(),   Dialog.chkIntResultsMort->Checked(),
                Dialog.chkIntResultsPrev->Checked(),  Dialog.chkCrossCohortInc->Checked(),
                Dialog.chkCrossCohortMort->Checked(), Dialog.chkRawData->Checked()};
            EXPECT_EQ(shown, expected);
            for (TCheckBox *box :
                 {Dialog.chkLifeTableInc, Dialog.chkAgeCondInc, Dialog.chkIntResultsInc,
                  Dialog.chkIntResultsPrev, Dialog.chkCrossCohortInc})
                EXPECT_EQ(box->Enabled(), incidence);
            EXPECT_TRUE(Dialog.chkLifeTableMort->Enabled());
            // The formats button follows the age-conditional boxes: slot 1 without incidence
            // checks neither, so the button stays off.
            const bool ageConditional = slot == 3 || (inc && slot == 1);
            EXPECT_EQ(Dialog.btnAgeCondOptions->Enabled(), ageConditional);
            EXPECT_EQ(Dialog.btnCrossCohortOptions->Enabled(), slot == 6);
            // The format is checked for slot 1 even without incidence, where the button that leads
            // to it is disabled.
            EXPECT_EQ(AgeCond.CheckedCount(), slot == 1 || slot == 3 ? 1 : 0);
            EXPECT_EQ(AgeCond.FormatBox(5)->Checked(), slot == 1 || slot == 3);
            // One cross-cohort row is laid out for every slot, not just for slot 6.
            EXPECT_EQ(RowChoices(), (std::vector<std::tuple<int, int, int>>{{2, 7, 5}}));
        }
    }
    EXPECT_EQ(Dialog.Caption(), "Print Report Options");
    EXPECT_TRUE(Dialog.rgpCitation->Enabled());
    // Moved to the first choice so that the 1 found after the export Init must have been set by
    // that Init.
    Dialog.rgpCitation->SetItemIndex(0);
    Dialog.Init(ReportOutputMode::Export, true, kLifeTableDeveloping, 3, 0, 0);
    EXPECT_EQ(Dialog.Caption(), "Export Report Options");
    EXPECT_FALSE(Dialog.rgpCitation->Enabled());
    EXPECT_EQ(Dialog.rgpCitation->ItemIndex(), 1);
}

using Entry = std::tuple<int, int, int, int, int, bool>;

TEST_F(PrintExportOptions, EntriesComeInTheirFixedOrder)
{
    Dialog.Init(ReportOutputMode::Print, true, kAgeConditionalDeveloping, 4, 0, 3);
    // Done before format 6 is added, because changing an age-conditional box puts the formats back
    // to the main window's 4.
    Dialog.chkAgeCondMort->SetChecked(true);
    AgeCond.FormatBox(6)->SetChecked(true);
    // Two formats, both risks: (1, f1), (3, f1), (1, f2), (3, f2).
    EXPECT_EQ(Entries(), (std::vector<Entry>{{1, 4, -1, -1, 0, false},
                                             {3, 4, -1, -1, 0, false},
                                             {1, 6, -1, -1, 0, false},
                                             {3, 6, -1, -1, 0, false}}));
    for (TCheckBox *box :
         {Dialog.chkLifeTableInc, Dialog.chkLifeTableMort, Dialog.chkRawData,
          Dialog.chkIntResultsInc, Dialog.chkIntResultsMort, Dialog.chkIntResultsPrev,
          Dialog.chkCrossCohortInc, Dialog.chkCrossCohortMort})
        box->SetChecked(true);
    // This resets the formats to 4 alone, so of the four age-conditional entries above only (3, 4)
    // is left.
    Dialog.chkAgeCondInc->SetChecked(false);
    // The added row comes in with end 3, like the first row; only its start and format are changed
    // below.
    Rows.AddReport();
    // Start item 5 is age 25 and end item 3 is age 20. The entries still list such a row as it
    // stands; the age check belongs to choosing by hand and to OK.
    Rows.RowCombo(1, RowList::StartAge)->SetItemIndex(5);
    Rows.RowCombo(1, RowList::Format)->SetItemIndex(2);
    // Changing an age-conditional box resets the formats to the main
    // window's. Tables carry the main window's format; rows their own, then
    // risk.
    EXPECT_EQ(Entries(), (std::vector<Entry>{{0, 4, -1, -1, 0, false},
                                             {2, 4, -1, -1, 0, false},
                                             {3, 4, -1, -1, 0, false},
                                             {4, 4, -1, -1, 0, false},
                                             {7, 4, -1, -1, 0, false},
                                             {8, 4, -1, -1, 0, false},
                                             {9, 4, -1, -1, 0, false},
                                             {6, 4, 0, 3, 0, true},
                                             {6, 2, 5, 3, 0, true},
                                             {6, 4, 0, 3, 1, true},
                                             {6, 2, 5, 3, 1, true}}));
}

TEST_F(PrintExportOptions, FormatSubDialog)
{
    Dialog.Init(ReportOutputMode::Print, true, kAgeConditionalDying, 2, 0, 0);
    Dialog.chkAgeCondInc->SetChecked(true);
    // Cancel puts back the formats as shown.
    DialogScript::QueueModal([this](TForm *) {
        // The script runs inside the modal show, so it has to be queued before the button that
        // opens the sub-dialog is pressed.
        AgeCond.FormatBox(2)->SetChecked(false);
        AgeCond.FormatBox(7)->SetChecked(true);
        AgeCond.btnCancel->Press();
    });
    Dialog.btnAgeCondOptions->Press();
    // Format 2 came from Init and was cleared in the script, and 7 was added there; both changes
    // are undone.
    EXPECT_TRUE(AgeCond.FormatBox(2)->Checked());
    EXPECT_FALSE(AgeCond.FormatBox(7)->Checked());
    EXPECT_TRUE(Dialog.chkAgeCondInc->Checked());
    // Choosing no format unchecks both age-conditional boxes.
    DialogScript::QueueModal([this](TForm *) {
        AgeCond.FormatBox(2)->SetChecked(false);
        AgeCond.btnOK->Press();
    });
    Dialog.btnAgeCondOptions->Press();
    // With both boxes cleared there is nothing left to choose formats for, so the button goes off
    // as well.
    EXPECT_FALSE(Dialog.chkAgeCondInc->Checked());
    EXPECT_FALSE(Dialog.chkAgeCondMort->Checked());
    EXPECT_FALSE(Dialog.btnAgeCondOptions->Enabled());
    Screenshot(&AgeCond, "TfrmPrintExportOptionsAgeCond");
}

TEST_F(PrintExportOptions, AgeListsFollowTheOutputAges)
{
    Dialog.Init(ReportOutputMode::Print, true, kCrossCohort, 3, 0, 0);
    std::vector<std::string> starts, ends;
    // Gives 18 starts, 0 to 85, and 18 ends, 5 to 85 and then "85+". The end at any position is
    // therefore the next age after the start at that position.
    for (int age = 0; age <= 85; age += 5) {
        starts.push_back(std::to_string(age));
        if (age > 0)
            ends.push_back(std::to_string(age));
    }
    ends.push_back("85+");
    EXPECT_EQ(Items(Rows.RowCombo(0, RowList::StartAge)), starts);
    EXPECT_EQ(Items(Rows.RowCombo(0, RowList::EndAge)), ends);
    EXPECT_EQ(Items(Rows.RowCombo(0, RowList::Format)).at(3), "1 in Number");

    // One age with a fraction gives every label a decimal, and a last age of 85 is a closed end
    // without the plus sign.
    Options.OutputAges = {0, 2.5, 5, 85};
    // The lists are filled by Init, so the new ages show only after another call.
    Dialog.Init(ReportOutputMode::Print, true, kCrossCohort, 3, 0, 0);
    EXPECT_EQ(Items(Rows.RowCombo(0, RowList::StartAge)),
              (std::vector<std::string>{"0.0", "2.5", "5.0"}));
    EXPECT_EQ(Items(Rows.RowCombo(0, RowList::EndAge)),
              (std::vector<std::string>{"2.5", "5.0", "85.0"}));
}

TEST_F(PrintExportOptions, RowsAreAddedRemovedAndRestored)
{
    Dialog.Init(ReportOutputMode::Print, true, kCrossCohort, 3, 1, 4);
    Rows.AddReport();
    Rows.AddReport();
    ASSERT_EQ(Rows.RowCount(), 3);
    // Rows are 28 high below a margin of 6, so the third one starts at 62.
    EXPECT_EQ(Rows.RowPanel(2)->Top(), 6 + 2 * 28);
    // Marks the row that is about to be removed; format 6 on the next line marks the one that must
    // survive.
    Rows.RowCombo(1, RowList::StartAge)->SetItemIndex(3);
    Rows.RowCombo(2, RowList::Format)->SetItemIndex(6);

    // A right-click on the second row removes it; the later row moves up.
    Rows.sbxAgesContextPopup(TPoint{20, 6 + 28 + 10});
    // The point's height of 44 lies in the second row, which runs from 34 to 62. The menu item's
    // click carries no position, so the pop-up handler has to note the row first.
    EXPECT_TRUE(Rows.mitRemoveReport->Enabled());
    Rows.mitRemoveReport->Click();
    EXPECT_EQ(RowChoices(), (std::vector<std::tuple<int, int, int>>{{1, 4, 3}, {1, 4, 6}}));
    EXPECT_EQ(Rows.RowPanel(1)->Top(), 6 + 28);
    // Two rows end at 62, so a height of 150 is below both: there is no single row to remove, but
    // all of them still can be.
    Rows.sbxAgesContextPopup(TPoint{20, 150});
    EXPECT_FALSE(Rows.mitRemoveReport->Enabled());
    EXPECT_TRUE(Rows.mitRemoveAllReports->Enabled());

    // A last row without an end age: adding does nothing.
    Rows.RowCombo(1, RowList::EndAge)->SetItemIndex(-1);
    Rows.mitAddReport->Click();
    EXPECT_EQ(Rows.RowCount(), 2);
    // Gives the row a valid end again, so that the next step tests only the start age.
    Rows.RowCombo(1, RowList::EndAge)->SetItemIndex(4);

    // An end not above the start is warned of at once and removed on OK.
    DialogScript::ClearMessages();
    // Chosen as a user would, so the change handler runs: start item 9 is age 45, above end item
    // 4, which is age 25.
    SimulatedInput::ChooseItem(Rows.RowCombo(1, RowList::StartAge), 9);
    EXPECT_EQ(ShownMessageTexts(),
              std::vector<std::string>{"End age must be greater than start age."});
    EXPECT_EQ(DialogScript::Messages().at(0).Caption, "Invalid Selection");
    DialogScript::QueueModal([this](TForm *) { Rows.btnOK->Press(); });
    Dialog.btnCrossCohortOptions->Press();
    EXPECT_EQ(RowChoices(), (std::vector<std::tuple<int, int, int>>{{1, 4, 3}}));

    // Cancel: rows added, removed or changed since the show are put back.
    Rows.AddReport();
    Rows.RowCombo(1, RowList::Format)->SetItemIndex(0);
    // Taken just before the show: {1, 4, 3} and {1, 4, 0}. Cancel must come back to exactly this.
    const auto shown = RowChoices();
    DialogScript::QueueModal([this](TForm *) {
        // Covers all three kinds of change in one show: a row added, a row changed and a row
        // removed.
        Rows.AddReport();
        Rows.RowCombo(0, RowList::StartAge)->SetItemIndex(7);
        Rows.RemoveReport(1);
        Rows.btnCancel->Press();
    });
    Dialog.btnCrossCohortOptions->Press();
    EXPECT_EQ(RowChoices(), shown);
    Screenshot(&Rows, "TfrmPrintExportOptionsCrossCohort");

    // No rows left: both cross-cohort boxes are cleared.
    DialogScript::QueueModal([this](TForm *) {
        Rows.mitRemoveAllReports->Click();
        Rows.btnOK->Press();
    });
    Dialog.btnCrossCohortOptions->Press();
    EXPECT_EQ(Rows.RowCount(), 0);
    EXPECT_FALSE(Dialog.chkCrossCohortInc->Checked());
    EXPECT_FALSE(Dialog.chkCrossCohortMort->Checked());
}

TEST_F(PrintExportOptions, AnEmptyChoiceIsRefused)
{
    for (ReportOutputMode mode : {ReportOutputMode::Print, ReportOutputMode::Export}) {
        Dialog.Init(mode, true, kEmptySlot, 3, 0, 0);
        DialogScript::ClearMessages();
        Dialog.btnOK->Press();
        // The mode's own word appears twice in the message, so both wordings are built from one
        // pattern.
        const std::string w = mode == ReportOutputMode::Print ? "print" : "export";
        EXPECT_EQ(ShownMessageTexts(),
                  std::vector<std::string>{"No reports have been selected to " + w +
                                           ". Please select one or more "
                                           "reports to " +
                                           w + "."});
        EXPECT_EQ(DialogScript::Messages().at(0).Caption, "Alert");
        // With no modal result set the dialog would stay open for another choice.
        EXPECT_EQ(Dialog.ModalResult(), mrNone);
    }
    // A single checked box is enough for OK to be accepted.
    Dialog.chkRawData->SetChecked(true);
    Dialog.btnOK->Press();
    EXPECT_EQ(Dialog.ModalResult(), mrOk);
    // Clears the mrOk left by the press above before the same dialog is shown.
    Dialog.SetModalResult(mrNone);
    Dialog.Init(ReportOutputMode::Print, true, kAgeConditionalDeveloping, 3, 0, 0);
    DialogScript::QueueModal([](TForm *F) {
        Screenshot(F, "TfrmPrintExportOptions");
        // Ends the modal show, which would otherwise go on waiting for an answer.
        F->SetModalResult(mrCancel);
    });
    Dialog.ShowModal();
}

} // namespace
