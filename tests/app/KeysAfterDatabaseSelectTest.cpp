// Keys typed in the same burst as the OK of Database > Select, on the real
// main window offscreen with the real modal loops: Select Database opened,
// the shipped database chosen with Home, then Enter and the next keys at
// once, all queued before the program reads any of them, as a fast
// typist's. Beside the shipped database lie user databases
// whose names begin with the letters typed next: the list's type-ahead
// would take those keys and choose another database, were they let in
// before the choice was read. The database chosen loads, and the keys do
// in the main window what they do there a moment later.
#include "MainWindowFixture.h"

#include "app/TfrmDatabaseSelect.h"

#include "platform/vcl/TTimer.h"

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace mainwindowtest;

namespace {

using SimulatedInput::QueuedKey;

using SteadyClock = std::chrono::steady_clock;

// Runs the program's events until Done holds, Most milliseconds at most.
template <typename Condition> bool RunEventsUntil(Condition Done, int Most = 4000)
{
    const auto Until = SteadyClock::now() + std::chrono::milliseconds(Most);
    while (!Done() && SteadyClock::now() < Until) {
        SimulatedInput::Settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    SimulatedInput::Settle();
    return Done();
}

class KeysAfterDatabaseSelect : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        WriteUserDatabases();
        Start();
        ASSERT_TRUE(SimulatedInput::ActivateAndWait(Main));
        // From here the dialogs are the real ones, with their own loops. A
        // main window an earlier test closed ended the program's loop for
        // good (as the program's end does), and every loop after it would
        // return at once: the program's loop, run and left, clears that.
        DialogScript::Remove();
        SimulatedInput::ClearEndedLoop();
    }

    // Two counts databases of the user's, "Widths" and "Oral Cancer", with
    // one variable Sex and three age groups, as the define window writes
    // them, in the documents folder before the program starts.
    void WriteUserDatabases()
    {
        const fs::path Dir = Home.Path() / "Documents" / "Perlix" / "data" / "user";
        fs::create_directories(Dir);
        std::string Descriptor;
        const char *Names[] = {"Widths", "Oral Cancer"};
        for (int D = 0; D < 2; ++D) {
            const std::string N = std::to_string(D + 1), File = "ud00" + std::to_string(D);
            Descriptor += "[Database" + N + "]\r\nName=" + Names[D] +
                          "\r\nNumberOfCovars=1\r\nCohortVariable1=Sex\r\nIncidenceFile=" + File +
                          ".txd\r\nMortalityFile=" + File +
                          ".txd\r\nUsesRates=false\r\nLastAgeOpen=true\r\n[Format=D" + N +
                          "_Sex]\r\n1=Male\r\n2=Female\r\n";
            WriteWholeFile((Dir / (File + ".kqs")).string(), SexAgeCountsStructure());
            WriteWholeFile((Dir / (File + ".txd")).string(), SexAgeCountsData());
        }
        WriteWholeFile((Dir / "user.des").string(), Descriptor);
    }

    // The open Select Database, which the main window owns while it shows.
    TfrmDatabaseSelect *SelectDatabase() const
    {
        for (int I = 0; I < Main->ComponentCount(); ++I)
            if (auto *Dialog = dynamic_cast<TfrmDatabaseSelect *>(Main->Components(I));
                Dialog && Dialog->Visible())
                return Dialog;
        return nullptr;
    }
};

