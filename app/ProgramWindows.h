#pragma once
// The windows of a run and the settings they share: made in the order they
// depend on each other (the start-up needs the main window, and loads the
// first database or session before the rest are made), and let go in the
// reverse order. The globals the rest of the program reads point at them
// while they live. The windows a run may never open (the error window, the
// progress window, the options, the print options and the small prompts)
// are made the first time their global is used, and go first.
#include "app/MadeOnUse.h"
#include "app/OptionsSettings.h"
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TForm.h"

#include <functional>
#include <memory>
#include <vector>

class TfrmMain;

class ProgramWindows
{
public:
    ProgramWindows() = default;
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;
    ~ProgramWindows();

    // Makes the windows and runs the start-up. ProgramDirectory is where
    // the program lies; CommandLine its first argument. What was made
    // before a failure stays until the owner goes.
    void Make(const AnsiString &ProgramDirectory, const AnsiString &CommandLine);

    // Null until made.
    TfrmMain *Main() const { return FMain; }
    OptionsSettings &Settings() { return FSettings; }

private:
    // A window made, and what lets go of the global that points at it.
    struct Made
    {
        std::unique_ptr<TForm> Window;
        std::function<void()> Forget;
    };
    // Makes a window of type T and points Global at it.
    template <class T> T *Add(T *&Global);
    template <class T> T *Add(std::function<void()> Forget);
    // Points Global at a window of type T made at its first use; Forget
    // runs, after Global is let go, at this place in the reverse order.
    template <class T> void AddOnUse(MadeOnUse<T> &Global, std::function<void()> Forget = {});

    OptionsSettings FSettings;
    TfrmMain *FMain = nullptr;
    std::vector<Made> FMade;
    // What lets go of the globals of windows made at their first use, run
    // before any window goes, so that no window is made while they go.
    std::vector<std::function<void()>> FForgetOnUse;
};
