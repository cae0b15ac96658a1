// The data export window: its defaults in the registry (first use, "Set As
// Default", values it did not write), the SAS lock, the refusals of "Ok"
// that write nothing, the names it starts from and writes, a failure shown
// with the window left open, and its picture.
#include "AppTestSupport.h"

#include "app/TfrmDataExport.h"
#include "app/OptionsSettings.h"
#include "tests/engine/TResultMatrixEdit.h"
#include "app/TfrmHelp.h"
#include "app/WindowUtils.h"
#include "database/DbMgr.h"
#include "database/TLMDatabase.h"
#include "engine/TResultMatrix.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TRadioGroup.h"
#include "platform/vcl/TRegistry.h"
#include "platform/vcl/VirtualKeys.h"
#include "tests/support/ScratchDir.h"

#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One cohort variable with two values, both picked.
class ExportDb : public TLMDatabase
{
public:
    int16_t GetDbType() override { return 1; }
    KqString GetDbName() override { return KqString("Window Test Database"); }
    bool GetUsesRates() override { return false; }
    bool GetDbIncludesIncidence() override { return true; }
    // The open end and the 1000000 below match the last output age in the fixture, which is why
    // the final age group is written as 50+.
    bool IsOpenEnded(int16_t) override { return true; }
    double GetLastAgeEnd(int16_t) override { return 1000000.0; }
    int16_t GetNumCohortVariables() override { return 1; }
    KqString GetVariableName(int16_t) override { return KqString("Sex"); }
    int16_t GetVariableFormatCount(int16_t) override { return 2; }
    // These keys are what the data file holds when values are written as numbers: the Sex column
    // contains 1 and 2, not the words.
    KqString GetVariableKey(int16_t, int16_t j) override { return KqString(j == 0 ? "1" : "2"); }
    KqString GetVariableValue(int16_t, int16_t j) override
    {
        return KqString(j == 0 ? "Male" : "Female");
    }
    // Finds nothing and leaves the output empty. Whether a matrix counts as having data is set
    // directly in SetUp instead.
    void GetRawData(const KqString &, bool *found, KqVector<RawDataStruct> *out, int16_t) override
    {
        out->clear();
        *found = false;
    }
};

// Always hands out the one database it was given, whatever type and number are asked for, and
// makes 1.1 the current one.
class ExportMgr : public DbMgr
{
public:
    explicit ExportMgr(TLMDatabase *database) : m_database(database)
    {
        m_currentDbType = 1;
        m_currentDbNumber = 1;
        // One entry for each cohort variable, with one flag for each of its values. The sizes must
        // agree with the one variable and two values ExportDb reports.
        m_selection.push_back(KqVector<bool>(2, 0, true));
    }
    TLMDatabase *GetDatabase(int16_t, int16_t) override { return m_database; }

private:
    // Not owned. The fixture declares the database before the manager, so it is destroyed after
    // it.
    TLMDatabase *m_database;
};

// The key the window itself uses. The tests read it to see what was stored and write it to plant
// values before a window opens.
constexpr const char *kKey = "Software\\Korvo, Inc.\\Perlix\\6.3.1\\Export Options";
// The order pairs with the expected numbers in the first-use test. It is not the order in which
// Shown lists the controls.
constexpr const char *kValueNames[] = {"UseFlags",  "RemoveThousands", "OutputVarNames",
                                       "UseQuotes", "ByVarFormat",     "FieldDelim",
                                       "LineDelim", "MissingChar"};

