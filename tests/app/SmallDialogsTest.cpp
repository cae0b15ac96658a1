// The small dialogs' edge cases, one table: the questions that can stop
// asking, the four-answer question, the name prompts, the delete and export
// dialogs, the splash screen and the about box.
#include "AppTestSupport.h"
#include "app/TdlgClearSel.h"
#include "app/TdlgDeleteDb.h"
#include "app/TdlgExportDatabase.h"
#include "app/TdlgQuestionWithDoNotAskAgain.h"
#include "app/TdlgTextEntry.h"
#include "app/TfrmAbout.h"
#include "app/TfrmException.h"
#include "app/OptionsSettings.h"
#include "app/TfrmSplashScreen.h"
#include "app/TfrmYesNoYesToAll.h"
#include "app/WindowUtils.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TScreen.h"
#include "platform/vcl/TTimer.h"
#include "platform/vcl/VirtualKeys.h"

#include <functional>

namespace {

// Each scenario is a named lambda in one table. It queues what the user will do in DialogScript,
// opens a dialog, then checks the returned answer, the messages shown and the settings left
// behind. The queue has to be filled before the dialog call, because the call returns only once
// the scripted user has finished. All scenarios run inside one test and so share Options, Db and
// the screen settings. The loop at the end renews the script and the two warning flags before each
// one, and a scenario that changes anything else must expect later ones to see it. A separate test
// covers a missing help page.
class SmallDialogsTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The dialogs read and write their settings through this global, so the flags a case
        // checks in Options are the ones a dialog has just changed.
        appSettings = &Options;
    }
    void TearDown() override
    {
        // Options dies with the fixture, so the global must stop pointing at it here.
        appSettings = nullptr;
        // The delete dialog case leaves the screen at 120 pixels per inch. The scale factor is
        // computed separately from that setting, so it has to be computed again after the change.
        Screen->SetPixelsPerInch(0);
        ComputeScreenScaleFactor();
        WindowTest::TearDown();
    }
    OptionsSettings Options;
};

// Types a name into the text prompt and presses OK.
std::function<void(TForm *)> Answer(const std::string &Name)
{
    // Name is captured by value because the returned function runs later, when the dialog opens,
    // and by then the caller's temporary string is gone.
    return [Name](TForm *F) {
        auto *D = static_cast<TdlgTextEntry *>(F);
        D->Edit->SetText(Name);
        D->btnOK->Press();
        // A refused name leaves the prompt open with mrNone. Cancel then ends it, so a test sees
        // an empty result instead of a prompt that never closes.
        if (D->ModalResult() == mrNone)
            D->btnCancel->Press();
    };
}

