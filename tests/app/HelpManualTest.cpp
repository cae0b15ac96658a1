// The help pages as the user's manual: every page opens in the program's help
// window and holds at least a screen of text, every link leads to a page or
// an anchor that exists, every topic a window asks for has its page, and
// the Help button and F1 of the windows the menus open show their page. The
// example file of the input-file page, defined through the real define
// window, gives the figures the method page derives by hand.
#include "MainWindowFixture.h"
#include "tests/dbui/DefineWindowDriver.h"

#include "app/TdlgExportDatabase.h"
#include "app/TdlgTextEntry.h"
#include "app/TfrmDatabaseSelect.h"
#include "app/TfrmHelp.h"
#include "app/TfrmPrintExportOptions.h"
#include "app/TfrmPrintExportOptionsAgeCond.h"
#include "app/TfrmPrintExportOptionsCrossCohort.h"
#include "dbui/TfrmDefineDatabaseFromFile.h"
#include "dbui/TfrmEditCohortVariable.h"
#include "dbui/TfrmEditViewData.h"
#include "dbui/TfrmImportDb.h"
#include "dbui/TfrmImportTabulor.h"
#include "dbui/TfrmSAEditData.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/THtmlView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace mainwindowtest;

namespace {

// A page shorter than this much text does not fill the help window once.
constexpr size_t kScreenOfText = 1500;

const fs::path kSourceDir = fs::path(PERLIX_PROTECTED_DIR).parent_path().parent_path();

fs::path HelpDir() { return fs::path(GetHelpFilePath("x")).parent_path(); }

std::string ReadFile(const fs::path &Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

// The anchors a page defines, by id or by name.
std::set<std::string> Anchors(const std::string &Html)
{
    std::set<std::string> Found;
    static const std::regex Anchor(R"re(\b(?:id|name)\s*=\s*"([^"]+)")re");
    for (auto It = std::sregex_iterator(Html.begin(), Html.end(), Anchor);
         It != std::sregex_iterator(); ++It)
        Found.insert((*It)[1]);
    return Found;
}

// The text of a <pre> block of a page, by its id, as the user copies it.
std::string PreBlock(const std::string &Html, const std::string &Id)
{
    const std::string Open = "<pre id=\"" + Id + "\">";
    const size_t Start = Html.find(Open);
    if (Start == std::string::npos)
        return "";
    size_t From = Start + Open.size();
    if (From < Html.size() && Html[From] == '\n')
        ++From;
    return Html.substr(From, Html.find("</pre>", From) - From);
}

std::string Percent(double Value, int Decimals)
{
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.*f%%", Decimals, Value * 100.0);
    return Text;
}

class HelpManual : public MainWindowTest
{
protected:
    TfrmHelp &OpenHelp()
    {
        SimulatedInput::Key(Main, VK_F1);
        EXPECT_NE(frmHelp, nullptr);
        return *frmHelp;
    }
};

} // namespace

TEST_F(HelpManual, EveryPageFillsAScreenAndEveryLinkLeadsToAPageOrAnchorThatExists)
{
    Start();
    TfrmHelp &Help = OpenHelp();
    ASSERT_GE(Help.Topics().size(), 25u);
    for (const AnsiString &Topic : Help.Topics()) {
        SCOPED_TRACE(Topic);
        ASSERT_TRUE(Help.ShowTopic(Topic));
        EXPECT_GE(Help.hvPage->Text().size(), kScreenOfText);
        // The window's title is the page's own: "Perlix Help - " and its
        // title.
        const std::string Html = ReadFile(HelpDir() / (Topic + ".htm"));
        const size_t Open = Html.find("<title>") + 7;
        EXPECT_EQ(Help.Caption(), Html.substr(Open, Html.find("</title>") - Open));
        const std::vector<AnsiString> Links = Help.hvPage->Links();
        EXPECT_FALSE(Links.empty());
        for (const AnsiString &Link : Links) {
            SCOPED_TRACE(Link);
            // Web and mail links leave the manual; the help window hands
            // them to the desktop.
            if (Link.rfind("http", 0) == 0 || Link.rfind("mailto:", 0) == 0)
                continue;
            const size_t Hash = Link.find('#');
            const std::string File = Link.substr(0, Hash);
            const std::string Target = File.empty() ? Topic + ".htm" : File;
            ASSERT_TRUE(fs::is_regular_file(HelpDir() / Target));
            if (Hash != std::string::npos) {
                EXPECT_EQ(Anchors(ReadFile(HelpDir() / Target)).count(Link.substr(Hash + 1)), 1u);
            }
            // Followed in the window, the link shows its page.
            Help.hvPage->FollowLink(Link);
            EXPECT_EQ(Help.CurrentTopic(), fs::path(Target).stem().string());
            ASSERT_TRUE(Help.ShowTopic(Topic));
        }
    }
    EXPECT_TRUE(ShownMessageTexts().empty());
}

TEST_F(HelpManual, NoPageSaysACommandIsMissing)
{
    for (const auto &Entry : fs::directory_iterator(kSourceDir / "help")) {
        SCOPED_TRACE(Entry.path().filename().string());
        const std::string Html = ReadFile(Entry.path());
        for (const char *Stale : {"Not in this version", "not part of this version",
                                  "not available", "In the meantime"})
            EXPECT_EQ(Html.find(Stale), std::string::npos) << Stale;
    }
}

// Every topic that the program's windows hand to the help, found in their
// sources, has its page: a window whose page is missing answers "The Perlix
// Help file was not found."
TEST_F(HelpManual, EveryTopicTheWindowsAskForHasItsPage)
{
    static const std::regex Topic(R"re("([A-Z][A-Za-z]*_[A-Za-z_]*)")re");
    std::set<std::string> Topics;
    for (const char *Dir : {"app", "dbui"})
        for (const auto &Entry : fs::directory_iterator(kSourceDir / Dir)) {
            const std::string Source = ReadFile(Entry.path());
            for (auto It = std::sregex_iterator(Source.begin(), Source.end(), Topic);
                 It != std::sregex_iterator(); ++It) {
                const std::string Name = (*It)[1];
                // Topics have lower-case letters; upper-case names are markers.
                if (std::any_of(Name.begin(), Name.end(),
                                [](char C) { return C >= 'a' && C <= 'z'; }))
                    Topics.insert(Name);
            }
        }
    for (const char *Known : {"About_PERLIX", "Define_Database_Dialog", "Printing_Reports",
                              "Sensitivity_Analysis_Workspace_Dialog", "General_Options"})
        EXPECT_EQ(Topics.count(Known), 1u) << Known;
    for (const std::string &Name : Topics)
        EXPECT_TRUE(fs::is_regular_file(HelpDir() / (Name + ".htm"))) << Name;
}

// Each window the menus open shows its page by F1 and by its Help button,
// in the help window, with no message.
TEST_F(HelpManual, TheHelpButtonAndF1OfEachWindowShowItsPage)
{
    Start();
    const fs::path Example = Home.Path() / "example.csv";
    std::ofstream(Example) << "1,0,1,10,1,2,10\n";
    std::vector<std::string> Shown;
    // The help window is turned to its own page before each press, so that
    // a press that shows nothing is not taken for the page an earlier one
    // showed.
    const auto Press = [&](const std::function<void()> &Act) {
        if (frmHelp)
            frmHelp->ShowTopic("Help_Window");
        Act();
        Shown.push_back(frmHelp ? frmHelp->CurrentTopic() : "");
    };
    const auto Both = [&](TForm *W, TButton *Help) {
        SimulatedInput::ActivateAndWait(W);
        Press([&] { SimulatedInput::Key(W, VK_F1); });
        Press([&] { SimulatedInput::Click(Help); });
    };
    struct Case
    {
        const char *Name;
        std::function<void()> Open;
        std::vector<std::string> Topics;
    };
    const std::vector<Case> Cases = {
        {"Database > Select",
         [&] {
             DialogScript::QueueModal(
                 [&](TForm *F) { Both(F, static_cast<TfrmDatabaseSelect *>(F)->btnHelp); });
             Widgets(*Main).mitSelectDatabase()->Click();
         },
         {"Selecting_a_Database", "Selecting_a_Database"}},
        {"Database > Export Database",
         [&] {
             DialogScript::QueueModal(
                 [&](TForm *F) { Both(F, static_cast<TdlgExportDatabase *>(F)->btnHelp); });
             Widgets(*Main).mitExportDatabase()->Click();
         },
         {"Exporting_and_Importing_a_Database", "Exporting_and_Importing_a_Database"}},
        {"Database > View Data",
         [&] {
             DialogScript::QueueModal(
                 [&](TForm *F) { Both(F, static_cast<TfrmEditViewData *>(F)->btnHelp); });
             Widgets(*Main).mitEditViewData()->Click();
         },
         {"Viewing_and_Editing_a_Database", "Viewing_and_Editing_a_Database"}},
        {"Database > Import Tabulor Data",
         [&] {
             DialogScript::QueueModal(
                 [&](TForm *F) { Both(F, static_cast<TfrmImportTabulor *>(F)->btnHelp); });
             Widgets(*Main).mitTabulorImport()->Click();
         },
         {"Importing_Data_from_Tabulor", "Importing_Data_from_Tabulor"}},
        {"Database > Create User Defined Database, then Add of a cohort variable",
         [&] {
             DialogScript::QueueFileName(Example.string());
             DialogScript::QueueModal([&](TForm *F) {
                 auto *W = static_cast<TfrmDefineDatabaseFromFile *>(F);
                 Both(W, W->btnHelp);
                 DialogScript::QueueModal([&](TForm *E) {
                     auto *Variable = static_cast<TfrmEditCohortVariable *>(E);
                     Both(Variable, Variable->btnHelp);
                     // Its Import picks the database to copy values from.
                     DialogScript::QueueModal(
                         [&](TForm *D) { Both(D, static_cast<TfrmImportDb *>(D)->btnHelp); });
                     SimulatedInput::Click(Variable->btnFormatImport);
                 });
                 SimulatedInput::Click(W->btnCovarAdd);
             });
             Widgets(*Main).mitCreateUserDatabase()->Click();
         },
         {"Define_Database_Dialog", "Define_Database_Dialog",
          "Adding_and_Editing_a_Cohort_Variable", "Adding_and_Editing_a_Cohort_Variable",
          "Adding_and_Editing_a_Cohort_Variable", "Adding_and_Editing_a_Cohort_Variable"}},
        {"Database > Create Sensitivity Analysis/Workspace Database, then Import",
         [&] {
             const auto Name = [](const char *Text) {
                 return [Text](TForm *F) {
                     auto *D = static_cast<TdlgTextEntry *>(F);
                     D->Edit->SetText(Text);
                     D->btnOK->Press();
                 };
             };
             DialogScript::QueueModal(Name("What If"));
             DialogScript::QueueModal(Name("Baseline"));
             DialogScript::QueueModal([&](TForm *F) {
                 auto *W = static_cast<TfrmSAEditData *>(F);
                 Both(W, W->btnHelp);
                 // Select Import Database, Select Import Columns, Import
                 // Cohort, each left with Cancel after its help.
                 DialogScript::QueueModal([&](TForm *D) {
                     auto *Db = static_cast<TfrmImportDb *>(D);
                     Both(Db, Db->btnHelp);
                     SimulatedInput::ClickItem(Db->lbDatabases, 0);
                     DialogScript::QueueModal([&](TForm *C) {
                         auto *Columns = static_cast<TfrmImportDbColumns *>(C);
                         Both(Columns, Columns->btnHelp);
                         DialogScript::QueueModal([&](TForm *I) {
                             Both(I, static_cast<TfrmImportCohort *>(I)->btnHelp);
                         });
                         SimulatedInput::Click(Columns->btnOK);
                     });
                     SimulatedInput::Click(Db->btnOK);
                 });
                 SimulatedInput::Click(W->btnDataImport);
                 // The new database goes again.
                 DialogScript::QueueAnswer(IDOK);
                 SimulatedInput::Click(W->btnCancel);
             });
             Widgets(*Main).mitCreateSADatabase()->Click();
         },
         {"Sensitivity_Analysis_Workspace_Dialog", "Sensitivity_Analysis_Workspace_Dialog",
          "Adding_Rates_to_a_Cohort_Definition", "Adding_Rates_to_a_Cohort_Definition",
          "Adding_Rates_to_a_Cohort_Definition", "Adding_Rates_to_a_Cohort_Definition",
          "Adding_Rates_to_a_Cohort_Definition", "Adding_Rates_to_a_Cohort_Definition"}},
        {"File > Print",
         [&] {
             Pick(0, {1});
             Pick(1, {2});
             SimulatedInput::Key(Main, VK_F9);
             DialogScript::QueueModal(
                 [&](TForm *F) { Both(F, static_cast<TfrmPrintExportOptions *>(F)->btnHelp); });
             Widgets(*Main).mitPrint()->Click();
         },
         {"Printing_Reports", "Printing_Reports"}},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        Shown.clear();
        DialogScript::ClearMessages();
        C.Open();
        EXPECT_EQ(Shown, C.Topics);
        for (const std::string &Topic : Shown)
            EXPECT_TRUE(fs::is_regular_file(HelpDir() / (Topic + ".htm"))) << Topic;
        for (const std::string &Text : ShownMessageTexts())
            EXPECT_EQ(Text.find("Help"), std::string::npos) << Text;
    }
}

// The example file of the input-file page, copied from the page as a user
// copies it and defined as the page's steps say, gives the closed forms of
// the method page: the manual's figures are the program's.
TEST_F(HelpManual, TheInputPagesExampleGivesTheMethodPagesClosedForms)
{
    const std::string InputPage = ReadFile(HelpDir() / "Input_File_Format.htm");
    const std::string MethodPage = ReadFile(HelpDir() / "How_Perlix_Computes.htm");
    const std::string Data = PreBlock(InputPage, "example-data");
    ASSERT_FALSE(Data.empty());
    const fs::path File = Home.Path() / "example.csv";
    std::ofstream(File, std::ios::binary) << Data;

    Start();
    DialogScript::QueueFileName(File.string());
    DialogScript::QueueModal([&](TForm *F) {
        auto *W = static_cast<TfrmDefineDatabaseFromFile *>(F);
        SimulatedInput::ActivateAndWait(W);
        SimulatedInput::Text(W, "Example");
        SimulatedInput::ChooseItem(W->cmbFileFormat, 2);
        // Age = B, the five counts and populations C to G.
        for (int32_t R = 1; R <= 6; ++R)
            dbuitest::PickColumn(W->tsRequiredVariables, R, R);
        dbuitest::AddCohortVariable(W, "Sex", {{"1", "Male"}, {"2", "Female"}});
        dbuitest::PickColumn(W->tsCohortVariables, 1, 0);
        SimulatedInput::Click(W->btnOK);
    });
    Widgets(*Main).mitCreateUserDatabase()->Click();
    ASSERT_TRUE(ShownMessageTexts().empty()) << ShownMessageTexts().front();
    ASSERT_NE(Main->CurrentDb(), nullptr);
    ASSERT_EQ(std::string(Main->CurrentDb()->GetDbName().GetCString()), "Example");

    Pick(0, {0, 1});
    SimulatedInput::Key(Main, VK_F9);
    ASSERT_EQ(Main->MatrixCount(), 2);
    // Incidence, cancer mortality and other causes of each sex, the same in
    // every age group: lifetime probabilities lambda / mu and mu_c / mu.
    struct Case
    {
        const char *Sex;
        double Incidence, Cancer, Other;
        const std::string &Page;
    };
    const Case Cases[] = {{"Male", 0.001, 0.0005, 0.0100, MethodPage},
                          {"Female", 0.0008, 0.0003, 0.0080, InputPage}};
    for (int32_t I = 0; I < 2; ++I) {
        const Case &C = Cases[I];
        SCOPED_TRACE(C.Sex);
        const TResultMatrix &M = *Main->Matrix(I);
        ASSERT_TRUE(M.DataFound());
        const TResult &Lifetime = M.Results()[0].back();
        const double Developing = C.Incidence / (C.Cancer + C.Other);
        const double Dying = C.Cancer / (C.Cancer + C.Other);
        EXPECT_NEAR(Lifetime.GetEstimate(kProbDeveloping), Developing, 1e-9);
        EXPECT_NEAR(Lifetime.GetEstimate(kProbDying), Dying, 1e-9);
        // The figures the pages give, as the program formats them.
        for (double Value :
             {Lifetime.GetEstimate(kProbDeveloping), Lifetime.GetEstimate(kProbDying)})
            EXPECT_NE(C.Page.find(Percent(Value, 4)), std::string::npos) << Percent(Value, 4);
        // Dying of the cancer from any age to the end of life is the same
        // share, as the method page says.
        for (const auto &Row : M.Results())
            if (Row.size() > 1) {
                EXPECT_NEAR(Row.back().GetEstimate(kProbDying), Dying, 1e-9);
            }
    }
    // Not the figure of a model in which people leave the cancer-free group
    // by diagnosis as well: 0.001 / 0.011.
    EXPECT_GT(std::fabs(Main->Matrix(0)->Results()[0].back().GetEstimate(kProbDeveloping) -
                        0.001 / 0.011),
              1e-3);
}

// The pages a user is sent to from the define window and the reports, as
// the help window shows them: the topic picked in the list, the page's
// heading in the view, and a section followed by its link scrolled into
// view, so that its picture differs from the page's top.
TEST_F(HelpManual, ThePagesOfTheInputFileAndTheMethodShowAtTheirSections)
{
    Start();
    TfrmHelp &Help = OpenHelp();
    Help.SetBounds(40, 40, 900, 700);
    struct Shot
    {
        const char *Topic, *Anchor, *Name;
    };
    std::map<std::string, std::string> TopPicture;
    for (const Shot &S : {Shot{"Input_File_Format", "", "input-file"},
                          Shot{"Input_File_Format", "#example", "input-file-example"},
                          Shot{"How_Perlix_Computes", "", "method"},
                          Shot{"How_Perlix_Computes", "#constant", "method-constant-rates"},
                          Shot{"Exporting_Data", "", "exporting-data"},
                          Shot{"Exporting_Data", "#r", "exporting-data-r"}}) {
        SCOPED_TRACE(S.Name);
        ASSERT_TRUE(Help.ShowTopic(S.Topic));
        if (*S.Anchor)
            Help.hvPage->FollowLink(S.Anchor);
        SimulatedInput::Settle();
        const std::string Name = std::string("help-") + S.Name;
        ::Screenshot(&Help, Name);

        const std::string Html = ReadFile(HelpDir() / (std::string(S.Topic) + ".htm"));
        EXPECT_EQ(fs::path(Help.hvPage->Page()).filename(), std::string(S.Topic) + ".htm");
        // The list marks the page's own title.
        const size_t Title = Html.find("<title>"), TitleEnd = Html.find("</title>");
        ASSERT_NE(TitleEnd, std::string::npos);
        const std::string PageTitle = Html.substr(Title + 7, TitleEnd - Title - 7);
        ASSERT_GE(Help.lbTopics->ItemIndex(), 0);
        const std::string Marked = Help.lbTopics->Item(Help.lbTopics->ItemIndex());
        EXPECT_EQ(PageTitle.substr(PageTitle.size() - std::min(PageTitle.size(), Marked.size())),
                  Marked);
        // The view reads from the page's heading on.
        const size_t H1 = Html.find("<h1>"), H1End = Html.find("</h1>");
        ASSERT_NE(H1End, std::string::npos);
        EXPECT_EQ(Help.hvPage->Text().rfind(Html.substr(H1 + 4, H1End - H1 - 4), 0), 0u);

        const std::string Picture = ReadFile(ScreenshotPath(Name));
        ASSERT_FALSE(Picture.empty());
        if (!*S.Anchor)
            TopPicture[S.Topic] = Picture;
        else
            EXPECT_NE(Picture, TopPicture[S.Topic]) << "the view did not move to " << S.Anchor;
    }
}
