// The program's entry: the data library, the application object, the
// windows of the shell in the order they depend on each other (the options
// dialog loads the first database or session into the main window), the
// message loop until the main window closes, and the library's shut-down.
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
#include "app/WindowUtils.h"
#include "database/AppFiles.h"
#include "kq/startup/KqStartUp.h"
#include "platform/vcl/TApplication.h"

#include <exception>
#include <memory>

int main(int argc, char **argv)
{
    KqStartUp();
    std::unique_ptr<TfrmMain> Main;
    std::unique_ptr<TfrmException> Exception;
    std::unique_ptr<TdlgTextEntry> TextEntry;
    std::unique_ptr<TfrmProgress> Progress;
    std::unique_ptr<TfrmOptions> Options;
    std::unique_ptr<TfrmSplashScreen> Splash;
    std::unique_ptr<TdlgQuestionWithDoNotAskAgain> Question;
    std::unique_ptr<TfrmPrintExportOptions> PrintOptions;
    std::unique_ptr<TfrmPrintExportOptionsAgeCond> PrintAgeCond;
    std::unique_ptr<TfrmPrintExportOptionsCrossCohort> PrintCrossCohort;
    try {
        Application->Initialize(argc, argv);
        ComputeScreenScaleFactor();
        Main = std::make_unique<TfrmMain>(nullptr);
        Application->SetMainForm(Main.get());
        Exception = std::make_unique<TfrmException>(nullptr);
        frmException = Exception.get();
        TextEntry = std::make_unique<TdlgTextEntry>(nullptr);
        dlgTextEntry = TextEntry.get();
        Progress = std::make_unique<TfrmProgress>(nullptr);
        frmProgress = Progress.get();
        Options = std::make_unique<TfrmOptions>(nullptr);
        frmOptions = Options.get();
        Options->ProgramDirectory = GetExeDirectory();
        Options->StartUp(argc > 1 ? argv[1] : "");
        Splash = std::make_unique<TfrmSplashScreen>(nullptr);
        Main->SplashScreen = Splash.get();
        Question = std::make_unique<TdlgQuestionWithDoNotAskAgain>(nullptr);
        dlgQuestionWithDoNotAskAgain = Question.get();
        PrintOptions = std::make_unique<TfrmPrintExportOptions>(nullptr);
        frmPrintExportOptions = PrintOptions.get();
        PrintAgeCond = std::make_unique<TfrmPrintExportOptionsAgeCond>(nullptr);
        frmPrintExportOptionsAgeCond = PrintAgeCond.get();
        PrintCrossCohort = std::make_unique<TfrmPrintExportOptionsCrossCohort>(nullptr);
        frmPrintExportOptionsCrossCohort = PrintCrossCohort.get();
        Application->Run();
    } catch (const std::exception &E) {
        Application->ShowException(E);
    }
    KqShutDown();
    // The windows go after the library, the main window last.
    if (Main)
        Main->SplashScreen = nullptr;
    Splash.reset();
    frmPrintExportOptionsCrossCohort = nullptr;
    PrintCrossCohort.reset();
    frmPrintExportOptionsAgeCond = nullptr;
    PrintAgeCond.reset();
    frmPrintExportOptions = nullptr;
    PrintOptions.reset();
    dlgQuestionWithDoNotAskAgain = nullptr;
    Question.reset();
    frmOptions = nullptr;
    Options.reset();
    frmProgress = nullptr;
    Progress.reset();
    dlgTextEntry = nullptr;
    TextEntry.reset();
    frmException = nullptr;
    Exception.reset();
    Main.reset();
    return 0;
}
