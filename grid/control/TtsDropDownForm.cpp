/*
 * Keeps a list of the grids with an open drop-down and closes those drop-downs when the mouse is
 * pressed elsewhere or a window frame changes activation. AddDropDownGrid installs the mouse and
 * window hooks as needed, and RemoveDropDownGrid releases them once the list is empty. The hook
 * procedures walk that shared list from the newest grid back and ask each grid to close.
 */
#include "grid/control/TtsDropDownForm.h"

#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsComboGrid.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/ThreadHooks.h"

#include <algorithm>

TtsDropDownForm::TtsDropDownForm(TtsBaseGrid *AGrid) : TForm(nullptr), FGrid(AGrid)
{
    SetBorderStyle(bsNone);
    SetDropDown(true);
}

void TtsDropDownForm::SetIsDropDown(bool Value)
{
    FIsDropDown = Value;
    SetDropDown(Value);
}

namespace {

std::vector<TtsBaseGrid *> &Grids()
{
    static std::vector<TtsBaseGrid *> List;
    return List;
}

HHOOK MouseHook = nullptr;
HHOOK CallWndHook = nullptr;

bool IsWithin(TWinControl *Window, TWinControl *Control)
{
    // The walk starts at Window itself, so a control counts as within itself; a null Window gives
    // false.
    for (TWinControl *W = Window; W; W = W->Parent())
        if (W == Control)
            return true;
    return false;
}

// A press on the grid, on its open list or on its picker is the grid's own.
bool OwnClick(TtsBaseGrid *Grid, TWinControl *Window)
{
    if (!Window)
        return false;
    if (IsWithin(Window, Grid))
        return true;
    if (Grid->HasCombo() && IsWithin(Window, Grid->GetCombo()->GetGrid()))
        return true;
    if (Grid->IsDateTimeHandle(Window))
        return true;
    // In design mode with no picker open, a press anywhere counts as the grid's own and closes
    // nothing.
    return Grid->GetInDesignMode() && !Grid->DateTimeVisible();
}

// Visits the listed grids from the last to the first until Visit answers
// false. Closing a drop-down changes the list: walk a copy, and skip grids
// that left it meanwhile.
template <typename F> void EachGridLastFirst(F Visit)
{
    const std::vector<TtsBaseGrid *> Copy = Grids();
    for (auto It = Copy.rbegin(); It != Copy.rend(); ++It) {
        if (std::find(Grids().begin(), Grids().end(), *It) == Grids().end())
            continue;
        if (!Visit(*It))
            break;
    }
}

void MouseHookProc(uint32_t Message, const TMouseHookStruct &Data)
{
    if (Message != WM_LBUTTONDOWN && Message != WM_RBUTTONDOWN && Message != WM_NCLBUTTONDOWN &&
        Message != WM_NCRBUTTONDOWN)
        return;
    EachGridLastFirst([&](TtsBaseGrid *Grid) {
        // Answering false ends the walk. With A, B and C listed in that order, a press inside B
        // closes C and leaves B and A open.
        if (OwnClick(Grid, Data.Window))
            return false;
        Grid->CheckDropDownOff(false);
        return true;
    });
}

void CallWndHookProc(uint32_t Message, TWinControl *)
{
    if (Message != WM_NCACTIVATE)
        return;
    EachGridLastFirst([](TtsBaseGrid *Grid) {
        if (!Grid->GetInDesignMode())
            Grid->CheckDropDownOff(false);
        else if (Grid->DateTimeVisible())
            Grid->TurnDateTimeOff(false, true);
        return true;
    });
}

} // namespace

void AddDropDownGrid(TtsBaseGrid *Grid)
{
    if (!MouseHook)
        MouseHook = SetMouseHook(MouseHookProc);
    if (!CallWndHook)
        CallWndHook = SetCallWndHook(CallWndHookProc);
    if (std::find(Grids().begin(), Grids().end(), Grid) == Grids().end())
        Grids().push_back(Grid);
}

void RemoveDropDownGrid(TtsBaseGrid *Grid)
{
    auto It = std::find(Grids().begin(), Grids().end(), Grid);
    if (It != Grids().end())
        Grids().erase(It);
    if (Grids().empty()) {
        if (MouseHook)
            UnhookWindowsHookEx(MouseHook);
        if (CallWndHook)
            UnhookWindowsHookEx(CallWndHook);
        // Cleared so that the next AddDropDownGrid installs the hooks anew.
        MouseHook = nullptr;
        CallWndHook = nullptr;
    }
}

const std::vector<TtsBaseGrid *> &DropDownGrids() { return Grids(); }
