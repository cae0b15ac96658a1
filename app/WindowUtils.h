#pragma once
// Small services many windows share: the screen scale, web pages and
// mail links, the help pages, the owning form of a control, and the key
// and number filters of edit boxes.
#include "platform/vcl/AnsiString.h"
#include "reports/ScreenScale.h"

class TControl;
class TForm;

// The program's directory is the data library's GetExeDirectory.

// Opens the address in the browser; when none opens it, a box "Error" says
// so with the label.
void GoToURL(const AnsiString &Address, const AnsiString &Label);

// The help page of a topic: "help/" + topic + ".htm" beside the program.
AnsiString GetHelpFilePath(const AnsiString &Topic);
// Shows the topic's page in the program's help window (modal over an
// Owner that is shown modally); a missing page gives a warning "Perlix Help
// Error".
void ShowHelpTopic(TForm *Owner, const AnsiString &Topic);

// The control itself when it is a form, else its nearest parent form.
TForm *GetOwningForm(TControl *Control);

// Digits, backspace and Ctrl+A, Ctrl+C and Ctrl+X (select, copy and cut
// what is there) pass (true); any other key becomes 0 (false).
bool FilterDigitKey(char &Key);
// Removes every character but digits, the first point and backspace;
// false when anything was removed. In fraction mode a text without a point
// gets "0." in front, and the result is false.
bool ValidFloat(AnsiString &Text, bool FractionMode);

class TListBox;
class TListView;

// Lets the list box scroll sideways to its widest line, measured in the
// list view's font.
void AddListBoxScroll(TListBox *ListBox, TListView *Measure);
// True when every item's first sub-item is not empty (and for no items).
bool AllVariablesSelected(TListView *ListView);
