// The main window as a desktop user meets it: tool bar pictures that read
// as their commands, and file dialogs that start in the documents folder or
// the folder used last, each filter shown once.
#include "MainWindowFixture.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TImageList.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TToolBar.h"

#include <set>

using namespace mainwindowtest;

namespace {

// How many colours a picture shows: a blank or one-colour tile has one or
// two.
size_t Colours(const TBitmap &Picture)
{
    std::set<uint32_t> Seen;
    for (int32_t Y = 0; Y < Picture.Height(); ++Y)
        for (int32_t X = 0; X < Picture.Width(); ++X)
            Seen.insert(static_cast<uint32_t>(Picture.Pixel(X, Y)));
    return Seen.size();
}

class DesktopTest : public MainWindowTest
{};

TEST_F(DesktopTest, TheToolBarShowsAPictureForEachCommand)
{
    Start();
    TImageList *Images = Main->ImageList1;
    struct Button
    {
        const char *Name;
        TSpeedButton *Control;
    };
    const Button Buttons[] = {
        {"new", Main->btnNewSession},   {"open", Main->btnOpenSession},
        {"save", Main->btnSaveSession}, {"print", Main->btnPrint},
        {"execute", Main->btnExecute},  {"options", Main->btnOptions},
        {"help", Main->btnHelp},
    };
    std::set<const TBitmap *> Used;
    for (const Button &B : Buttons) {
        SCOPED_TRACE(B.Name);
        const TBitmap *Picture = Images->Image(B.Control->ImageIndex());
        ASSERT_NE(Picture, nullptr);
        EXPECT_GT(Colours(*Picture), 2u);
        Used.insert(Picture);
    }
    EXPECT_EQ(Used.size(), std::size(Buttons));
    // Disabled commands show greyed forms of their pictures.
    for (int32_t Enabled : {5, 9, 11}) {
        SCOPED_TRACE(Enabled);
        EXPECT_FALSE(Images->Image(Enabled - 1)->SamePixels(*Images->Image(Enabled)));
    }
    fs::create_directories("screenshots");
    EXPECT_TRUE(SimulatedInput::SaveScreenshot(Main->pnlSpeedButton, "screenshots/tool_bar.png"));
    Pick(0, {0});
    Pick(1, {0});
    EXPECT_TRUE(Main->actExecute->Enabled());
    EXPECT_TRUE(
        SimulatedInput::SaveScreenshot(Main->pnlSpeedButton, "screenshots/tool_bar_execute.png"));
}

TEST_F(DesktopTest, FileDialogsStartInTheDocumentsFolderThenTheLastOne)
{
    ForgetFileDialogFolder();
    Start();
    const std::string Documents = (Home.Path() / "Documents").string() + "/";
    const fs::path Elsewhere = Home.Path() / "sessions";
    fs::create_directories(Elsewhere);

    DialogScript::QueueFileName((Elsewhere / "first.lm").string());
    SimulatedInput::Key(Main.get(), 'S', TShiftState(ssCtrl));
    ASSERT_TRUE(fs::exists(Elsewhere / "first.lm"));
    DialogScript::QueueFileName("");
    SimulatedInput::Key(Main.get(), 'O', TShiftState(ssCtrl));

    const std::vector<TShownFileDialog> &Shown = DialogScript::FileDialogs();
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Shown[0].Title, "Save Session");
    EXPECT_EQ(Shown[0].Start, Documents);
    EXPECT_EQ(Shown[0].Filter, "Perlix Sessions (*.lm);;All Files (*.*)");
    EXPECT_EQ(Shown[1].Title, "Open Session");
    EXPECT_EQ(Shown[1].Start, Elsewhere.string() + "/");
    EXPECT_EQ(Shown[1].Filter, "Perlix Sessions (*.lm);;All Files (*.*)");
    ForgetFileDialogFolder();
}

} // namespace
