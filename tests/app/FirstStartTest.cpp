// The first start on an account nothing prepared: the program makes its
// folders in the documents folder, puts the shipped protected database
// there from beside itself and starts on it through to a computed report;
// a folder the user chose is left alone. With PERLIX_INSTALLED_PROGRAM_DIR
// set (the install test sets it), the program's directory is the one
// `cmake --install` made.
#include "MainWindowFixture.h"
#include "app/ReportArea.h"
#include "grid/control/TtsGrid.h"

#include <cstdlib>

using namespace mainwindowtest;

namespace {

std::string FileBytes(const fs::path &Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

class FirstStartTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Nothing in the documents folder, not even the folder: the
        // fixture's program directory holds the shipped database, unless
        // the installed program's is named.
        ASSERT_FALSE(fs::exists(Home.Path() / "Documents"));
        if (const char *Installed = std::getenv("PERLIX_INSTALLED_PROGRAM_DIR"))
            ProgramDirectory = std::string(Installed) + "/";
        Data = Home.Path() / "Documents" / "Perlix" / "data";
    }

    fs::path Data;
};

TEST_F(FirstStartTest, MakesTheFoldersAndStartsOnTheShippedDatabase)
{
    Start();
    EXPECT_TRUE(ShownMessageTexts().empty());
    for (const char *Kind : {"protected", "user", "SA"})
        EXPECT_TRUE(fs::is_directory(Data / Kind)) << Kind;
    for (const auto &File :
         fs::directory_iterator(fs::path(ProgramDirectory) / "data" / "protected")) {
        SCOPED_TRACE(File.path().filename().string());
        EXPECT_EQ(FileBytes(Data / "protected" / File.path().filename()), FileBytes(File.path()));
    }
    EXPECT_EQ(Main->Caption(), "Perlix 6.3.1 - \"Scotland 2012-2016\"");
    EXPECT_EQ(Options->ProtectedDbDir, (Data / "protected").string() + "/");

    Pick(0, {1});
    Pick(1, {0});
    SimulatedInput::Key(Main, VK_F9);
    ASSERT_EQ(Main->MatrixCount(), 1);
    ExpectSameResults(*Main->Matrix(0), *Expected(1, 0));
    EXPECT_GT(Widgets(*Main).ReportWidgets().tsReportGrid()->Rows(), 10);
    Screenshot("first_start_report");
}

TEST_F(FirstStartTest, AFolderTheUserChoseIsLeftAlone)
{
    const fs::path Chosen = Home.Path() / "elsewhere" / "protected";
    {
        TRegistry R;
        ASSERT_TRUE(R.OpenKey("Software\\Korvo, Inc.\\Perlix\\6.3.1", true));
        R.WriteString("ProtectedDbDir", Chosen.string() + "/");
    }
    // The refused folder is reported and the user gives up.
    DialogScript::QueueModal([](TForm *F) { F->SetModalResult(mrCancel); });
    Start();
    EXPECT_FALSE(fs::exists(Chosen));
    EXPECT_FALSE(fs::exists(Data / "protected"));
    EXPECT_TRUE(fs::is_directory(Data / "user"));
    EXPECT_TRUE(fs::is_directory(Data / "SA"));
    ASSERT_FALSE(ShownMessageTexts().empty());
    EXPECT_NE(ShownMessageTexts()[0].find("is not set properly"), std::string::npos);
}

} // namespace
