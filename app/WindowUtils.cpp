/*
 * Helpers for the windows: opening web pages and help topics, filtering typed numbers, and
 * measuring or checking lists. The state they share with the program is frmHelp, which
 * ShowHelpTopic creates when it is missing and then reuses.
 */
#include "app/WindowUtils.h"

#include "app/TfrmHelp.h"
#include "database/AppFiles.h"
#include "platform/os/Os.h"
#include "platform/os/OsFile.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TScreen.h"

#include <algorithm>

void GoToURL(const AnsiString &Address, const AnsiString &Label)
{
    if (!ShellOpen(Address))
        Application->MessageBox("Cannot open Internet browser to view " + Label + " (" + Address +
                                    ").",
                                "Error", MB_OK);
}

AnsiString GetHelpFilePath(const AnsiString &Topic)
{
    return AnsiString(GetExeDirectory()) + "help/" + Topic + ".htm";
}

void ShowHelpTopic(TForm *Owner, const AnsiString &Topic)
{
    if (!os::PathExists(GetHelpFilePath(Topic))) {
        Application->MessageBox("The Perlix Help file was not found.", "Perlix Help Error",
                                MB_OK | MB_ICONWARNING);
        return;
    }
    // One help window, which goes with the main window; without one it
    // goes with the window that asked.
    if (!frmHelp)
        frmHelp = new TfrmHelp(Application->MainForm() ? Application->MainForm() : Owner);
    frmHelp->ShowTopic(Topic);
    // A dialog shown modally leaves only its own windows to the user: its
    // help is modal over it.
    if (Owner && Owner->Modal()) {
        // The window may still be up from an earlier topic, and a VCL form must be hidden before
        // ShowModal.
        frmHelp->Hide();
        frmHelp->ShowModal();
    } else {
        frmHelp->Show();
    }
}

// The search starts at the control itself, so a form returns itself; null gives null.
TForm *GetOwningForm(TControl *Control)
{
    for (TControl *C = Control; C; C = C->Parent())
        if (auto *F = dynamic_cast<TForm *>(C))
            return F;
    return nullptr;
}

// Besides digits, Backspace and the codes of Ctrl+A, Ctrl+C and Ctrl+X pass. Any other key becomes
// 0, which drops it in a VCL key handler.
bool FilterDigitKey(char &Key)
{
    if ((Key >= '0' && Key <= '9') || Key == '\b' || Key == '\x01' || Key == '\x03' ||
        Key == '\x18')
        return true;
    Key = 0;
    return false;
}

// Rewrites Text to its digits and first point, and returns false if that changed it: "1.2.5"
// becomes "1.25". In fraction mode a text without a point gets "0." in front, so "5" becomes "0.5"
// and also returns false.
bool ValidFloat(AnsiString &Text, bool FractionMode)
{
    AnsiString Kept;
    bool Point = false;
    for (char C : Text) {
        if ((C >= '0' && C <= '9') || C == '\b' || (C == '.' && !Point)) {
            Point = Point || C == '.';
            Kept += C;
        }
    }
    bool Valid = Kept.size() == Text.size();
    if (FractionMode && !Point) {
        Kept = "0." + Kept;
        Valid = false;
    }
    Text = Kept;
    return Valid;
}

// The list box scrolls as far as its widest item plus 5, measured by the list view; an empty list
// gives 0.
void AddListBoxScroll(TListBox *ListBox, TListView *Measure)
{
    int32_t Widest = 0;
    for (int32_t I = 0; I < ListBox->Count(); ++I)
        Widest = std::max(Widest, Measure->StringWidth(ListBox->Item(I)) + 5);
    ListBox->SetHorizontalExtent(Widest);
}

// True for an empty list; otherwise each item needs a first sub-item that is not empty.
bool AllVariablesSelected(TListView *ListView)
{
    for (int32_t I = 0; I < ListView->ItemCount(); ++I) {
        const TListItem *Item = ListView->Item(I);
        if (Item->SubItems.empty() || Item->SubItems[0].empty())
            return false;
    }
    return true;
}