TEST_F(KeysAfterDatabaseSelect, TheDatabaseChosenByEnterLoadsAndTheKeysAfterItReachTheMainWindow)
{
    const QueuedKey Enter{{}, VK_RETURN}, W{{}, 'W', 'w'}, AltS{TShiftState(ssAlt), 'S', 's'},
        O{{}, 'O', 'o'}, AltV{TShiftState(ssAlt), 'V', 'v'};
    struct Then
    {
        const char *Name;
        std::vector<QueuedKey> Keys;
        // The window a key opens (Options by Session > Options), else none.
        const char *Opens;
        // The menu left open (View by Alt+V), else none.
        const char *Menu;
    };
    const Then Thens[] = {
        {"w, the first letter of \"Widths\"", {W}, "", ""},
        {"Alt+S O, whose O is the first letter of \"Oral Cancer\"", {AltS, O}, "Options", ""},
        {"Alt+V", {AltV}, "", "&View"},
    };
    const std::string Shipped = "\"Scotland 2012-2016\"";
    for (const Then &T : Thens) {
        SCOPED_TRACE(std::string("Enter, then ") + T.Name);
        // The modal windows that showed over the main window after Select
        // Database, by title; each is closed once seen. A Select Database
        // a key left open is closed after a while, so that the case ends.
        std::set<std::string> Opened;
        const auto Since = SteadyClock::now();
        TTimer Watch{nullptr};
        Watch.SetInterval(20);
        Watch.OnTimer = [&](TObject *) {
            const std::string Title = SimulatedInput::ModalWindowTitle();
            if (Title.empty())
                return;
            const bool Select = Title == "Select Database";
            if (!Select)
                Opened.insert(Title);
            if (!Select || SteadyClock::now() - Since > std::chrono::seconds(4))
                SimulatedInput::KeyToActiveWindow(Main, {}, VK_ESCAPE);
        };
        // The keys are typed from within Select Database's own loop, once it
        // shows.
        bool Typed = false;
        TTimer Type{nullptr};
        Type.SetInterval(1);
        Type.OnTimer = [&](TObject *) {
            Type.SetEnabled(false);
            TfrmDatabaseSelect *Dialog = SelectDatabase();
            ASSERT_NE(Dialog, nullptr);
            ASSERT_TRUE(SimulatedInput::ActivateAndWait(Dialog));
            ASSERT_EQ(Dialog->lbDatabases->Count(), 3);
            EXPECT_EQ(Dialog->lbDatabases->Item(1), "Widths");
            EXPECT_EQ(Dialog->lbDatabases->Item(2), "Oral Cancer");
            SimulatedInput::Key(Dialog, VK_HOME);
            ASSERT_EQ(Dialog->lbDatabases->ItemIndex(), 0);
            std::vector<QueuedKey> Keys{Enter};
            Keys.insert(Keys.end(), T.Keys.begin(), T.Keys.end());
            SimulatedInput::QueueKeys(Dialog, Keys);
            Typed = true;
        };
        Widgets(*Main).mitSelectDatabase()->Click();
        EXPECT_TRUE(Typed);
        if (*T.Opens) {
            EXPECT_TRUE(RunEventsUntil([&] { return Opened.count(T.Opens) > 0; }));
        }
        if (*T.Menu) {
            EXPECT_TRUE(RunEventsUntil([&] { return SimulatedInput::OpenMenuCaption() == T.Menu; }))
                << SimulatedInput::OpenMenuCaption();
        }
        // Whatever else the keys would do has been done.
        RunEventsUntil([] { return false; }, 300);
        Watch.SetEnabled(false);
        EXPECT_EQ(Opened, *T.Opens ? std::set<std::string>{T.Opens} : std::set<std::string>{});
        // The chosen database loaded: the title shows it.
        const std::string Title = Main->Caption();
        EXPECT_EQ(Title.substr(Title.size() - std::min(Title.size(), Shipped.size())), Shipped)
            << Title;
        EXPECT_STREQ(Main->CurrentDb()->GetDbName().GetCString(), "Scotland 2012-2016");
        // Back to the shipped database, the keys with the main window, for
        // the next case.
        for (int I = 0; I < 4 && !SimulatedInput::OpenMenuCaption().empty(); ++I)
            SimulatedInput::KeyToActiveWindow(Main, {}, VK_ESCAPE);
        if (std::string(Main->CurrentDb()->GetDbName().GetCString()) != "Scotland 2012-2016")
            Main->LoadDatabase(kDbProtected, 1, false);
        ASSERT_TRUE(SimulatedInput::ActivateAndWait(Main));
    }
}

} // namespace
