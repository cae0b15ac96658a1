// What a user sees of a grid's current cell, read from a picture of the
// grid with the windows inside it: the in-cell control stands exactly over
// the cell's text area, nothing of the cell shows beside or below it, and,
// while the grid has not the focus, the control draws the cell's value
// where the grid draws it.
#pragma once

#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCustomGridControl.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/testing/SimulatedInput.h"
#include "tests/platform/vcl/WindowTestSupport.h"
#include "tests/support/PngPixels.h"

#include <cstdio>
#include <memory>
#include <string>

namespace gridtest {

// A pixel that differs, with both colours, for a test's message.
inline std::string PixelNote(const char *What, int32_t X, int32_t Y, TColor Want, TColor Got)
{
    char Note[160];
    std::snprintf(Note, sizeof Note, "%s at (%d, %d): wanted %06X, shown %06X", What, X, Y,
                  static_cast<unsigned>(Want), static_cast<unsigned>(Got));
    return Note;
}

// Saves a picture of the grid as "screenshots/<Name>.png" and checks the
// current cell and the pixels around it against the grid's own drawing
// with its in-cell control laid over the cell's text area (3 pixels in
// from the cell's left edge, at its top), and the control's drawing
// against the grid's while neither has the focus. Empty when they agree,
// else the first difference.
inline std::string CurrentCellAsDrawn(TtsGrid &Grid, const std::string &Name)
{
    SimulatedInput::Settle();
    Grid.Update();
    const std::string Path = ScreenshotPath(Name);
    if (!SimulatedInput::SaveScreenshot(&Grid, Path))
        return "no picture saved at " + Path;
    const testsupport::PngPixels Shown(Path);
    if (!Shown.Error().empty())
        return Shown.Error();
    const std::unique_ptr<TBitmap> Drawn = Grid.CopyWindowImage();
    // The picture holds the grid's frame too; the client area starts inside.
    const TPoint Origin = static_cast<const TControl &>(Grid).ClientOffset();
    const TRect Cell = Grid.CellRect(Grid.CurDisplayCol(), Grid.CurDisplayRow());
    if (Cell.Right <= Cell.Left || Cell.Bottom <= Cell.Top)
        return "the current cell is out of view";
    TtsCustomGridControl *A = Grid.ActiveControl();
    const bool Over = A && A->GetVisible();
    std::unique_ptr<TBitmap> Control, ControlPlain;
    if (Over) {
        Control = A->ControlWindow()->CopyShownImage();
        ControlPlain = A->ControlWindow()->CopyWindowImage();
    }
    const TRect Place =
        Bounds(Cell.Left + 3, Cell.Top, Over ? A->GetWidth() : 0, Over ? A->GetHeight() : 0);
    auto Inside = [](const TRect &R, int32_t X, int32_t Y) {
        return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
    };
    // The screen: the cell and 4 pixels around it, within the client area.
    for (int32_t Y = std::max(0, Cell.Top - 4); Y < std::min(Drawn->Height(), Cell.Bottom + 4); ++Y)
        for (int32_t X = std::max(0, Cell.Left - 4); X < std::min(Drawn->Width(), Cell.Right + 4);
             ++X) {
            const bool OnControl = Inside(Place, X, Y);
            const TColor Want =
                OnControl ? Control->Pixel(X - Place.Left, Y - Place.Top) : Drawn->Pixel(X, Y);
            const TColor Got = static_cast<TColor>(Shown.Pixel(X + Origin.X, Y + Origin.Y));
            if (Want != Got)
                return PixelNote(OnControl ? "the in-cell control" : "the grid", X, Y, Want, Got);
        }
    // Without the focus, the control marks nothing (no selection, no focus
    // rectangle of its own) and draws the value as the grid draws the
    // same cell, inside the grid's focus rectangle's lines at its edges.
    if (Over && !SimulatedInput::HasFocus(&Grid))
        for (int32_t Y = 1; Y < Place.Height() - 1; ++Y)
            for (int32_t X = 0; X < Place.Width() - 1; ++X) {
                const TColor Want = Drawn->Pixel(Place.Left + X, Place.Top + Y);
                const TColor Got = ControlPlain->Pixel(X, Y);
                if (Want != Got)
                    return PixelNote("the value as the control draws it", Place.Left + X,
                                     Place.Top + Y, Want, Got);
            }
    return "";
}

} // namespace gridtest
