// The database selection dialog over a catalogue of two protected and two
// user-defined databases: the list and the preview, loading with and
// without the selections, and the failed check with its offer to delete.
#include "AppTestSupport.h"
#include "SessionFixtures.h"
#include "app/TdlgClearSel.h"
#include "app/TdlgDeleteDb.h"
#include "app/TfrmDatabaseSelect.h"
#include "app/TfrmHelp.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/VirtualKeys.h"

using namespace sessiontest;

namespace {

// Records what the dialog asks of its host. A test sets Selected beforehand, which decides whether
// the clear-selections dialog comes up, and afterwards reads Loads and Messages.
class Host : public DatabaseSelectHost
{
public:
    bool Selected = false;
    std::vector<std::string> Loads;
    bool AnyValuesSelected() override { return Selected; }
    // Each load becomes one line of kind, number and mode, so user database 2 with its selections
    // kept reads "1 2 keep".
    void LoadDatabase(int16_t Kind, int16_t Number, bool Keep) override
    {
        Loads.push_back(std::to_string(Kind) + " " + std::to_string(Number) +
                        (Keep ? " keep" : " clear"));
    }
    // The message gets Owner as its owner, and in the VCL an owner frees what it owns. The
    // pointers kept in Messages serve for counting and must not be followed once the dialog is
    // gone.
    TForm *MakeLoadingMessage(TForm *Owner) override
    {
        auto *Message = new TForm(Owner);
        Message->SetBounds(0, 0, 200, 60);
        Message->SetCaption("Loading");
        Messages.push_back(Message);
        return Message;
    }
    std::vector<TForm *> Messages;
};

class DatabaseSelectTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The user databases come first because the protected directory below takes its copies of
        // m.txd and m.kqs from them.
        MakeUserDatabases(user, manager);
        std::string Protected;
        for (const char *Name : {"m.txd", "m.kqs"})
            protectedDir.Write(Name, ReadWholeFile(user / Name));
        // Database1 is complete apart from an incidence file, so its preview says No there.
        // Database2 names missing.txd, which is not written, so it is listed and previewed but
        // fails its check on OK.
        protectedDir.Write(
            "protected.des",
            Crlf("[Database1]\nName=Alpha\nNumberOfCovars=1\nCohortVariable1=Sex\n"
                 "MortalityFile=m.txd\nFollowbackYear=1975\nDataYears=1990-1999\n"
                 "Submission=Nov 2000\nDbNote1=The first note.\nDbNote2=The second.\n"
                 "[Format=D1_Sex]\n1=Male\n2=Female\n"
                 "[Database2]\nName=Broken\nNumberOfCovars=1\nCohortVariable1=Sex\n"
                 "MortalityFile=missing.txd\nFollowbackYear=1899\n"
                 "[Format=D2_Sex]\n1=Male\n2=Female\n"));
        manager.SetDbDir(0, (protectedDir.Path().string() + "/").c_str());
        // Kind 1 is user-defined and kind 0 protected. Making number 2 of kind 1 current is what
        // lets the dialog open with "Test" chosen, the fourth line of the list.
        manager.LoadDatabase(1, 2, false);
    }

    // Shows the dialog modally; Action runs while it shows, and Inner
    // answers the dialogs it opens in turn.
    int32_t Show(std::function<void(TfrmDatabaseSelect &)> Action,
                 std::function<void(TForm *)> Inner = nullptr)
    {
        // A new dialog is built for each call, while the manager, the host and the two inner
        // dialogs belong to the fixture and keep their state between calls.
        TfrmDatabaseSelect Dialog(nullptr, &manager, &host, &clearSel, &deleteDb);
        // Scripts are queued before ShowModal, which does not return until the dialog ends, and in
        // the order the dialogs appear: this one first, then the one it opens. Some actions leave
        // ModalResult at mrNone and still count on ShowModal returning after they have run.
        DialogScript::QueueModal([&](TForm *) { Action(Dialog); });
        if (Inner)
            DialogScript::QueueModal(Inner);
        return Dialog.ShowModal();
    }

    // Members are destroyed in reverse order, so the directories outlast the manager that reads
    // from them.
    ScratchDir user;
    ScratchDir protectedDir;
    DbMgr manager;
    Host host;
    TdlgClearSel clearSel{nullptr};
    TdlgDeleteDb deleteDb{nullptr};
};

std::vector<std::string> Lines(TListBox *List)
{
    std::vector<std::string> Out;
    for (int32_t I = 0; I < List->Count(); ++I)
        Out.push_back(List->Item(I));
    return Out;
}