TEST_F(SmallDialogsTest, EdgeCases)
{
    struct Case
    {
        const char *Name;
        std::function<void()> Run;
    };
    // The lambdas capture by reference and run in the order listed, all within this test's scope.
    const Case Cases[] = {
        {"warnings switched off answer at once",
         [&] {
             Options.ShowExportWarning = false;
             Options.ShowZeroAgeWarning = false;
             // No dialog is scripted, so the result has to be the default passed in. The two calls
             // pass different defaults, mrNo here and mrYes below, so a fixed answer would fail
             // one of them.
             EXPECT_EQ(TdlgQuestionWithDoNotAskAgain::Ask("Export?", "Warning", mrNo,
                                                          kAskBeforeDiscardingReports),
                       mrNo);
             EXPECT_EQ(
                 TdlgQuestionWithDoNotAskAgain::Ask("Zero?", "Warning", mrYes, kAskBeforeZeroAge),
                 mrYes);
             EXPECT_FALSE(DialogScript::HasModal());
         }},
        {"ticking the box and answering Cancel leaves the warning on",
         [&] {
             TdlgQuestionWithDoNotAskAgain Q(nullptr);
             DialogScript::QueueModal([&](TForm *) {
                 EXPECT_FALSE(Q.chkDoNotShowAgain->Checked());
                 // The button that Enter would press follows the mrNo argument given to
                 // AskQuestion.
                 EXPECT_TRUE(Q.btnNo->Default());
                 Q.chkDoNotShowAgain->Toggle();
                 Q.btnCancel->Press();
             });
             EXPECT_EQ(Q.AskQuestion("Export?", "Warning", mrNo, kAskBeforeDiscardingReports),
                       mrCancel);
             // The tick counts only together with a real answer. Cancel drops it, and the next
             // export will ask again.
             EXPECT_TRUE(Options.ShowExportWarning);
             DialogScript::QueueModal([&](TForm *) {
                 // The same dialog object is used again, so one toggle ends ticked only if the box
                 // was cleared when the question reopened. Had the earlier tick stayed, this would
                 // remove it and the warning would remain on.
                 Q.chkDoNotShowAgain->Toggle();
                 Q.btnYes->Press();
             });
             EXPECT_EQ(Q.AskQuestion("Export?", "Warning", mrNo, kAskBeforeDiscardingReports),
                       mrYes);
             EXPECT_FALSE(Options.ShowExportWarning);
         }},
        {"the four-answer question closed by its close box is shown again",
         [&] {
             TfrmYesNoYesToAll Q(nullptr);
             // The close box is not one of the four answers, so Ask shows the question once more
             // and takes the second queued script. Yes to All then comes back as 3.
             DialogScript::QueueModal(
                 [](TForm *F) { SimulatedInput::CloseBox(static_cast<TForm *>(F)); });
             DialogScript::QueueModal([&](TForm *) { Q.btnYesToAll->Press(); });
             EXPECT_EQ(Q.Ask("Import the formats?", "Formats"), 3);
             EXPECT_EQ(Q.Caption(), "Formats");
         }},
        {"a question asked again starts on Yes, not on the button last pressed",
         [&] {
             TfrmYesNoYesToAll Q(nullptr);
             DialogScript::QueueModal([](TForm *F) {
                 auto *W = static_cast<TfrmYesNoYesToAll *>(F);
                 EXPECT_TRUE(SimulatedInput::HasFocus(W->btnYes));
                 // Three tabs lead from Yes to No to All, and the space bar presses whichever
                 // button has the focus, giving 4.
                 for (int I = 0; I < 3; ++I)
                     SimulatedInput::Key(F, VK_TAB);
                 EXPECT_TRUE(SimulatedInput::HasFocus(W->btnNoToAll));
                 SimulatedInput::Key(F, VK_SPACE, ' ');
             });
             EXPECT_EQ(Q.Ask("Import the formats?", "Formats"), 4);
             // Enter goes to the focused button. If the focus had stayed on No to All from the
             // first asking, this would return 4 again instead of 1.
             DialogScript::QueueModal([](TForm *F) { SimulatedInput::Key(F, VK_RETURN, '\r'); });
             EXPECT_EQ(Q.Ask("Import the formats?", "Formats"), 1);
         }},
        {"a name of blanks is refused; blanks around a name stay",
         [&] {
             TdlgTextEntry D(nullptr);
             DialogScript::QueueModal(Answer("   "));
             // OK refuses the three blanks and keeps the prompt open, so Answer falls back to
             // Cancel and the caller receives an empty name.
             EXPECT_EQ(D.GetUniqueDatabaseName(Db, "New Database"), "");
             EXPECT_EQ(ShownMessageTexts(),
                       std::vector<std::string>{"The field may not be blank."});
             EXPECT_EQ(DialogScript::Messages()[0].Caption, "Invalid Entry");
             DialogScript::QueueModal(Answer("  Mine "));
             // Blanks count only in deciding whether the name is empty. They are not trimmed from
             // the result.
             EXPECT_EQ(D.GetUniqueDatabaseName(Db, "New Database"), "  Mine ");
         }},
        {"a database name in use asks again",
         [&] {
             Db.Names = {"Scotland"};
             TdlgTextEntry D(nullptr);
             DialogScript::QueueModal(Answer("Scotland"));
             // The check for a name in use comes after OK has closed the prompt, unlike the check
             // for blanks. The prompt is therefore opened a second time and needs a second script.
             DialogScript::QueueModal(Answer("Wales"));
             EXPECT_EQ(D.GetUniqueDatabaseName(Db, "New Database"), "Wales");
             EXPECT_EQ(ShownMessageTexts(),
                       std::vector<std::string>{
                           "The name 'Scotland' is already being used by another database."});
             EXPECT_EQ(DialogScript::Messages()[0].Caption, "Invalid Database Name");
         }},
        {"a cohort keeps its own name; another cohort's is refused",
         [&] {
             Db.Cohorts = {"Baseline", "Higher"};
             TdlgTextEntry D(nullptr);
             DialogScript::QueueModal(Answer("Baseline"));
             // The last argument is the name the cohort already has. It is in the list of names in
             // use, yet it must not count as a clash, or a rename that changes nothing would be
             // refused.
             EXPECT_EQ(D.GetUniqueCohortName(Db, "Rename", false, false, "Baseline"), "Baseline");
             EXPECT_EQ(D.Label->Caption(), "Enter a name for this cohort:");
             EXPECT_TRUE(DialogScript::Messages().empty());
             DialogScript::QueueModal(Answer("Higher"));
             // The refused name reopens the prompt, and cancelling there gives an empty name.
             DialogScript::QueueModal(
                 [](TForm *F) { static_cast<TdlgTextEntry *>(F)->btnCancel->Press(); });
             EXPECT_EQ(D.GetUniqueCohortName(Db, "New", false, true, ""), "");
             // Passing true as the fourth argument selects the wording for the initial cohort.
             EXPECT_EQ(D.Label->Caption(), "Enter a name for the initial cohort:");
             EXPECT_EQ(ShownMessageTexts(),
                       std::vector<std::string>{
                           "The name 'Higher' is already being used by another cohort."});
         }},
        {"the clear-selection box follows what may be cleared",
         [&] {
             TdlgClearSel D(nullptr);
             // The box is ticked first to show that the tick alone does not decide: once clearing
             // is not allowed, ClearSelections is false.
             D.chkClearSelections->SetChecked(true);
             D.SetCanClear(true);
             EXPECT_TRUE(D.chkClearSelections->Checked());
             D.SetCanClear(false);
             EXPECT_FALSE(D.chkClearSelections->Enabled());
             EXPECT_FALSE(D.ClearSelections);
         }},
        {"the delete dialog is at least 300 wide, else the label and 100, scaled",
         [&] {
             for (int32_t Ppi : {96, 120}) {
                 Screen->SetPixelsPerInch(Ppi);
                 // The factor must be current before the dialog is built, since its sizes are
                 // multiplied by it.
                 ComputeScreenScaleFactor();
                 const double Scale = ScreenScaleFactor();
                 for (const char *Kind : {"short", "long"}) {
                     struct Named : FakeCatalog
                     {
                         std::string Name;
                         AnsiString GetDbName(int16_t, int16_t) override { return Name; }
                     } Catalogue;
                     // The two names put the label on either side of the 300 limit, so both
                     // branches of the width rule run at each resolution.
                     Catalogue.Name = std::string(Kind) == "short"
                                          ? "Scotland"
                                          : "Incidence and mortality of every cancer site in "
                                            "Scotland, 2012-2016";
                     Catalogue.Files = {"/data/protected/ud001.txd", "/data/protected/ud001.kqs"};
                     dbCatalog = &Catalogue;
                     TdlgDeleteDb D(nullptr);
                     D.Init(0, 1);
                     const int32_t Label = D.Label1->Width();
                     // The label is compared unscaled, and the product is cut to a whole number. A
                     // label of 299 gives 300 and one of 300 gives 400; with a factor of 1.25
                     // these become 375 and 500.
                     EXPECT_EQ(D.Width(),
                               static_cast<int32_t>((Label >= 300 ? Label + 100 : 300) * Scale))
                         << Kind << " " << Ppi;
                     // Guards the test itself: if a font change moved a name across the limit, one
                     // branch would silently go untested.
                     EXPECT_EQ(std::string(Kind) == "long", Label >= 300);
                     EXPECT_EQ(D.lbFiles->Count(), 2);
                     EXPECT_LE(D.lbFiles->Left() + D.lbFiles->Width(), D.Width());
                     // Collapsed, the list does not show under the buttons.
                     EXPECT_FALSE(D.lbFiles->Visible());
                     D.btnListFiles->Press();
                     // The height is also cut after scaling: with a factor of 1.25, 281 becomes
                     // 351.25 and then 351, while the collapsed 136 becomes exactly 170.
                     EXPECT_EQ(D.Height(), static_cast<int32_t>(281 * Scale));
                     EXPECT_EQ(D.btnListFiles->Caption(), "&Hide Files <<");
                     EXPECT_TRUE(D.lbFiles->Visible());
                     D.btnListFiles->Press();
                     EXPECT_EQ(D.Height(), static_cast<int32_t>(136 * Scale));
                     EXPECT_FALSE(D.lbFiles->Visible());
                     // Catalogue ends with this pass of the loop, so the global must go back to
                     // the fixture's catalogue first.
                     dbCatalog = &Db;
                 }
             }
         }},
        {"a database whose files cannot be listed is deleted without the list",
         [&] {
             Db.FilesFail = true;
             TdlgDeleteDb D(nullptr);
             D.Init(1, 1);
             EXPECT_FALSE(D.btnListFiles->Enabled());
             // Without a list of files there is nothing to offer for deletion, so the option is
             // both cleared and locked.
             EXPECT_FALSE(D.chkDeleteDataFiles->Checked());
             EXPECT_FALSE(D.chkDeleteDataFiles->Enabled());
             // Db is shared with the cases that follow, which need its files to be listed again.
             Db.FilesFail = false;
         }},
        {"two databases selected give one export file in list order",
         [&] {
             Db.CurrentType = 1;
             Db.CurrentNumber = 1;
             TdlgExportDatabase D(nullptr);
             DialogScript::QueueFileName("/tmp/two");
             DialogScript::QueueModal([&](TForm *) {
                 EXPECT_EQ(D.lbDatabases->Count(), 4);
                 EXPECT_EQ(D.lbDatabases->ItemIndex(), 3); // the current database
                 // Adds a second item to the current database, which is already selected at index
                 // 3. It is picked later but exported first, as the indexes 1 and 3 show.
                 D.lbDatabases->SetSelected(1, true);
                 D.btnExport->Press();
             });
             EXPECT_EQ(D.ShowModal(), mrOk);
             EXPECT_EQ(D.SaveDialog1->Title, "Export \"Database 1.1\"");
             // The name was queued without an extension, and the dialog adds .lmd.
             EXPECT_EQ(Db.ExportPath, "/tmp/two.lmd");
             EXPECT_EQ(Db.ExportIndexes, (std::vector<int16_t>{1, 3}));
         }},
        {"exporting with no database focused",
         [&] {
             Db.CurrentType = -1;
             Db.CurrentNumber = -1;
             TdlgExportDatabase D(nullptr);
             DialogScript::QueueModal([&](TForm *) {
                 EXPECT_FALSE(D.btnExport->Enabled());
                 // Double-clicking the list is another way to export that the disabled button does
                 // not block, so the handler has to check the selection itself.
                 D.lbDatabases->OnDblClick(D.lbDatabases);
             });
             EXPECT_EQ(D.ShowModal(), mrCancel);
             EXPECT_EQ(ShownMessageTexts(),
                       std::vector<std::string>{"Please select a database to export."});
             EXPECT_EQ(DialogScript::Messages()[0].Caption, "Alert");
         }},
        {"the splash screen closes by its timer or a click",
         [&] {
             TfrmSplashScreen Timed(nullptr);
             EXPECT_EQ(Timed.Timer1->Interval(), 8000u);
             EXPECT_TRUE(Timed.Timer1->Enabled());
             Timed.Show();
             // Fires the timer by hand, so the test does not wait the eight seconds.
             Timed.Timer1->Fire();
             EXPECT_FALSE(Timed.Visible());
             EXPECT_FALSE(Timed.Timer1->Enabled());
             TfrmSplashScreen Clicked(nullptr);
             Clicked.Show();
             SimulatedInput::Click(Clicked.Panel1);
             EXPECT_FALSE(Clicked.Visible());
         }},
        {"the about box",
         [&] {
             TfrmAbout About(nullptr);
             EXPECT_EQ(About.lblTitle->Caption(), "Perlix 6.3.1 - August 2008");
             EXPECT_NE(About.rteCitation->Text().find("version 6.3.1."), std::string::npos);
             // The search is case-sensitive, so the word "version" in the citation does not match;
             // only a leftover VER in capitals would.
             EXPECT_EQ(About.rteCitation->Text().find("VER"), std::string::npos);
             About.popCitation->OnPopup(About.popCitation);
             EXPECT_FALSE(About.mitCitationCopy->Enabled());
             About.mitCitationSelectAll->Click();
             // Copy is enabled or disabled when the menu pops up, not when the selection changes,
             // so the handler has to run again after Select All.
             About.popCitation->OnPopup(About.popCitation);
             EXPECT_TRUE(About.mitCitationCopy->Enabled());
             About.mitCitationCopy->Click();
             EXPECT_EQ(TRichEdit::ClipboardText(), About.rteCitation->Text());
             About.Show();
             SimulatedInput::Click(About.lblEmail);
             SimulatedInput::Click(About.lblWebsite);
             EXPECT_EQ(DialogScript::OpenedUrls(),
                       (std::vector<std::string>{std::string("mailto:") + SupportAddress,
                                                 ProductWebPage}));
             // From here opening an address fails, and each label must report that in its own
             // words.
             DialogScript::SetUrlsOpen(false);
             SimulatedInput::Click(About.lblEmail);
             SimulatedInput::Click(About.lblWebsite);
             EXPECT_EQ(ShownMessageTexts(),
                       (std::vector<std::string>{
                           std::string("Cannot send mail to ") + SupportAddress,
                           std::string("Cannot open Internet browser to view Perlix Web site (") +
                               ProductWebPage + ")."}));
         }},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        // A fresh script for each case, so the first entry in Messages() belongs to the case that
        // reads it.
        DialogScript::Install();
        // The first two cases switch warnings off, and a warning left off would answer later
        // questions without showing them.
        Options.ShowExportWarning = true;
        Options.ShowZeroAgeWarning = true;
        C.Run();
    }
}

} // namespace

namespace {

TEST_F(SmallDialogsTest, AMissingHelpPageIsReported)
{
    ShowHelpTopic(nullptr, "No_Such_Topic");
    EXPECT_EQ(ShownMessageTexts(), std::vector<std::string>{"The Perlix Help file was not found."});
    EXPECT_EQ(DialogScript::Messages()[0].Caption, "Perlix Help Error");
    // The missing page is noticed before anything is opened, so no address is handed on.
    EXPECT_TRUE(DialogScript::OpenedUrls().empty());
}

} // namespace
