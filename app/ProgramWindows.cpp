#include "app/ProgramWindows.h"

#include "app/StartUp.h"
#include "app/TdlgQuestionWithDoNotAskAgain.h"
#include "app/TdlgTextEntry.h"
#include "app/TfrmException.h"
#include "app/TfrmMain.h"
#include "app/TfrmOptions.h"
#include "app/TfrmPrintExportOptions.h"
#include "app/TfrmPrintExportOptionsAgeCond.h"
#include "app/TfrmPrintExportOptionsCrossCohort.h"
#include "app/TfrmProgress.h"
#include "app/TfrmSplashScreen.h"
#include "platform/vcl/TApplication.h"

#include <utility>

template <class T> T *ProgramWindows::Add(std::function<void()> Forget)
{
    auto Window = std::make_unique<T>(nullptr);
    T *Made = Window.get();
    FMade.push_back({std::move(Window), std::move(Forget)});
    return Made;
}

template <class T> T *ProgramWindows::Add(T *&Global)
{
    Global = Add<T>([&Global] { Global = nullptr; });
    return Global;
}

ProgramWindows::~ProgramWindows()
{
    while (!FMade.empty()) {
        Made &Last = FMade.back();
        if (Last.Forget)
            Last.Forget();
        Last.Window.reset();
        FMade.pop_back();
    }
}

void ProgramWindows::Make(const AnsiString &ProgramDirectory, const AnsiString &CommandLine)
{
    FMain = Add<TfrmMain>([this] {
        if (Application->MainForm() == FMain)
            Application->SetMainForm(nullptr);
        FMain = nullptr;
    });
    Application->SetMainForm(FMain);
    Add(frmException);
    Add(dlgTextEntry);
    Add(frmProgress);
    TfrmOptions *Options = Add(frmOptions);
    // The settings are there for others from the options dialog on.
    appSettings = &FSettings;
    FMade.back().Forget = [] {
        frmOptions = nullptr;
        appSettings = nullptr;
    };
    FSettings.ProgramDirectory = ProgramDirectory;
    StartUp(FSettings, *Options, CommandLine);
    TfrmMain *Main = FMain;
    Main->SplashScreen = Add<TfrmSplashScreen>([Main] { Main->SplashScreen = nullptr; });
    Add(dlgQuestionWithDoNotAskAgain);
    Add(frmPrintExportOptions);
    Add(frmPrintExportOptionsAgeCond);
    Add(frmPrintExportOptionsCrossCohort);
}
