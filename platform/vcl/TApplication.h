#pragma once
// The application: its title, the main form, message boxes, pumping the
// pending window messages during long work, and showing an exception.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/DialogScript.h"

#include <cstdint>
#include <exception>

class TForm;

class TApplication
{
public:
    // Makes the one application object of the window system, on the
    // program's command line, before the first window; numbers keep their
    // '.' whatever the user's locale. Nothing when one exists already.
    // Where there is no window system to show windows on (no display named,
    // or the one named cannot be reached) no window could ever show: it
    // writes NoDisplay to the standard error and ends the program with
    // status 1 there and then, where the window system would abort it.
    void Initialize(int &Argc, char **Argv, const AnsiString &NoDisplay = {});

    const AnsiString &Title() const { return FTitle; }
    void SetTitle(const AnsiString &Value) { FTitle = Value; }

    TForm *MainForm() const { return FMainForm; }
    void SetMainForm(TForm *Value) { FMainForm = Value; }

    // A box with the text, the caption and the buttons and icon of Flags;
    // returns the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
    int32_t MessageBox(const AnsiString &Text, const AnsiString &Caption, uint32_t Flags = MB_OK);
    // The message of an exception in a box captioned with the title.
    void ShowException(const std::exception &E);

    // Handles every window message waiting now, then returns.
    void ProcessMessages();
    // Handles the window messages waiting now but the user's keys and
    // clicks, which wait for the next turn of the message loop: windows
    // paint, while the handler that asks has not yet done with what the
    // user chose.
    void ProcessMessagesWithoutInput();
    // The message loop, until the main form closes.
    void Run();
    void Terminate();
    // Lets the window system's application object go, after the last
    // window: the program's end calls it before returning, while everything
    // it tears down still lives (left to the exit handlers, it went after
    // the window system's own globals, and crashed).
    void Finalize();

private:
    AnsiString FTitle;
    TForm *FMainForm = nullptr;
    bool FTerminated = false;
};

extern TApplication *Application;
