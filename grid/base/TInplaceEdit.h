#pragma once
// The base grid's in-place editor: a flat masked edit the grid lays over the
// current cell while editing. It loads the cell's mask, text and length
// limit from the grid, hands the keys that move between cells to the grid,
// and refuses every change of a cell the grid will not let it modify.
#include "platform/vcl/TMaskEdit.h"

class TCustomGrid_ts;

class TInplaceEdit : public TCustomMaskEdit
{
public:
    explicit TInplaceEdit(TComponent *AOwner);

    TCustomGrid_ts *Grid() const { return FGrid; }
    void SetGrid(TCustomGrid_ts *AGrid) { FGrid = AGrid; }
    // The press on the grid that showed the editor; a press on the editor
    // within the double-click time after it makes a double click.
    uint32_t ClickTime() const { return FClickTime; }
    void SetClickTime(uint32_t Value) { FClickTime = Value; }

    // Caret at the end, nothing selected.
    void Deselect();
    void Hide();
    void Invalidate();
    // Placement over a rectangle of the grid's client area; an empty one
    // hides the editor. Move redraws it, UpdateLoc only when it was hidden.
    void Move(const TRect &Loc);
    void UpdateLoc(const TRect &Loc);
    bool PosEqual(const TRect &Rect) const;
    void SetFocus() override;
    // Mask, text and limit of the grid's current cell.
    virtual void UpdateContents();

    void WndProc(TMessage &Message) override;

protected:
    using TCustomMaskEdit::BoundsChanged;
    // The text keeps a margin inside the cell, the caret in view.
    virtual void BoundsChanged();
    bool EditCanModify() override;
    void DblClick() override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void KeyUp(uint16_t &Key, TShiftState Shift) override;
    void KeyPress(char &Key) override;
    void WMGetDlgCode(TWMGetDlgCode &Message) override;
    // Tab, with or without Shift, is the grid's: it moves to the next cell.
    void CMWantSpecialKey(TCMWantSpecialKey &Message) override;
    void WMPaste(TWMPaste &Message) override;
    void WMCut(TWMCut &Message) override;
    void WMClear(TWMNoParams &Message) override;
    void CMShowingChanged(TMessage &Message) override;
    // The focus leaving the editor for another window leaves the grid.
    void DoExit() override;

private:
    void InternalMove(const TRect &Loc, bool Redraw);
    void SendToParent(uint16_t &Key, TShiftState Shift);
    void ParentKeyEvent(uint16_t &Key, TShiftState Shift);

    TCustomGrid_ts *FGrid = nullptr;
    uint32_t FClickTime = 0;
    bool FHiding = false;
};
