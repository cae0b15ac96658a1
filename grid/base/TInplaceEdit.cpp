/*
 * Runs the edit control that a grid lays over its current cell. Move and UpdateLoc both end in
 * InternalMove, which shows the window at its new place or hides it, while UpdateContents loads
 * the cell. Keys are offered to the grid or its events before the edit itself handles them. The
 * two act as one for focus: the form counts the grid as focused while the editor has the focus,
 * and focus passing between them is no exit. FGrid may be null, and the key helpers rely on their
 * caller to have checked it.
 */
#include "grid/base/TInplaceEdit.h"

#include "grid/base/TCustomGrid_ts.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/WindowPos.h"

TInplaceEdit::TInplaceEdit(TComponent *AOwner) : TCustomMaskEdit(AOwner)
{
    // The editor shows only through its placement, flat and out of the tab
    // order.
    SetVisible(false);
    SetTabStop(false);
    SetBorder(false);
}

void TInplaceEdit::Deselect() { Perform(EM_SETSEL, 0x7FFFFFFF, -1); }

void TInplaceEdit::Invalidate()
{
    if (!FGrid)
        return;
    // The face repaints itself; the grid's pixels under it are marked for a
    // paint without erasing, so that nothing stale shows once it moves.
    TRect R = BoundsRect();
    // Taking the offset away turns the editor's bounds into the grid's client coordinates;
    // InternalMove adds the same offset.
    const TPoint O = FGrid->ClientOffset();
    OffsetRect(R, -O.X, -O.Y);
    FGrid->ValidateRect(&R);
    FGrid->InvalidateRect(&R, false);
}

void TInplaceEdit::Hide()
{
    if (!HandleAllocated() || !Visible())
        return;
    Invalidate();
    // Hiding the face would hand its focus to whatever comes next: ask
    // first.
    const bool HadFocus = Focused();
    // Hiding a focused window can bring DoExit, which would report an exit to the grid; the flag
    // suppresses that, as the focus goes back to the grid below.
    FHiding = true;
    SetWindowPos(this, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE);
    FHiding = false;
    if (HadFocus && FGrid)
        FGrid->SetFocus();
}

void TInplaceEdit::InternalMove(const TRect &Loc, bool Redraw)
{
    if (Loc.Right <= Loc.Left || Loc.Bottom <= Loc.Top) {
        Hide();
        return;
    }
    HandleNeeded();
    Redraw = Redraw || !Visible();
    // The old place is marked before the move and the new one after it, because SWP_NOREDRAW
    // leaves the window move itself unpainted.
    Invalidate();
    const TPoint O = FGrid ? FGrid->ClientOffset() : TPoint{0, 0};
    SetWindowPos(this, Loc.Left + O.X, Loc.Top + O.Y, Loc.Width(), Loc.Height(),
                 SWP_SHOWWINDOW | SWP_NOREDRAW);
    BoundsChanged();
    if (Redraw)
        Invalidate();
    if (FGrid && FGrid->Focused())
        SetFocus();
}

void TInplaceEdit::Move(const TRect &Loc) { InternalMove(Loc, true); }
void TInplaceEdit::UpdateLoc(const TRect &Loc) { InternalMove(Loc, false); }

bool TInplaceEdit::PosEqual(const TRect &Rect) const
{
    TRect R = BoundsRect();
    if (FGrid) {
        const TPoint O = FGrid->ClientOffset();
        OffsetRect(R, -O.X, -O.Y);
    }
    return R == Rect;
}

void TInplaceEdit::SetFocus()
{
    if (Visible())
        TCustomMaskEdit::SetFocus();
}

void TInplaceEdit::BoundsChanged()
{
    TRect R = Rect(2, 2, Width() - 2, Height());
    Perform(EM_SETRECTNP, 0, reinterpret_cast<intptr_t>(&R));
    Perform(EM_SCROLLCARET);
}

void TInplaceEdit::UpdateContents()
{
    if (!FGrid)
        return;
    // The old text goes first, so that the new mask is set on an empty edit and the cell's text
    // then enters under its own mask.
    SetText(AnsiString());
    SetEditMask(FGrid->GetEditMask(FGrid->Col(), FGrid->Row()));
    SetText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
    SetMaxLength(FGrid->GetEditLimit());
}

bool TInplaceEdit::EditCanModify() { return FGrid && FGrid->CanEditModify(); }

void TInplaceEdit::DblClick()
{
    if (FGrid)
        FGrid->DblClick();
}

bool TInplaceEdit::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
    return FGrid && FGrid->DoMouseWheelDown(Shift, MousePos);
}

bool TInplaceEdit::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
    return FGrid && FGrid->DoMouseWheelUp(Shift, MousePos);
}

void TInplaceEdit::SendToParent(uint16_t &Key, TShiftState Shift)
{
    FGrid->KeyDown(Key, Shift);
    // Clearing the key keeps the edit from acting on it after the grid has.
    Key = 0;
}

void TInplaceEdit::ParentKeyEvent(uint16_t &Key, TShiftState Shift)
{
    if (FGrid->OnKeyDown)
        FGrid->OnKeyDown(FGrid, Key, Shift);
}

