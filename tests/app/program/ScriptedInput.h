#pragma once
// Keys played into the running program from its environment, so that a
// test can drive the program as built, the way a user does. Only the test
// build of the program (perlix_scripted: the program's own run with this)
// obeys them; the shipped program reads no input from its environment.
// PERLIX_INPUT holds keys separated by blanks, each with the modifiers held
// before it ("Alt+F X", "F1", "Ctrl+S", "Enter", "Escape", "Tab"),
// "Text=chars" for the characters typed after the sign, "Click=X,Y" for a
// click of the mouse at that point of the window, "Wait" for a tenth of a
// second without input, "WaitFor=Title" to wait until the window that
// takes the keys has a title starting so ("_" for a blank), "WaitForList"
// to wait until a drop-down list shows, and "CloseBox" for
// the window manager's close box of the main window. The main window is
// brought forward first, as a click on it would; then one goes every tenth
// of a second, once the message loop runs, into the focused control of the
// window a user's keys reach (a dialog while it shows, Qt's file dialog
// too); a word it does not know ends the program with a message on the
// error stream, so a mistyped script cannot pass for one that closed the
// window.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TObject.h"

#include <memory>
#include <vector>

class TTimer;

class ScriptedInput : public TObject
{
public:
    // Nothing happens when Keys is empty.
    explicit ScriptedInput(const AnsiString &Keys);
    ~ScriptedInput() override;

private:
    void Arm();
    void PlayNext();

    std::vector<AnsiString> FWords;
    size_t FNext = 0;
    std::vector<std::unique_ptr<TTimer>> FTimers;
};