// Gives each test its own folder, registry file and pair of matrices, so a test can open several
// windows in turn and see what one leaves for the next.
class DataExportWindow : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The registry becomes a file in the scratch folder, so each test starts without stored
        // defaults and leaves the user's own settings alone.
        TRegistry::SetFileName((scratch.Path() / "registry.ini").string());
        // The window takes only the directory from this path. Its names then start as export.txt,
        // export.dic and export.sas there, never as start.txt.
        DataExportFileName = (scratch.Path() / "start.txt").string();
        appSettings = &Options;
        // Three ages make two intervals, 0 to 50 and 50 and over. In the files they appear as the
        // codes 0, 1 and 2.
        Options.OutputAges = {0, 50, 1000000};
        Options.LastIntervalOpen = true;
        OutputAgeStruct ages;
        for (double age : Options.OutputAges)
            ages.outputAges.push_back(age);
        for (int c = 0; c < 2; ++c) {
            auto matrix = std::make_unique<TResultMatrix>(ages, &database, -1, KqString());
            // One matrix for each sex. Only the first is marked as having data, so an export meets
            // both kinds.
            TResultMatrixEdit::SetDataFound(*matrix, c == 0);
            matrices.push_back(std::move(matrix));
        }
    }
    void TearDown() override
    {
        // These settings are global and would otherwise reach the next test, this one as a pointer
        // to a destroyed object.
        appSettings = nullptr;
        DataExportFileName.clear();
        TRegistry::SetFileName("");
        WindowTest::TearDown();
    }
    // Builds a new window, which reads the stored defaults afresh. It gets plain pointers to the
    // matrices, so it must be gone before the fixture is.
    std::unique_ptr<TfrmDataExport> Open(DataExportType type = kExportLifeTable)
    {
        std::vector<const TResultMatrix *> view;
        for (const auto &m : matrices)
            view.push_back(m.get());
        return std::make_unique<TfrmDataExport>(nullptr, &manager, &database, view, 3, type,
                                                &Options);
    }
    // The files in the scratch folder but the registry.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(scratch.Path()))
            if (entry.path().filename() != "registry.ini")
                names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted to allow a direct
        // comparison.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string In(const char *name) const { return (scratch.Path() / name).string(); }

    // Members are destroyed in reverse order: the matrices and the manager, which refer to the
    // database, go before it.
    ScratchDir scratch;
    OptionsSettings Options;
    ExportDb database;
    ExportMgr manager{&database};
    std::vector<std::unique_ptr<TResultMatrix>> matrices;
};

// The choices the window shows: the four radio groups' indexes, then the
// four check boxes.
std::vector<int> Shown(TfrmDataExport &w)
{
    return {w.rgpByVarFormat->ItemIndex(),  w.rgpFieldDelim->ItemIndex(),
            w.rgpLineDelim->ItemIndex(),    w.rgpMissingChar->ItemIndex(),
            w.chkRemoveFlags->Checked(),    w.chkRemoveThousands->Checked(),
            w.chkOutputVarNames->Checked(), w.chkEncloseQuotes->Checked()};
}