TEST_F(DatabaseSelectTest, ListsEveryDatabaseAndPreviewsTheChosenOne)
{
    Show([&](TfrmDatabaseSelect &D) {
        EXPECT_EQ(D.Caption(), "Select Database");
        // Protected databases come before user-defined ones, which gives the indexes used
        // throughout: 0 and 1 are kind 0, 2 and 3 are kind 1.
        EXPECT_EQ(Lines(D.lbDatabases),
                  (std::vector<std::string>{"Alpha", "Broken", "Other", "Test"}));
        // The current database, the user-defined "Test", is chosen.
        EXPECT_EQ(D.lbDatabases->ItemIndex(), 3);
        EXPECT_EQ(D.lblDbName->Caption(), "Test");
        EXPECT_EQ(D.lblDbType->Caption(), "User-defined database");
        EXPECT_EQ(D.lblContainsIncidence->Caption(), "Yes");
        EXPECT_EQ(D.lblRatesOrCounts->Caption(), "Counts and Populations");
        EXPECT_EQ(D.lblFollowbackYear->Caption(), "--");
        EXPECT_EQ(D.lblDataYear->Caption(), "--");
        EXPECT_EQ(D.lblSubmission->Caption(), "--");
        Screenshot(&D, "database_select_user");

        D.lbDatabases->SetItemIndex(0);
        // In the VCL, setting ItemIndex from code does not raise OnClick, so the handler that
        // refreshes the preview is called by hand.
        D.lbDatabases->OnClick(D.lbDatabases);
        EXPECT_EQ(D.lblDbName->Caption(), "Alpha");
        EXPECT_EQ(D.lblDbType->Caption(), "Perlix database");
        EXPECT_EQ(D.lblContainsIncidence->Caption(), "No");
        EXPECT_EQ(D.lblFollowbackYear->Caption(), "1975");
        EXPECT_EQ(D.lblDataYear->Caption(), "1990-1999");
        EXPECT_EQ(D.lblSubmission->Caption(), "Nov 2000");
        // Each note is followed by a line end and an empty line, the last one included.
        EXPECT_EQ(D.memNotes->Text(), "The first note.\r\n\r\nThe second.\r\n\r\n");
        Screenshot(&D, "database_select_protected");

        // A follow-back year of 1899 shows as none.
        D.lbDatabases->SetItemIndex(1);
        D.lbDatabases->OnClick(D.lbDatabases);
        EXPECT_EQ(D.lblFollowbackYear->Caption(), "--");

        // F1 shows the dialog's help page.
        uint16_t Key = VK_F1;
        D.DialogKey(Key, TShiftState());
        // A failed ASSERT inside the lambda leaves the lambda but not the test, so the Cancel
        // below would be skipped.
        ASSERT_NE(frmHelp, nullptr);
        EXPECT_EQ(frmHelp->CurrentTopic(), "Selecting_a_Database");
        D.btnCancel->Press();
    });
}

TEST_F(DatabaseSelectTest, ThePreviewFollowsTheHighlightMovedWithTheKeys)
{
    Show([&](TfrmDatabaseSelect &D) {
        // The keys are sent to the dialog and reach the list through the focus, so the list must
        // have it first.
        D.lbDatabases->SetFocus();
        ASSERT_TRUE(SimulatedInput::HasFocus(D.lbDatabases));
        struct Step
        {
            uint16_t Key;
            const char *Name;
        };
        // The steps start from "Test" at index 3: Up gives 2, Home 0, Down 1 and End 3. OnClick is
        // not called by hand here, so the preview has to follow from the key handling itself.
        for (const Step &S : {Step{VK_UP, "Other"}, Step{VK_HOME, "Alpha"}, Step{VK_DOWN, "Broken"},
                              Step{VK_END, "Test"}}) {
            SCOPED_TRACE(S.Name);
            SimulatedInput::Key(&D, S.Key);
            EXPECT_EQ(D.lbDatabases->Item(D.lbDatabases->ItemIndex()), S.Name);
            EXPECT_EQ(D.lblDbName->Caption(), S.Name);
        }
        D.btnCancel->Press();
    });
}

