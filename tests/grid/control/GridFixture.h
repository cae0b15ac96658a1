#pragma once
// A grid on a form as the window tests set it up: the window sized by whole
// columns and rows of the grid's own geometry (and any pixels more), shown
// with the focus in the grid, input given as a user gives it, and the
// colours of the pixels it paints.
#include "grid/control/TtsGrid.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TListView.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TShiftState.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace GridFixture {

// The grid's own geometry: the row bar's width, the heading's height and a
// column's default width.
constexpr int32_t RowBarW = 14;
constexpr int32_t HeadH = 15;
constexpr int32_t ColW = 64;
// The row height the window tests give their grids unless they need another.
constexpr int32_t RowH = 14;

// The keys held with a key or a click: none, Shift, Ctrl.
inline const TShiftState NoKeys{};
inline const TShiftState ShiftKey(ssShift);
inline const TShiftState CtrlKey(ssCtrl);

// A refusal told in a window of its own, as a message box is under a window
// manager: the box takes the activation and goes, and the form gets it back
// only later (GiveBackTheKeys), after the rest of the gesture has come.
inline void TellInAWindow()
{
    TForm Box(nullptr);
    Box.SetBounds(200, 200, 240, 100);
    Box.Show();
    ASSERT_TRUE(SimulatedInput::ActivateAndWait(&Box));
    Box.Hide();
    SimulatedInput::Settle();
}
inline void GiveBackTheKeys(TForm &Form, bool ToldInAWindow)
{
    if (ToldInAWindow)
        SimulatedInput::ActivateAndWait(&Form);
    SimulatedInput::Settle();
}

// A grid of Cols columns and Rows rows in a window without border or
// scroll bars that shows ShownCols whole columns and ShownRows whole rows
// of RowH under the heading, and ExtraW and ExtraH pixels more.
struct Layout
{
    int32_t Cols, Rows;
    int32_t ShownCols, ShownRows;
    int32_t RowH = 14;
    int32_t ExtraW = 0, ExtraH = 0;
    // Sets the default row height to RowH; without it the grid keeps its own.
    bool SetRowHeight = false;
    TScrollStyle Bars = ssNone;
};

// Puts the grid on Parent at (0, 0) with the layout's size.
inline void Place(TtsGrid &Grid, TWinControl &Parent, const Layout &L)
{
    Grid.SetParent(&Parent);
    Grid.SetBorderStyle(bsNone);
    Grid.SetScrollBars(L.Bars);
    Grid.SetBounds(0, 0, RowBarW + L.ShownCols * ColW + L.ExtraW,
                   HeadH + L.ShownRows * L.RowH + L.ExtraH);
    Grid.SetCols(L.Cols);
    Grid.SetRows(L.Rows);
    if (L.SetRowHeight)
        Grid.SetDefaultRowHeight(L.RowH);
}

// Shows the form with the focus in the control, once the window system has
// settled, and the control painted.
inline void ShowFocused(TForm &Form, TCustomControl &Control)
{
    Form.Show();
    Control.SetFocus();
    SimulatedInput::Settle();
    Control.Update();
}

// A key, or a key with modifiers, typed into the form, and what it set off
// let run.
inline void Key(TForm &Form, uint16_t Vk, char Ch = '\0', TShiftState Shift = {})
{
    SimulatedInput::KeyWith(&Form, Shift, Vk, Ch);
    SimulatedInput::Settle();
}

// A click of the left (or right) mouse button at a point of the control's
// client area, with the keys of Shift held.
inline void Click(TControl &Control, int32_t X, int32_t Y, TShiftState Shift = {},
                  bool Right = false)
{
    SimulatedInput::MouseDown(&Control, X, Y, Right, Shift);
    SimulatedInput::MouseUp(&Control, X, Y, Right, Shift);
}

// A list view of one column beside a grid, its lines "One" and "Two", the
// first chosen.
inline void FillOneTwo(TListView &View)
{
    View.AddColumn("Name", 120);
    View.AddItem()->Caption = "One";
    View.AddItem()->Caption = "Two";
    View.ItemChanged(0);
    View.ItemChanged(1);
    View.SetItemIndex(0);
}

// A colour as a pixel of the painted grid shows it.
inline TColor Rgb(TColor C) { return ColorToRGB(C); }

// The lightness of a pixel, 0 (black) to 255 (white).
inline int Gray(TColor C)
{
    return (GetRValue(C) * 11 + GetGValue(C) * 16 + GetBValue(C) * 5) / 32;
}

} // namespace GridFixture