TEST_F(DataExportWindow, FirstUseCreatesTheDefaultsAndShowsThem)
{
    auto w = Open();
    TRegistry registry;
    // Passing false means the key is not created here, so this succeeds only if opening the window
    // wrote it.
    ASSERT_TRUE(registry.OpenKey(kKey, false));
    // UseFlags is stored the opposite way round to its check box: 1 means the flags are kept,
    // which shows as a clear "remove" box.
    const double expected[] = {1, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(registry.ReadFloat(kValueNames[i]), expected[i]) << kValueNames[i];
    // Numeric, tab, CR LF, space; flags kept, the three boxes clear.
    EXPECT_EQ(Shown(*w), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(w->chkGenerateSAS->Checked());
    EXPECT_FALSE(w->edtSASName->Enabled());
    // The names start in the directory of the last export.
    EXPECT_EQ(w->edtFileName->Text(), In("export.txt"));
    EXPECT_EQ(w->edtDicName->Text(), In("export.dic"));
    EXPECT_EQ(w->edtSASName->Text(), In("export.sas"));
    // As the user sees it: shown, ending below its buttons.
    DialogScript::QueueModal([](TForm *F) {
        EXPECT_LE(F->ClientHeight(), 381 + 12);
        Screenshot(F, "TfrmDataExport");
        SimulatedInput::Key(F, VK_ESCAPE);
    });
    w->ShowModal();
}

TEST_F(DataExportWindow, SetAsDefaultIsWhatTheNextWindowShows)
{
    {
        auto w = Open();
        // Every choice is moved away from its first-use value of 0, so a setting that was not
        // saved would show up as 0 in the next window.
        SimulatedInput::ClickItem(w->rgpByVarFormat, 1);
        SimulatedInput::ClickItem(w->rgpFieldDelim, 2);
        SimulatedInput::ClickItem(w->rgpLineDelim, 1);
        SimulatedInput::ClickItem(w->rgpMissingChar, 1);
        w->chkRemoveFlags->Toggle();
        w->chkRemoveThousands->Toggle();
        w->chkOutputVarNames->Toggle();
        w->chkEncloseQuotes->Toggle();
        w->btnSetDefaults->Press();
    }
    auto w = Open();
    EXPECT_EQ(Shown(*w), (std::vector<int>{1, 2, 1, 1, 1, 1, 1, 1}));
    // "Load Defaults" brings them back after a change.
    SimulatedInput::ClickItem(w->rgpFieldDelim, 0);
    w->chkOutputVarNames->Toggle();
    // Goes back to the stored defaults, not to the first-use ones: the delimiter returns to 2 and
    // not to 0.
    w->btnLoadDefaults->Press();
    EXPECT_EQ(Shown(*w), (std::vector<int>{1, 2, 1, 1, 1, 1, 1, 1}));
}

// Stored values the window did not write: an index outside its group, a
// value that is not a number or not a float at all is passed over, and the
// form's own choice stays.
TEST_F(DataExportWindow, StoredValuesOutsideTheirGroupsAreIgnored)
{
    // Each case plants some values and leaves the others out. One left out gets its first-use
    // default; one present but unusable leaves the form's own choice, so FieldDelim shows 0 when
    // absent but 3 when it is 7 or not a number.
    struct Case
    {
        const char *name;
        std::function<void(TRegistry &)> store;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {"indexes beyond the groups",
         [](TRegistry &r) {
             r.WriteFloat("ByVarFormat", 3);
             r.WriteFloat("FieldDelim", 7);
             r.WriteFloat("LineDelim", -1);
             r.WriteFloat("MissingChar", 2);
         },
         {2, 3, 1, 1, 0, 0, 0, 0}},
        {"not a number",
         [](TRegistry &r) {
             r.WriteFloat("FieldDelim", std::nan(""));
             r.WriteFloat("UseFlags", std::nan(""));
         },
         {0, 3, 0, 0, 1, 0, 0, 0}},
        {"strings and integers",
         [](TRegistry &r) {
             // A string is passed over even when it looks like a number: "1" does not select item
             // 1, and the group stays at the form's own 2.
             r.WriteString("ByVarFormat", "1");
             r.WriteInteger("LineDelim", 1);
             r.WriteString("UseQuotes", "yes");
         },
         {2, 0, 1, 0, 0, 0, 0, 1}},
        {"a fraction is truncated",
         [](TRegistry &r) { r.WriteFloat("FieldDelim", 2.9); },
         {0, 2, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from an empty registry, or values from the case before would still be
        // there.
        std::filesystem::remove(scratch.Path() / "registry.ini");
        {
            // The inner block closes the key before the window opens it.
            TRegistry registry;
            ASSERT_TRUE(registry.OpenKey(kKey, true));
            c.store(registry);
        }
        auto w = Open();
        EXPECT_EQ(Shown(*w), c.shown);
    }
}

TEST_F(DataExportWindow, GeneratingSASLocksItsLayout)
{
    auto w = Open();
    // Sets the quotes and the missing character against the SAS layout, so the lock has something
    // to change.
    w->chkEncloseQuotes->Toggle();
    SimulatedInput::ClickItem(w->rgpMissingChar, 0);
    w->chkGenerateSAS->Toggle();
    EXPECT_TRUE(w->edtSASName->Enabled());
    EXPECT_TRUE(w->btnSASBrowse->Enabled());
    // Locking moves the missing character from 0 to 1, ticks both "remove" boxes and clears the
    // quotes ticked above. The delimiters and the variable names stay the user's choice.
    std::vector<int> locked{0, 0, 0, 1, 1, 1, 0, 0};
    EXPECT_EQ(Shown(*w), locked);
    for (TControl *c : std::initializer_list<TControl *>{w->rgpMissingChar, w->chkEncloseQuotes,
                                                         w->chkRemoveThousands, w->chkRemoveFlags})
        EXPECT_FALSE(c->Enabled());
    w->chkGenerateSAS->Toggle();
    // Unlocking enables the controls but does not bring back the earlier choices: the quotes stay
    // clear and the missing character stays at 1.
    EXPECT_EQ(Shown(*w), locked);
    for (TControl *c : std::initializer_list<TControl *>{w->rgpMissingChar, w->chkEncloseQuotes,
                                                         w->chkRemoveThousands, w->chkRemoveFlags})
        EXPECT_TRUE(c->Enabled());
    EXPECT_FALSE(w->edtSASName->Enabled());
    w->chkGenerateSAS->Toggle();
    Screenshot(w.get(), "TfrmDataExport_SAS");
}

// Each refusal shows its text and writes nothing.
TEST_F(DataExportWindow, RefusalsWriteNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(TfrmDataExport &)> arrange;
        // Replies to the questions about replacing a file, in the order asked. Refusals that only
        // show a message need none.
        std::vector<int32_t> answers;
        std::vector<std::string> messages;
    };
    const std::string exists = " already exists.\nDo you want to replace it?";
    const Case cases[] = {
        {"no data file name",
         [](TfrmDataExport &w) { w.edtFileName->SetText(""); },
         {},
         {"Please enter a valid file name."}},
        {"data file not replaced",
         [&](TfrmDataExport &w) { w.edtFileName->SetText(In("old.txt")); },
         {IDNO},
         {In("old.txt") + exists}},
        {"no dictionary name",
         [](TfrmDataExport &w) { w.edtDicName->SetText(""); },
         {},
         {"Please enter a valid dictionary file name."}},
        {"dictionary not replaced",
         [&](TfrmDataExport &w) { w.edtDicName->SetText(In("old.txt")); },
         {IDNO},
         {In("old.txt") + exists}},
        {"no SAS name",
         [](TfrmDataExport &w) {
             // The SAS name is checked only when a SAS file is wanted, so the box has to be ticked
             // to reach this refusal.
             w.chkGenerateSAS->Toggle();
             w.edtSASName->SetText("");
         },
         {},
         {"Please enter a valid file name."}},
        {"SAS file not replaced",
         [&](TfrmDataExport &w) {
             w.chkGenerateSAS->Toggle();
             w.edtSASName->SetText(In("old.txt"));
         },
         {IDNO},
         {In("old.txt") + exists}},
        {"blank for both delimiter and missing value",
         [](TfrmDataExport &w) {
             // Item 3 of the delimiters and item 0 of the missing characters are both the blank. A
             // reader of the file could not tell a missing value from a gap between fields.
             SimulatedInput::ClickItem(w.rgpFieldDelim, 3);
             SimulatedInput::ClickItem(w.rgpMissingChar, 0);
         },
         {},
         {"You cannot use the same value for the Field Delimiter and the Missing character."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case; the temporary stream closes at the end of the statement, so
        // the window finds a finished file.
        std::ofstream(In("old.txt")) << "old";
        auto w = Open();
        c.arrange(*w);
        for (int32_t answer : c.answers)
            DialogScript::QueueAnswer(answer);
        // Drops whatever opening and arranging may have shown, leaving only the messages from
        // pressing Ok.
        DialogScript::ClearMessages();
        w->btnOk->Press();
        EXPECT_EQ(ShownMessageTexts(), c.messages);
        EXPECT_EQ(w->ModalResult(), mrNone);
        // The refusals over the dictionary and the SAS file come after the data file name has
        // passed, yet export.txt is missing too: all the checks are done before the first file is
        // written.
        EXPECT_EQ(Files(), std::vector<std::string>{"old.txt"});
        EXPECT_EQ(ReadWholeFile(In("old.txt")), "old");
    }
}

TEST_F(DataExportWindow, OkWritesTheFilesAndRemembersTheDataFile)
{
    auto w = Open(kExportAgeConditional);
    // Also forces the period as missing character, which is what stands in the Estimate column of
    // the expected file below.
    w->chkGenerateSAS->Toggle();
    w->chkOutputVarNames->Toggle();
    w->btnOk->Press();
    EXPECT_EQ(w->ModalResult(), mrOk);
    EXPECT_EQ(Files(), (std::vector<std::string>{"export.dic", "export.sas", "export.txt"}));
    EXPECT_EQ(DataExportFileName, In("export.txt"));
    // The options' ages and the SAS layout: codes, tab, CR LF, period.
    EXPECT_EQ(ReadWholeFile(In("export.txt")),
              "\"Report Type\"\t\"Risk Type\"\t\"Sex\"\t\"Cancer Free Age\"\t"
              "\"Developing Cancer By Age\"\t\"Estimate\"\r\n"
              "1\t0\t1\t0\t1\t.\r\n1\t0\t1\t0\t2\t.\r\n1\t0\t1\t1\t2\t.\r\n"
              "1\t0\t2\t0\t1\t.\r\n1\t0\t2\t0\t2\t.\r\n1\t0\t2\t1\t2\t.\r\n"
              "\"Report Type\"\t\"Risk Type\"\t\"Sex\"\t\"Cancer Free Age\"\t"
              "\"Dying Cancer By Age\"\t\"Estimate\"\r\n"
              "1\t1\t1\t0\t1\t.\r\n1\t1\t1\t0\t2\t.\r\n1\t1\t1\t1\t2\t.\r\n"
              "1\t1\t2\t0\t1\t.\r\n1\t1\t2\t0\t2\t.\r\n1\t1\t2\t1\t2\t.\r\n");
    // Explains the age codes in the data file. In the row 1, 0, 1, 0, 2 the last two numbers mean
    // free of cancer at age 0 and developing it by 50+. Three such pairs, two sexes and two risk
    // types make the twelve rows.
    EXPECT_NE(ReadWholeFile(In("export.dic")).find("[Format=Age Groups]\n0=0\n1=50\n2=50+\n"),
              std::string::npos);

    // Browse: the chosen name goes into its edit, and the next Browse starts
    // from it.
    auto next = Open();
    EXPECT_EQ(next->edtFileName->Text(), In("export.txt"));
    DialogScript::QueueFileName(In("chosen.dic"));
    next->btnDicBrowse->Press();
    EXPECT_EQ(next->edtDicName->Text(), In("chosen.dic"));
    EXPECT_EQ(next->dlgOpen->Title, "Save Export Data File As");
    EXPECT_EQ(next->dlgOpen->Filter, "DIC Files (*.dic)|*.dic");
    DialogScript::QueueFileName("");
    next->btnBrowse->Press();
    // The dialog starts from the last name chosen, with the extension changed to suit the button:
    // chosen.dic becomes chosen.txt.
    EXPECT_EQ(next->dlgOpen->FileName, In("chosen.txt"));
    EXPECT_EQ(next->edtFileName->Text(), In("export.txt"));
}

// A dictionary that cannot be made is reported and the window stays open;
// no data file is written.
TEST_F(DataExportWindow, AFailureIsShownAndTheWindowStaysOpen)
{
    auto w = Open();
    // Only the dictionary's folder is missing. The data file's name stays usable, so its absence
    // at the end is due to the failure and not to a bad path.
    w->edtDicName->SetText(In("missing/export.dic"));
    w->btnOk->Press();
    EXPECT_EQ(w->ModalResult(), mrNone);
    ASSERT_EQ(DialogScript::Messages().size(), 1u);
    // The missing folder is the reason given, not another program.
    const std::string text = DialogScript::Messages()[0].Text;
    EXPECT_NE(text.find("the folder \"" + In("missing/") + "\" does not exist."), std::string::npos)
        << text;
    // A missing folder and a file held by another program both stop the file from being made, so
    // the text must tell them apart.
    EXPECT_EQ(text.find("may already be open"), std::string::npos) << text;
    EXPECT_EQ(Files(), std::vector<std::string>{});
}

// Help and F1 open the window's page in the help window; without the page
// the user is told so.
TEST_F(DataExportWindow, HelpOpensTheExportPage)
{
    auto w = Open();
    w->Show();
    // The help pages may or may not be installed where the test runs. The path is looked up first,
    // and the matching outcome is then expected.
    const bool PageThere = std::filesystem::exists(GetHelpFilePath("Exporting_Data"));
    const std::function<void()> Asks[] = {[&] { SimulatedInput::Click(w->btnHelp); },
                                          [&] { SimulatedInput::Key(w.get(), VK_F1); }};
    for (const auto &Ask : Asks) {
        // Both ways of asking are checked for exactly one message, so the one from the button must
        // not be counted again for F1.
        DialogScript::ClearMessages();
        Ask();
        if (PageThere) {
            // The help window is a shared global that has to exist once a page has been shown;
            // without this check the next line would use a null pointer.
            ASSERT_NE(frmHelp, nullptr);
            EXPECT_EQ(frmHelp->CurrentTopic(), "Exporting_Data");
            EXPECT_TRUE(DialogScript::Messages().empty());
        } else {
            ASSERT_EQ(DialogScript::Messages().size(), 1u);
            EXPECT_EQ(DialogScript::Messages()[0].Text, "The Perlix Help file was not found.");
        }
    }
    Screenshot(w.get(), "data-export-window");
}

} // namespace
