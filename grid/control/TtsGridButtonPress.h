// The grid's cell buttons and button headings under the mouse: which cell's
// button shows raised (hot), which one is held down and on which spin half,
// how often a held spin button has stepped, and which heading is held; the
// hit tests, the press, the slide and the release of a button, the steps of
// a held spin button and the heading presses. The grid owns one and
// reaches it through one-line forwards; it reaches the grid through the
// grid's press host (TtsGridPressHost.h). Cells are display positions,
// (-1, -1) for none; the held heading is a data column, -1 for none.
#pragma once

#include "grid/base/Grids_ts.h"
#include "grid/control/TtsDrawData.h"
#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/TControl.h"
#include "platform/vcl/FlagScope.h"

#include <cstdint>

class TtsCustomButton;
class TtsGridPressHost;
class Variant;

class TtsGridButtonPress
{
public:
    static constexpr TGridCoord NoCell{-1, -1};

    explicit TtsGridButtonPress(TtsGridPressHost &Grid) : FGrid(Grid) {}
    TtsGridButtonPress(const TtsGridButtonPress &) = delete;
    TtsGridButtonPress &operator=(const TtsGridButtonPress &) = delete;

    // ---- Hit tests ----
    // Whether a cell shows a button of the type that the mouse can hit: a
    // data cell in an editable mode, not read-only, unless the grid detects
    // buttons always.
    bool ValidButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow, TtsButtonType Type);
    bool MouseOverButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    // Whether a press there is a button press: on the button, or anywhere
    // in a drop-down-list cell.
    bool DrawButtonDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    // Whether the point lies over an open drop-down.
    bool MouseOverCombo(int32_t X, int32_t Y);

    // ---- Hot and held buttons ----
    void MouseMoveDrawButton(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    // One tick of the button timer: a hot button the mouse has left goes flat.
    void CheckMousePosition();
    void ResetButton();
    void ResetButtonUp();
    void ResetButtonDown();
    void CheckResetButtons();

    // ---- The press, the slide and the release ----
    bool CanMoveToPos(int32_t ACol, int32_t ARow);
    void MDButtonDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    void MouseMoveButtonDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);
    void MUButtonUp(int32_t X, int32_t Y);
    // The date-time pop-up opens on the release of its button.
    void DateTimePopupButton(int32_t ACol, int32_t ARow);

    // ---- The spin timer and the steps of a held spin button ----
    bool SpinTimerActive();
    void ResetSpinTimer();
    void SpinTimerEvent();
    void CheckSpinIncrement(int32_t DataCol, int32_t DataRow, TtsSpinButton Button);
    Variant IncrementTextValue(int32_t DataCol, int32_t DataRow, TtsSpinButton Button, int32_t &Len,
                               int32_t &Pos);
    Variant IncrementPictureValue(TtsSpinButton Button);
    void CheckIncrementValue(int32_t DataCol, int32_t DataRow, Variant &Value, int32_t &Len,
                             int32_t &Pos);

    // ---- Heading buttons ----
    bool ButtonInColHeading(int32_t ACol);
    bool IsColHeadingButton(int32_t ACol);
    bool MouseOverHeadingButton(int32_t X, int32_t Y, int32_t ACol);
    bool CanClickHeading(int32_t X, int32_t Y, int32_t ACol);
    // Whether the heading of a display column is held down as a whole cell.
    bool HeadingHeldAsCell(int32_t ACol) const;
    // The press on the heading chosen by the press, and its release.
    void MDHeadingDown(TMouseButton Button);
    void MUHeadingUp(TMouseButton Button);
    // A cancelled press lets the held heading go back up: the application
    // hears the release that ends the press it was told of, but no click.
    void CancelHeadingPress();
    // The held heading shows pressed while the mouse stays on it (on its
    // small button, when it has one).
    void MouseMoveHeadingDown(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);

    // ---- The button object last measured or drawn ----
    // The spin halves and the in-cell editor's width are measured from it.
    TtsCustomButton *CurrentButton() const { return FCurrentButton; }
    void SetCurrentButton(TtsCustomButton *Button) { FCurrentButton = Button; }
    // A button object going away is no longer the current one.
    void Forget(const TtsCustomButton *Button)
    {
        if (FCurrentButton == Button)
            FCurrentButton = nullptr;
    }

    // ---- The hot button ----
    TGridCoord UpCell() const { return FUpCell; }
    bool HasUpCell() const { return FUpCell.X >= 0; }
    void SetUpCell(TGridCoord Cell) { FUpCell = Cell; }

    // ---- The held button ----
    TGridCoord DownCell() const { return FDownCell; }
    // The button shows held down.
    bool IsDown() const { return FIsDown; }
    // Anything of a press is left to let go of.
    bool Held() const { return FIsDown || FDownCell.X >= 0; }
    // The spin half shown held, spbNone for none or a plain button.
    TtsSpinButton PressedSpin() const { return FPressedSpin; }
    // The press landed on the button itself, on spin half DownSpin.
    bool PressOnButton() const { return FPressOnButton; }
    TtsSpinButton DownSpin() const { return FDownSpin; }
    // A press on a cell with a button starts: nothing is held yet.
    void BeginPress()
    {
        FIsDown = false;
        FPressOnButton = false;
        FDownSpin = spbNone;
        FFirstSpin = true;
        FSpinCount = 0;
    }
    // The press lands on the button of Cell, on spin half Spin.
    void PressOn(TGridCoord Cell, TtsSpinButton Spin)
    {
        FDownSpin = Spin;
        FPressOnButton = true;
        Hold(Cell);
    }
    // The button of Cell shows held down, again after the mouse slid off
    // and came back; a held button is not also hot.
    void Hold(TGridCoord Cell)
    {
        FIsDown = true;
        FDownCell = Cell;
        FPressedSpin = FDownSpin;
        if (FUpCell == Cell)
            FUpCell = NoCell;
    }
    // Nothing shows held any more.
    void LetGo()
    {
        FDownCell = NoCell;
        FPressedSpin = spbNone;
        FIsDown = false;
    }
    // The grid shrank under the hot and the held cells: those no longer in
    // it (Beyond) are forgotten. True when the held one went.
    template <class BeyondFn> bool DropCellsBeyond(BeyondFn &&Beyond)
    {
        if (FUpCell.X >= 0 && Beyond(FUpCell))
            FUpCell = NoCell;
        if (FDownCell.X < 0 || !Beyond(FDownCell))
            return false;
        FDownCell = NoCell;
        FIsDown = false;
        return true;
    }

    // ---- Steps of a held spin button ----
    int32_t SpinCount() const { return FSpinCount; }
    // The press's first step; the count of steps it has made.
    int32_t FirstSpinStep() { return ++FSpinCount; }
    // A step of the spin timer: the start delay is over.
    int32_t RepeatSpinStep()
    {
        FFirstSpin = false;
        return ++FSpinCount;
    }
    // No step of the spin timer has come yet: the start delay applies.
    bool FirstSpin() const { return FFirstSpin; }

    // ---- The held heading ----
    int32_t HeadingDownCol() const { return FHeadingDownCol; }
    void SetHeadingDownCol(int32_t DataCol) { FHeadingDownCol = DataCol; }
    // The held heading shows pressed; by its small button or as a whole.
    bool HeadingPressed() const { return FHeadingPressed; }
    bool HeadingByButton() const { return FHeadingByButton; }
    // The heading press starts showing pressed.
    void HoldHeading(bool ByButton)
    {
        FHeadingByButton = ByButton;
        FHeadingPressed = true;
    }
    // The mouse left the held heading or came back.
    void ShowHeadingPressed(bool Pressed) { FHeadingPressed = Pressed; }
    // The held heading no longer shows pressed.
    void UnpressHeading()
    {
        FHeadingPressed = false;
        FHeadingByButton = false;
    }
    // No heading is held.
    void ReleaseHeading()
    {
        FHeadingDownCol = -1;
        UnpressHeading();
    }
    // Whether data column DataCol is the heading held and shown pressed.
    bool HeadingHeld(int32_t DataCol) const
    {
        return FHeadingDownCol == DataCol && FHeadingPressed;
    }

    // ---- The double click ----
    // The grid reports a double click itself, with the press that brought
    // it, for as long as the scope lives.
    bool InDblClickPress() const { return FInDblClickPress; }
    [[nodiscard]] FlagScope WhileDblClickPress() { return FlagScope(FInDblClickPress); }

private:
    // The held heading goes back up and the application hears its release.
    void LetHeadingGo(TMouseButton Button);
    void InvalidateButton(TGridCoord Cell);
    void SetButtonUp(TGridCoord Cell);
    void ClearButtonDown();
    // The spin half under the point, spbNone off the spin buttons.
    TtsSpinButton SpinHalf(int32_t X, int32_t Y, int32_t ACol, int32_t ARow);

    TtsGridPressHost &FGrid;
    TtsCustomButton *FCurrentButton = nullptr;
    TGridCoord FUpCell = NoCell;
    TGridCoord FDownCell = NoCell;
    bool FIsDown = false;
    bool FPressOnButton = false;
    TtsSpinButton FDownSpin = spbNone;
    TtsSpinButton FPressedSpin = spbNone;
    int32_t FSpinCount = 0;
    bool FFirstSpin = true;
    int32_t FHeadingDownCol = -1;
    bool FHeadingPressed = false;
    bool FHeadingByButton = false;
    bool FInDblClickPress = false;
};
