// The import windows: the database list, the value window a variable's
// codes and labels are taken from, and the column and cohort windows with
// the note they build.
#include "DbuiFixtures.h"
#include "database/TLMSADatabase.h"
#include "dbui/TfrmImportDb.h"
#include "dbui/TfrmSAEditData.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TRadioButton.h"
#include "tests/platform/vcl/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace dbuitest;

namespace {

// Drives the import windows with scripted clicks, then checks what they show and what the import
// hands back. A test queues one handler for each modal window, in the order the windows will open,
// and then calls Execute, during which the handlers run. Pressing OK in one window opens the next
// before the press returns, so the handlers nest, and an outer one goes on only after the inner
// window has closed. The handlers cast the form without a check, so a change in the order of the
// windows must be matched in the queue.
class ImportWindows : public ::testing::Test
{
public:
    ImportWindows()
    {
        DialogScript::Install();
        Host.Manager = &Source.Manager;
        Sa.Write("SA.des", "");
        Source.Manager.SetDbDir(2, (Sa.Path().string() + "/").c_str());
        // Gives the manager a second database, of type 2, for the list to leave out: the first
        // test expects a single entry.
        Source.Manager.CreateDb("What If", 2);
    }
    ~ImportWindows() override { DialogScript::Remove(); }

    TestHost Host;
    UserDatabase Source{false, false};
    ScratchDir Sa;
    // Import takes the address of Host, and Workspace takes those of Host and Import, so the
    // members must keep this order: they are built from the top down and destroyed in reverse.
    TfrmImportDb Import{nullptr, &Host};
    TfrmSAEditData Workspace{nullptr, &Host, &Import};
};

} // namespace

// Value mode: the chosen variable's values, all of them at first, reach
// the caller with their codes and labels; Help does nothing there.
TEST_F(ImportWindows, ValueModeGivesAVariablesCodesAndLabels)
{
    DialogScript::QueueModal([&](TForm *F) {
        auto *D = static_cast<TfrmImportDb *>(F);
        // Only protected and user-defined databases are offered.
        EXPECT_EQ(D->lbDatabases->Count(), 1);
        // Nothing is selected when the list opens, and OK waits for a choice.
        EXPECT_FALSE(D->btnOK->Enabled());
        SimulatedInput::ClickItem(D->lbDatabases, 0);
        EXPECT_TRUE(D->btnOK->Enabled());
        SimulatedInput::Settle();
        Screenshot(D, "import_database_list");
        // This one press accounts for the single topic expected in Host.HelpTopics after Execute.
        D->btnHelp->Press();
        D->btnOK->Press();
    });
    DialogScript::QueueModal([&](TForm *F) {
        auto *V = static_cast<TfrmSelectVariable *>(F);
        EXPECT_EQ(V->lbVariables->Count(), 2);
        EXPECT_FALSE(V->btnOK->Enabled());
        SimulatedInput::ClickItem(V->lbVariables, 1);
        EXPECT_EQ(V->lvValues->ItemCount(), 4);
        EXPECT_EQ(V->SelectedCodes().size(), 4u) << "every value starts chosen";
        // A click replaces the selection rather than adding to it, so four chosen values become
        // one. Lists count from 0: item 2 is the third value, with code 3 and label East.
        SimulatedInput::ClickItem(V->lvValues, 2);
        SimulatedInput::Settle();
        Screenshot(V, "import_select_variable");
        V->btnOK->Press();
    });
    EXPECT_EQ(Import.Execute(kImportValues), mrOk);
    // Opened for a cohort variable's values, Help shows that editor's page.
    EXPECT_EQ(Host.HelpTopics, std::vector<std::string>{"Adding_and_Editing_a_Cohort_Variable"});
    // The selection is read after the value window has closed, so it has to outlast the modal run.
    // The size is asserted, not just expected, because the next lines index the first element.
    ASSERT_EQ(Import.frmSelectVariable->SelectedCodes().size(), 1u);
    EXPECT_STREQ(Import.frmSelectVariable->SelectedCodes()[0].GetCString(), "3");
    EXPECT_STREQ(Import.frmSelectVariable->SelectedLabels()[0].GetCString(), "East");
    // Cancelling the inner window leaves the list open; its Cancel closes it.
    DialogScript::QueueModal([&](TForm *F) {
        auto *D = static_cast<TfrmImportDb *>(F);
        SimulatedInput::ClickItem(D->lbDatabases, 0);
        D->btnOK->Press();
        // The inner window has come and gone by now. mrNone shows that its cancel did not spread
        // to the list.
        EXPECT_EQ(D->ModalResult(), mrNone);
        D->btnCancel->Press();
    });
    // Answers the value window that the OK press above opens, without touching its controls.
    DialogScript::QueueModal([](TForm *F) { static_cast<TForm *>(F)->SetModalResult(mrCancel); });
    EXPECT_EQ(Import.Execute(kImportValues), mrCancel);
}

