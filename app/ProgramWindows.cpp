/*
 * Makes the run's windows in dependency order and takes them down in reverse through one list,
 * FMade, whose entries pair a window with the action that clears its global. A window made on
 * first use joins that list when its global is first read, while its own Forget action keeps the
 * place where it was declared. Make runs the start-up partway through, so the main window and the
 * settings exist before it and the splash screen comes after.
 */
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
#include "kq/core/KqWriteBeside.h"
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

template <class T> void ProgramWindows::AddOnUse(MadeOnUse<T> &Global, std::function<void()> Forget)
{
    Global.MakeWith([this, &Global]() -> T * { return Add<T>([&Global] { Global = nullptr; }); });
    FForgetOnUse.push_back([&Global] { Global = nullptr; });
    FMade.push_back({nullptr, std::move(Forget)});
}

ProgramWindows::~ProgramWindows()
{
    for (const std::function<void()> &Forget : FForgetOnUse)
        Forget();
    while (!FMade.empty()) {
        Made &Last = FMade.back();
        // A global is cleared while its window still exists, so it is not left pointing at a
        // destroyed one.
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
    AddOnUse(frmException);
    AddOnUse(dlgTextEntry);
    AddOnUse(frmProgress);
    // The settings are there for others from the options dialog on.
    appSettings = &FSettings;
    AddOnUse(frmOptions, [] { appSettings = nullptr; });
    FSettings.ProgramDirectory = ProgramDirectory;
    // A save that finds another save of several files cut short and left
    // unfinished tells the user, once, which files and where they wait.
    KqSetUnfinishedSaveNotice([](const KqString &Message) {
        Application->MessageBox(Message.GetCString(), "Unfinished save", MB_OK | MB_ICONWARNING);
    });
    // An entry without a window just holds a place in the order: the notice is withdrawn before
    // appSettings and the main window go.
    FMade.push_back({nullptr, [] { KqSetUnfinishedSaveNotice(nullptr); }});
    // The options window is passed as a function, so it is made only if the start-up asks for it.
    StartUp(
        FSettings, []() -> TfrmOptions & { return *frmOptions; }, CommandLine);
    TfrmMain *Main = FMain;
    Main->SplashScreen = Add<TfrmSplashScreen>([Main] { Main->SplashScreen = nullptr; });
    AddOnUse(dlgQuestionWithDoNotAskAgain);
    AddOnUse(frmPrintExportOptions);
    AddOnUse(frmPrintExportOptionsAgeCond);
    AddOnUse(frmPrintExportOptionsCrossCohort);
}
