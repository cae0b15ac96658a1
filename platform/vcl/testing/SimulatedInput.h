#pragma once
// Input as a user gives it, for the window tests (the program links none of
// it): keys typed into the
// focused control of a window pass through the same handlers real keys
// reach (the form's dialog keys first), and a window can be asked to close
// as the window manager asks. The mouse and the scroll bars are worked
// through the controls' widgets, as a user works them. Also saves a window's
// picture.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TControl.h"
#include "platform/vcl/TCursor.h"
#include "platform/vcl/TShiftState.h"

#include <cstdint>
#include <string>
#include <vector>

class TComboBox;
class TCustomControl;
class TForm;
class TListBox;
class TListView;
class TRadioGroup;

namespace SimulatedInput {

// Types a key into whatever has the focus in the form's window (the form
// itself when nothing has). Char is the character the key types, if any.
void Key(TForm *Form, uint16_t VirtualKey, char Char = '\0');
// Types a key with the modifier keys of Shift (ssShift, ssCtrl, ssAlt) held:
// each modifier is pressed before the key and released after it, and the
// key carries them as a keyboard gives them (Shift+Tab as a back tab, a
// letter with Ctrl as its control character).
void KeyWith(TForm *Form, TShiftState Shift, uint16_t VirtualKey, char Char = '\0');
// Types a key, as KeyWith does, or each character of the text, as Text
// does, into the window a user's keys reach now: the modal window showing
// (a dialog of the program's, or of Qt's own such as the file dialog), else
// the active window, else the fallback form's.
void KeyToActiveWindow(TForm *Fallback, TShiftState Shift, uint16_t VirtualKey, char Char = '\0');
void TextToActiveWindow(TForm *Fallback, const AnsiString &Chars);
// Keys typed faster than the program reads them, as a fast typist's burst:
// each key's press and release, with those of its modifiers as KeyWith
// types them, is queued as the window system queues the keys it reads,
// addressed to the window the keys reach now (as KeyToActiveWindow finds
// it). They come in, in the order typed, when the program next reads the
// user's input; nothing runs before this returns.
struct QueuedKey
{
    TShiftState Shift;
    uint16_t VirtualKey;
    char Char = '\0';
};
void QueueKeys(TForm *Fallback, const std::vector<QueuedKey> &Keys);
// The title of that window.
AnsiString ActiveWindowTitle(TForm *Fallback);
// Whether a window that takes no focus (a drop-down list) shows on the
// screen now.
bool DropDownShows();
// A key pressed and held: its press alone, Repeat for the keyboard's
// repeat of a key held down. KeyUp lets it go.
void KeyDown(TForm *Form, uint16_t VirtualKey, char Char = '\0', bool Repeat = false);
void KeyUp(TForm *Form, uint16_t VirtualKey);
// Types each character of the text (UTF-8: a character of several bytes
// as the one key that types it).
void Text(TForm *Form, const AnsiString &Chars);
// Lets pending window messages run.
void Settle();
// The title of the modal window that shows now, empty when none does.
AnsiString ModalWindowTitle();
// A main window closed in an earlier test ended the program's message loop,
// as the program's end does, and every modal loop after it would return at
// once: the loop is entered and left once, which clears that.
void ClearEndedLoop();
// Asks the window system to activate the form and waits, a bounded while,
// until it is the active window: activation reaches the offscreen platform
// late, and a change of activation arriving later closes drop-downs.
bool ActivateAndWait(TForm *Form);
// A left click of the mouse in the middle of the control.
void Click(TControl *Control);
// A left click at (X, Y) of the control's own bounds: the press and the
// release, as the mouse gives them.
void ClickAt(TControl *Control, int32_t X, int32_t Y);
// A turn of the mouse wheel over (X, Y) of the control's own bounds, with
// the keys of Shift held: Delta in eighths of a degree, 120 a notch, below 0
// towards the user.
void Wheel(TControl *Control, int32_t X, int32_t Y, int32_t Delta, TShiftState Shift = {});
// Whether the control's widget shows the cursor of that number now.
bool ShowsCursor(const TControl *Control, TCursor Cursor);
// A click on a part of a custom control's scroll bar (SB_HORZ, SB_VERT):
// Code is SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_TOP or
// SB_BOTTOM, the part's scroll message.
void ScrollBarClick(TCustomControl *Control, int32_t Bar, int32_t Code);
// The scroll bar's thumb dragged to Pos (SB_HORZ, SB_VERT) and let go
// there, or with Hold still held.
void ScrollBarThumb(TCustomControl *Control, int32_t Bar, int32_t Pos, bool Hold = false);
// The position the scroll bar's thumb shows.
int32_t ShownScrollPos(const TCustomControl *Control, int32_t Bar);
// Mouse input at a point of the control's client area, as the window
// system delivers it (application-wide event filters see it first).
// Right gives the right button; Move carries the left button held down.
// Shift gives the keys held meanwhile (Shift, Ctrl, Alt).
void MouseDown(TControl *Control, int32_t X, int32_t Y, bool Right = false, TShiftState Shift = {});
void MouseMove(TControl *Control, int32_t X, int32_t Y, bool LeftDown);
void MouseUp(TControl *Control, int32_t X, int32_t Y, bool Right = false, TShiftState Shift = {});
// The left button as the window system hands it to Qt: the event enters at
// the top-level window under the control and Qt itself picks the widget
// that hears it (the one under the mouse, or the one that took the press
// while the button is held), and blocks windows behind a modal one. For
// tests that must see what a user's real mouse does. Button gives another
// button than the left one.
void SystemMouseDown(TControl *Control, int32_t X, int32_t Y, TMouseButton Button = mbLeft);
void SystemMouseMove(TControl *Control, int32_t X, int32_t Y, bool LeftDown);
void SystemMouseUp(TControl *Control, int32_t X, int32_t Y, TMouseButton Button = mbLeft);
// A double click of the left button at (X, Y), as the window system hands
// it to Qt (see SystemMouseDown): a click and, at once, a second press
// that the window system and the window layer both take for the second
// click of a double click, and its release.
void SystemDoubleClick(TControl *Control, int32_t X, int32_t Y);
// A click in the middle of the control, an item of a list box or of a list
// view, as the window system hands it to Qt (see SystemMouseDown): the
// control under the mouse takes the focus first, as a real click moves it.
void SystemClick(TControl *Control);
void SystemClickItem(TListBox *List, int32_t Index);
void SystemClickItem(TListView *View, int32_t Index);
// The mouse moved to (X, Y) of the client area of the window a user's keys
// reach now (see KeyToActiveWindow) and its left button clicked there, as
// the window system hands them to Qt: the window under the point hears
// them (a drop-down list over the window too).
void ClickInActiveWindow(TForm *Fallback, int32_t X, int32_t Y);
// Clicks the middle of a list box's line with the mouse, the keys of Shift
// held, after scrolling it into view: in a multi-select list Ctrl toggles
// the line and Shift selects from the line last clicked without it.
void ClickItem(TListBox *List, int32_t Index, TShiftState Shift = {});
// Clicks a list view's item as the mouse would: it alone becomes selected.
void ClickItem(TListView *View, int32_t Index);
// Clicks a radio group's item button as the mouse would.
void ClickItem(TRadioGroup *Group, int32_t Index);
// Chooses a combo box's item from the dropped-down list as the user would.
// A bad index raises EListError, as for the controls above.
void ChooseItem(TComboBox *Combo, int32_t Index);
// Types Value into a combo box's edit field as the user would (csDropDown
// only).
void TypeText(TComboBox *Combo, const AnsiString &Value);
// The window manager's close box.
void CloseBox(TForm *Form);
// Whether the control's own Qt widget, or one inside it, has the focus.
bool HasFocus(const TControl *Control);
// The caption of the menu that is open, as its menu bar or pop-up shows
// it with its '&'; empty when no menu is open.
std::string OpenMenuCaption();

// Saves the control as it is drawn, as a PNG file; false on failure.
bool SaveScreenshot(TControl *Control, const AnsiString &Path);
// Whether what the screen shows of the control, as its window was last
// flushed, is what the control draws now: false where a paint the user
// waits for is still missing (a list that grew under a busy window, a
// grid whose old highlight stays). Lets no message run first. Path, when
// given, receives the screen's picture as a PNG file.
bool ScreenShowsCurrentState(TControl *Control, const AnsiString &Path = "");

} // namespace SimulatedInput