TEST_F(DatabaseSelectTest, OkLoadsTheChosenDatabaseKeepingOrClearingTheSelections)
{
    // ClearBox and ClearResult matter just where Selected is true, since without selections the
    // question is not asked. Cancelling the question ends the whole dialog with mrCancel and loads
    // nothing.
    struct Case
    {
        const char *What;
        bool Selected;
        bool ClearBox;
        int32_t ClearResult;
        int32_t Expected;
        std::vector<std::string> Loads;
    } Cases[] = {
        {"nothing selected", false, false, mrOk, mrOk, {"1 2 keep"}},
        {"kept", true, false, mrOk, mrOk, {"1 2 keep"}},
        {"cleared", true, true, mrOk, mrOk, {"1 2 clear"}},
        {"clear question cancelled", true, false, mrCancel, mrCancel, {}},
    };
    for (const Case &C : Cases) {
        // Loads is emptied for each case, but Messages is left to grow, because the final check
        // wants one message from each of the four runs, the cancelled one included.
        host.Loads.clear();
        host.Selected = C.Selected;
        // Left empty when nothing is selected, so Show queues no second script and the case
        // expects no second dialog.
        std::function<void(TForm *)> Answer;
        if (C.Selected)
            Answer = [&](TForm *F) {
                EXPECT_TRUE(clearSel.chkClearSelections->Enabled());
                clearSel.chkClearSelections->SetChecked(C.ClearBox);
                F->SetModalResult(C.ClearResult);
            };
        EXPECT_EQ(Show(
                      [](TfrmDatabaseSelect &D) {
                          // The index is set without calling OnClick, since OK goes by the line
                          // chosen in the list.
                          D.lbDatabases->SetItemIndex(3);
                          D.btnOK->Press();
                      },
                      Answer),
                  C.Expected)
            << C.What;
        EXPECT_EQ(host.Loads, C.Loads) << C.What;
    }
    // The loading message showed over the dialog each time.
    EXPECT_EQ(host.Messages.size(), 4u);
}

TEST_F(DatabaseSelectTest, OkWithNothingChosenStaysOpen)
{
    Show([&](TfrmDatabaseSelect &D) {
        // Index -1 means no line is chosen. The preview must then be emptied, and OK must neither
        // close the dialog nor load anything.
        D.lbDatabases->SetItemIndex(-1);
        D.lbDatabases->OnClick(D.lbDatabases);
        EXPECT_EQ(D.lblDbName->Caption(), "");
        D.btnOK->Press();
        EXPECT_EQ(D.ModalResult(), mrNone);
    });
    EXPECT_TRUE(host.Loads.empty());
}

TEST_F(DatabaseSelectTest, AProtectedDatabaseThatFailsItsCheckIsOnlyReported)
{
    Show([&](TfrmDatabaseSelect &D) {
        // This is "Broken", whose mortality file does not exist. The preview still shows "Test",
        // so the error also proves that OK reads the list and not the preview.
        D.lbDatabases->SetItemIndex(1);
        D.btnOK->Press();
        EXPECT_EQ(D.ModalResult(), mrNone);
    });
    ASSERT_EQ(DialogScript::Messages().size(), 1u);
    const TShownMessage &M = DialogScript::Messages()[0];
    EXPECT_EQ(M.Caption, "Load Database Error");
    // The low four bits of message box flags hold the button set, and the mask drops the icon bits
    // above them. MB_OK rather than MB_YESNO means no deletion is offered for a protected
    // database.
    EXPECT_EQ(M.Flags & 0x0F, MB_OK);
    // The text begins with the details of the failed check, which are left open here; just its
    // ending is compared.
    const std::string Tail = "\r\nThe selected database cannot be loaded.";
    EXPECT_EQ(M.Text.substr(M.Text.size() - Tail.size()), Tail);
    EXPECT_TRUE(host.Loads.empty());
}

TEST_F(DatabaseSelectTest, AUserDatabaseThatFailsItsCheckCanBeDeleted)
{
    std::filesystem::remove(user.Path() / "i.txd"); // "Test" loses its incidence file
    // Two answers are needed: this one for the yes/no message, and the second script passed to
    // Show for the delete dialog that follows a Yes.
    DialogScript::QueueAnswer(IDYES);
    Show(
        [&](TfrmDatabaseSelect &D) {
            D.lbDatabases->SetItemIndex(3);
            D.btnOK->Press();
            EXPECT_EQ(D.ModalResult(), mrNone);
            // The last line went, so the new last line is chosen.
            EXPECT_EQ(Lines(D.lbDatabases), (std::vector<std::string>{"Alpha", "Broken", "Other"}));
            EXPECT_EQ(D.lbDatabases->ItemIndex(), 2);
            EXPECT_EQ(D.lblDbName->Caption(), "Other");
        },
        [&](TForm *F) {
            // The entry is removed from the catalogue while the box for its data files stays
            // unticked.
            deleteDb.chkDeleteDataFiles->SetChecked(false);
            F->SetModalResult(mrOk);
        });
    ASSERT_EQ(DialogScript::Messages().size(), 1u);
    const std::string Tail =
        "\r\nThe selected database cannot be loaded.\r\nWould you like to delete it?";
    const std::string &Text = DialogScript::Messages()[0].Text;
    EXPECT_EQ(Text.substr(Text.size() - Tail.size()), Tail);
    EXPECT_EQ(DialogScript::Messages()[0].Flags & 0x0F, MB_YESNO);
    // SetUp made two user-defined databases, so one must remain. The manager is asked as well as
    // the list, to show that the deletion went beyond the display.
    EXPECT_EQ(manager.GetNumDatabases(1), 1);
    EXPECT_TRUE(host.Loads.empty());
}

} // namespace
