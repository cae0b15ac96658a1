// The program's windows as the program makes them: every window the rest
// of the program reaches through a global is there once the start-up has
// run, and no global is left pointing at a window that has gone.
#include "MainWindowFixture.h"
#include "app/ProgramWindows.h"
#include "app/TdlgQuestionWithDoNotAskAgain.h"
#include "app/TdlgTextEntry.h"
#include "app/TfrmException.h"
#include "app/TfrmOptions.h"
#include "app/TfrmPrintExportOptions.h"
#include "app/TfrmPrintExportOptionsAgeCond.h"
#include "app/TfrmPrintExportOptionsCrossCohort.h"
#include "app/TfrmProgress.h"
#include "platform/vcl/TApplication.h"

using namespace mainwindowtest;

namespace {

TEST_F(MainWindowTest, TheProgramsWindowsLiveForTheRunAndLeaveNoGlobalBehind)
{
    const auto Globals = [] {
        return std::vector<const void *>{frmMain,
                                         appSettings,
                                         frmException,
                                         dlgTextEntry,
                                         frmProgress,
                                         frmOptions,
                                         dlgQuestionWithDoNotAskAgain,
                                         frmPrintExportOptions,
                                         frmPrintExportOptionsAgeCond,
                                         frmPrintExportOptionsCrossCohort,
                                         Application->MainForm()};
    };
    Start();
    ASSERT_NE(Windows->Main(), nullptr);
    EXPECT_EQ(frmMain, static_cast<MainWindow *>(Windows->Main()));
    EXPECT_EQ(Application->MainForm(), Windows->Main());
    EXPECT_EQ(appSettings, &Windows->Settings());
    for (const void *Global : Globals())
        EXPECT_NE(Global, nullptr);
    EXPECT_NE(Windows->Main()->SplashScreen, nullptr);
    // The start-up loaded the shipped database into the main window, and
    // fitted the settings' output ages to it.
    ASSERT_NE(Windows->Main()->CurrentDb(), nullptr);
    EXPECT_GT(Windows->Settings().OutputAges.size(), 2u);
    EXPECT_TRUE(DialogScript::Messages().empty()) << ::testing::PrintToString(ShownMessageTexts());
    Stop();
    for (const void *Global : Globals())
        EXPECT_EQ(Global, nullptr);
}

TEST_F(MainWindowTest, AWindowMadeOnUseIsMadeOnceAndNeverAfterTheWindowsGo)
{
    {
        ProgramWindows Windows;
        Windows.Make(ProgramDirectory, "");
        // The start-up met no error and no bad folder, and loaded no
        // session: none of these windows was needed.
        EXPECT_FALSE(frmException.Made());
        EXPECT_FALSE(frmOptions.Made());
        EXPECT_FALSE(frmProgress.Made());
        EXPECT_FALSE(dlgTextEntry.Made());
        EXPECT_FALSE(dlgQuestionWithDoNotAskAgain.Made());
        TfrmPrintExportOptions *First = frmPrintExportOptions;
        ASSERT_NE(First, nullptr);
        EXPECT_TRUE(frmPrintExportOptions.Made());
        EXPECT_EQ(static_cast<TfrmPrintExportOptions *>(frmPrintExportOptions), First);
    }
    // Reading a global whose window was never made makes nothing once the
    // windows' owner has gone.
    EXPECT_EQ(static_cast<TfrmOptions *>(frmOptions), nullptr);
    EXPECT_EQ(static_cast<TfrmException *>(frmException), nullptr);
    EXPECT_EQ(static_cast<TfrmProgress *>(frmProgress), nullptr);
    EXPECT_FALSE(frmOptions.Made());
    EXPECT_EQ(static_cast<TfrmPrintExportOptions *>(frmPrintExportOptions), nullptr);
}

} // namespace