void TInplaceEdit::KeyDown(uint16_t &Key, TShiftState Shift)
{
    if (!FGrid) {
        TCustomMaskEdit::KeyDown(Key, Shift);
        return;
    }
    const bool Forward = (FGrid->Options() & goAlwaysShowEditor) != 0;
    const bool Ctrl = Shift.Contains(ssCtrl);
    int32_t Start = 0, Stop = 0;
    GetSel(Start, Stop);
    const auto Length = static_cast<int32_t>(Text().size());
    // With 5 characters, the right side means the caret at 5 or all of 0..5 selected; the left
    // side means the caret at 0 or, again, everything selected. Without Ctrl, only there can an
    // arrow, Home or End leave for the grid.
    const bool RightSide = (Start == 0 || Start == Stop) && Stop == Length;
    const bool LeftSide = Start == 0 && (Stop == 0 || Stop == Length);
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE:
        SendToParent(Key, Shift);
        break;
    case VK_INSERT:
        if (Shift.Empty())
            SendToParent(Key, Shift);
        else if (Shift == TShiftState{ssShift} && !FGrid->CanEditModify())
            Key = 0;
        break;
    case VK_LEFT:
    case VK_HOME:
        if (Forward && (Ctrl || LeftSide))
            SendToParent(Key, Shift);
        break;
    case VK_RIGHT:
    case VK_END:
        if (Forward && (Ctrl || RightSide))
            SendToParent(Key, Shift);
        break;
    case VK_TAB:
        if (!Shift.Contains(ssAlt))
            SendToParent(Key, Shift);
        break;
    case VK_F2:
        ParentKeyEvent(Key, Shift);
        // A handler that clears the key takes F2 over; if the key is still F2, the caret goes to
        // the end and the edit never sees it.
        if (Key == VK_F2) {
            Deselect();
            return;
        }
        break;
    default:
        break;
    }
    if (Key == VK_DELETE && !FGrid->CanEditModify())
        Key = 0;
    if (Key != 0) {
        ParentKeyEvent(Key, Shift);
        TCustomMaskEdit::KeyDown(Key, Shift);
    }
}

void TInplaceEdit::KeyUp(uint16_t &Key, TShiftState Shift)
{
    if (FGrid)
        FGrid->KeyUp(Key, Shift);
}

void TInplaceEdit::KeyPress(char &Key)
{
    if (!FGrid) {
        TCustomMaskEdit::KeyPress(Key);
        return;
    }
    FGrid->KeyPress(Key);
    // Read as unsigned, so characters from 128 up count as typed text instead of negative codes.
    auto Code = static_cast<uint8_t>(Key);
    if (Code >= 32 && !FGrid->CanEditAcceptKey(Key)) {
        Key = 0;
        MessageBeep(0);
    }
    // The key is read again because the refusal above may have cleared it; 0 then matches no
    // branch below.
    Code = static_cast<uint8_t>(Key);
    if (Code == 8 || Code == 22 || Code == 24 || Code >= 32) {
        // Backspace, paste, cut and typing change the text.
        if (!FGrid->CanEditModify())
            Key = 0;
    } else if (Code == '\r') {
        // Enter switches between everything selected and the caret at the end, and never reaches
        // the edit.
        int32_t Start = 0, Stop = 0;
        GetSel(Start, Stop);
        if (Start == 0 && Stop == static_cast<int32_t>(Text().size()))
            Deselect();
        else
            SelectAll();
        Key = 0;
    } else if (Code == '\t' || Code == 27) {
        Key = 0;
    }
    if (Key != 0)
        TCustomMaskEdit::KeyPress(Key);
}

void TInplaceEdit::WMGetDlgCode(TWMGetDlgCode &Message)
{
    TCustomMaskEdit::WMGetDlgCode(Message);
    if (FGrid && (FGrid->Options() & goTabs))
        Message.Result |= DLGC_WANTTAB;
}

void TInplaceEdit::CMWantSpecialKey(TCMWantSpecialKey &Message)
{
    Message.Result = FGrid && Message.CharCode == VK_TAB ? 1 : 0;
}

void TInplaceEdit::WMPaste(TWMPaste &Message)
{
    if (EditCanModify())
        TCustomMaskEdit::WMPaste(Message);
}

void TInplaceEdit::WMCut(TWMCut &Message)
{
    if (EditCanModify())
        TCustomMaskEdit::WMCut(Message);
}

void TInplaceEdit::WMClear(TWMNoParams &Message)
{
    if (EditCanModify())
        TCustomMaskEdit::WMClear(Message);
}

// The inherited reaction to a change of visibility is not run; Hide and InternalMove switch the
// window with SetWindowPos.
void TInplaceEdit::CMShowingChanged(TMessage &) {}

void TInplaceEdit::DoExit()
{
    TCustomMaskEdit::DoExit();
    if (!FGrid || FHiding)
        return;
    // Focus passing to the grid stays inside it; only another control, or none, makes the grid
    // take an exit.
    TWinControl *Now = TWinControl::FocusedControl();
    if (Now != FGrid && Now != this)
        FGrid->Perform(CM_EXIT);
}

void TInplaceEdit::WndProc(TMessage &Message)
{
    if (Message.Msg == WM_SETFOCUS) {
        // The editor holds the focus for the grid: its form counts the grid
        // as its focused control, and a form that refuses the grid leaves
        // the editor's focus unhandled.
        TForm *Form = GetParentForm(this);
        if (Form && FGrid && !Form->SetFocusedControl(FGrid))
            return;
        if (Form && FGrid) {
            TWMSetFocus M{Message.Msg, reinterpret_cast<HWND>(Message.WParam), 0};
            WMSetFocus(M);
            Message.Result = M.Result;
            return;
        }
    }
    if (Message.Msg == WM_LBUTTONDOWN) {
        // The press that showed the editor and this one make a double click.
        if (FClickTime != 0 && GetMessageTime() - FClickTime < GetDoubleClickTime())
            Message.Msg = WM_LBUTTONDBLCLK;
        // Cleared by any press, so only the first one after the time was set can turn into a
        // double click.
        FClickTime = 0;
    }
    TCustomMaskEdit::WndProc(Message);
}