// Column mode: the boxes follow the dependent column and the source, the
// dependent choice reaches the workspace, Import waits for every variable,
// and the note lists what was taken.
TEST_F(ImportWindows, ColumnModeChoosesColumnsAndACohortWithItsNote)
{
    struct Case
    {
        const char *Name;
        bool Autonotes;
        bool OnlyCancer;
        std::string Note;
    };
    // Female is item 1 of Sex and West is item 3 of Region, so this text, the clicks in the cohort
    // window and the positions checked after Execute have to change together.
    const std::string Selection = "   Selection:\r\n      Sex = Female\r\n      Region = West\r\n";
    const std::vector<Case> Cases{
        {"two mortality columns: no dependent block", true, false,
         "* Importing *\r\n   Database:\r\n      Edit Test\r\n   Columns:\r\n"
         "      Cancer Mortality\r\n      All Causes Mortality\r\n" +
             Selection},
        {"one mortality column names the dependent one", true, true,
         "* Importing *\r\n   Database:\r\n      Edit Test\r\n   Columns:\r\n"
         "      Cancer Mortality\r\n   Dependent Column:\r\n      Other Causes Mortality\r\n" +
             Selection},
        {"without Autonotes the note stays empty", false, false, ""},
    };
    // Other causes is the dependent column before any window opens, so its box starts cleared and
    // disabled. Each pass ends on the same choice, which gives the next pass the same start.
    Workspace.rdoOtherDeathsDependent->ClickButton();
    Import.SetWorkspace(&Workspace);
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        Workspace.chkAutonotes->SetChecked(C.Autonotes);
        DialogScript::QueueModal([](TForm *F) {
            auto *D = static_cast<TfrmImportDb *>(F);
            SimulatedInput::ClickItem(D->lbDatabases, 0);
            D->btnOK->Press();
        });
        DialogScript::QueueModal([&](TForm *F) {
            auto *D = static_cast<TfrmImportDbColumns *>(F);
            EXPECT_EQ(D->lblDatabaseName->Caption(), "Edit Test");
            // A source without incidence offers none.
            EXPECT_FALSE(D->chkIncidence->Checked());
            EXPECT_FALSE(D->chkIncidence->Enabled());
            EXPECT_FALSE(D->chkOtherCausesMortality->Checked());
            EXPECT_FALSE(D->chkOtherCausesMortality->Enabled());
            // Another dependent column frees the box, still unchecked, and
            // the workspace follows the choice.
            D->rdoCancerMortalityDependent->ClickButton();
            EXPECT_TRUE(D->chkOtherCausesMortality->Enabled());
            EXPECT_FALSE(D->chkOtherCausesMortality->Checked());
            EXPECT_EQ(Workspace.DependentColumn(), 3);
            D->rdoOtherCausesMortalityDependent->ClickButton();
            EXPECT_EQ(Workspace.DependentColumn(), 4);
            // Cancer lost its tick while it was the dependent column, and giving that role back to
            // other causes does not restore it.
            EXPECT_FALSE(D->chkCancerMortality->Checked()) << "a box unchecked stays so";
            // Ticking Cancer by hand leaves Cancer and All Causes chosen, or Cancer alone once the
            // next toggle clears All Causes. The pass after the cancer-only one needs All Causes
            // ticked again, so the boxes must not carry over from one opening to the next.
            D->chkCancerMortality->Toggle();
            if (C.OnlyCancer)
                D->chkAllCausesMortality->Toggle();
            SimulatedInput::Settle();
            Screenshot(D, "import_columns");
            D->btnOK->Press();
        });
        DialogScript::QueueModal([&](TForm *F) {
            auto *D = static_cast<TfrmImportCohort *>(F);
            EXPECT_EQ(D->lblImportColumns->Caption(),
                      C.OnlyCancer ? "Cancer Mortality" : "Cancer Mortality, All Causes Mortality");
            SimulatedInput::ClickItem(D->lvVariables, 0);
            EXPECT_EQ(D->lblItemCount->Caption(), "3");
            SimulatedInput::ClickItem(D->lbValues, 1);
            EXPECT_FALSE(D->btnImport->Enabled()) << "until every variable has a value";
            SimulatedInput::ClickItem(D->lvVariables, 1);
            SimulatedInput::ClickItem(D->lbValues, 3);
            EXPECT_TRUE(D->btnImport->Enabled());
            SimulatedInput::Settle();
            Screenshot(D, "import_cohort");
            // Accepting here has to end all three nested windows, since no handler presses
            // anything afterwards and Execute must return mrOk.
            D->btnImport->Press();
        });
        EXPECT_EQ(Import.Execute(kImportColumns), mrOk);
        const TImportChoice Choice = Import.Choice();
        EXPECT_EQ(Choice.Note, C.Note);
        EXPECT_EQ(Choice.Positions.size(), 2u);
        EXPECT_EQ(Choice.Positions[0], 1);
        EXPECT_EQ(Choice.Positions[1], 3);
        // Entry 3 follows the All Causes box, which is cleared only in the cancer-only case.
        EXPECT_EQ(Choice.Columns[3], !C.OnlyCancer);
    }
    // No column chosen: OK cannot be pressed.
    DialogScript::QueueModal([](TForm *F) {
        auto *D = static_cast<TfrmImportDb *>(F);
        SimulatedInput::ClickItem(D->lbDatabases, 0);
        D->btnOK->Press();
        // Runs once the columns window has been cancelled. The list is still open then and needs
        // its own Cancel before Execute can return.
        D->btnCancel->Press();
    });
    DialogScript::QueueModal([](TForm *F) {
        auto *D = static_cast<TfrmImportDbColumns *>(F);
        // Cancer and All Causes start ticked and the other two boxes cleared, so these two toggles
        // leave no column chosen.
        D->chkCancerMortality->Toggle();
        D->chkAllCausesMortality->Toggle();
        EXPECT_FALSE(D->btnOK->Enabled());
        D->btnCancel->Press();
    });
    EXPECT_EQ(Import.Execute(kImportColumns), mrCancel);
}
