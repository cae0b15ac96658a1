// The program's main window on the shipped database, in a scratch home,
// offscreen: what the benchmarks of the main window work on.
#pragma once

#include "app/ProgramName.h"
#include "app/StartUp.h"
#include "app/TfrmMain.h"
#include "app/TfrmOptions.h"
#include "app/TfrmProgress.h"
#include "app/WindowUtils.h"
#include "database/DbMgr.h"
#include "platform/vcl/testing/DialogScript.h"
#include "platform/vcl/testing/OffscreenApp.h"
#include "platform/vcl/TAction.h"
#include "platform/vcl/TRegistry.h"
#include "platform/vcl/TScreen.h"
#include "tests/app/WindowTestAccess.h"
#include "tests/support/ScratchDir.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace bench_app {

// The program's windows on the shipped database in a scratch home, every
// value of every variable picked; made once for the run.
struct ShippedWindow
{
    // The order matters: the environment points at the scratch home before the settings file is
    // chosen, and the databases are in place before StartUp runs.
    ShippedWindow()
    {
        EnsureOffscreenApplication();
        DialogScript::Install();
        ::setenv("HOME", Home.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (Home.Path() / ".config").c_str(), 1);
        ::unsetenv("XDG_DOCUMENTS_DIR");
        TRegistry::SetFileName("");
        UseProgramSettingsFile();
        // A fixed 96, set ahead of the scale computation, keeps the machine's own screen out of
        // the timings.
        Screen->SetPixelsPerInch(96);
        ComputeScreenScaleFactor();
        const std::filesystem::path Data = Home.Path() / "Documents" / "Perlix" / "data";
        for (const char *Kind : {"protected", "user", "SA"})
            std::filesystem::create_directories(Data / Kind);
        std::filesystem::create_directories(Home.Path() / ".config");
        // Copies, so the run works on the scratch home's files and leaves the shipped ones alone.
        for (const auto &File : std::filesystem::directory_iterator(PERLIX_PROTECTED_DIR))
            std::filesystem::copy_file(File.path(), Data / "protected" / File.path().filename());

        Main = std::make_unique<TfrmMain>(nullptr);
        Progress = std::make_unique<TfrmProgress>(nullptr);
        // The globals only borrow; the unique_ptr members own the objects, and the destructor
        // clears each global before its object goes.
        frmProgress = Progress.get();
        Options = std::make_unique<OptionsSettings>();
        Dialog = std::make_unique<TfrmOptions>(nullptr);
        frmOptions = Dialog.get();
        appSettings = Options.get();
        Options->ProgramDirectory = Home.Path().string() + "/";
        StartUp(*Options, *Dialog, "");
        // Set after StartUp, which gets the options by reference and so could change them.
        Options->CalculateCI = true;
        // A reference to the manager's own selection: a variable of three values becomes true,
        // true, true, its length kept.
        KqVector<KqVector<bool>> &Bits = Main->DbManager()->GetSelection();
        for (KqVector<bool> &Variable : Bits)
            Variable.assign(Variable.size(), true);
        Main->RestoreSelections();
        Widgets(*Main).actExecute()->SetEnabled(true);
    }
    // Tears down in the reverse order of making, so the main window, made first, goes last of the
    // four.
    ~ShippedWindow()
    {
        appSettings = nullptr;
        frmOptions = nullptr;
        Dialog.reset();
        Options.reset();
        frmProgress = nullptr;
        Progress.reset();
        Main.reset();
        DialogScript::Remove();
    }

    // Declared first, so it is destroyed after the windows and options.
    ScratchDir Home{"perlix-bench"};
    std::unique_ptr<TfrmMain> Main;
    std::unique_ptr<TfrmProgress> Progress;
    std::unique_ptr<OptionsSettings> Options;
    std::unique_ptr<TfrmOptions> Dialog;
};

} // namespace bench_app
