// The grid's inner state that the tests look at or set up and the program
// itself never asks for: the grid befriends this class.
#pragma once

#include "grid/control/TtsBaseGrid.h"
#include "grid/control/TtsBaseGrid_p.h"

// Has no state of its own: each method takes the grid and reaches its private fields, or the topic
// objects behind FTopics, directly. Renaming or moving one of those means changing the matching
// line here, while the tests keep their calls.
class TtsBaseGridTestAccess
{
public:
    // ---- Cell properties and painting
    static bool LastCellValid(const TtsBaseGrid &G) { return G.FLastCellValid; }
    static bool FirstPaintDone(const TtsBaseGrid &G) { return G.FFirstPaintDone; }
    // A copy of the range as it is now; a test that goes on to change the selection has to ask
    // again.
    static TGridRect ShownRange(const TtsBaseGrid &G) { return G.FTopics->Selection.Shown(); }
    // Goes straight to the selection topic and not through the grid's own selecting methods, so a
    // test can set up a shown range by itself.
    static void SetShownRange(TtsBaseGrid &G, const TGridRect &R)
    {
        G.FTopics->Selection.SetShown(R);
    }
    static TtsGridActions PendingActions(const TtsBaseGrid &G) { return G.FPendingActions; }

    // ---- Combo and date-time settings applied last
    static void SetLastUsedCombo(TtsBaseGrid &G, TtsCombo *Combo)
    {
        G.FTopics->ComboDropDown.SetLastUsed(Combo);
    }
    // Separate from the last used combo, so a test can put the two into whichever combination it
    // needs.
    static void SetComboInitDone(TtsBaseGrid &G, bool Value)
    {
        G.FTopics->ComboDropDown.SetInitDone(Value);
    }
    static void SetLastUsedDateTime(TtsBaseGrid &G, TComponent *Def)
    {
        G.FTopics->DateTimeDropDown.SetLastUsed(Def);
    }
    static void SetDateTimeInitDone(TtsBaseGrid &G, bool Value)
    {
        G.FTopics->DateTimeDropDown.SetInitDone(Value);
    }

    // ---- Buttons and headings pressed
    static TtsCustomButton *CurrentButton(const TtsBaseGrid &G)
    {
        return G.FTopics->Press.CurrentButton();
    }
    // X is -1 while no button is pressed in, which includes a held button whose mouse has slid off
    // it.
    static TGridCoord ButtonDownCell(const TtsBaseGrid &G) { return G.FTopics->Press.DownCell(); }
    // The button the mouse rests on after a release, drawn raised; X goes back to -1 once the
    // button timer finds the mouse gone.
    static TGridCoord ButtonUpCell(const TtsBaseGrid &G) { return G.FTopics->Press.UpCell(); }
    static void SetButtonUpCell(TtsBaseGrid &G, TGridCoord Cell)
    {
        G.FTopics->Press.SetUpCell(Cell);
    }
    static int32_t HeadingDownCol(const TtsBaseGrid &G)
    {
        return G.FTopics->Press.HeadingDownCol();
    }
    // Tells how the heading looks, not whether the press is over: it turns false when the held
    // mouse slides off and true again when it returns.
    static bool HeadingDrawnPressed(const TtsBaseGrid &G)
    {
        return G.FTopics->Press.HeadingPressed();
    }
    static uint32_t SpinTimer(const TtsBaseGrid &G) { return G.FSpinTimer; }
    // The wait until the next repeat in milliseconds: 500 after the press, then 80 from the second
    // count on, also after sliding off and back.
    static uint32_t SpinTimerInterval(const TtsBaseGrid &G) { return G.FSpinInterval; }

    // ---- Scrolling, sizing and moving with the mouse
    static bool HorzScrollBarShown(const TtsBaseGrid &G) { return G.FHorzShown; }
    static bool VertScrollBarShown(const TtsBaseGrid &G) { return G.FVertShown; }
    static TtsScrollMode ScrollMode(const TtsBaseGrid &G) { return G.FScrollMode; }
    static bool AutoScrolling(const TtsBaseGrid &G) { return G.FTopics->Mouse.AutoScrolling(); }
    static bool ColResizing(const TtsBaseGrid &G) { return G.FColResizing; }
    static bool RowResizing(const TtsBaseGrid &G) { return G.FRowResizing; }
    static int32_t GridSizingIndex(const TtsBaseGrid &G) { return G.FTopics->Mouse.Edge().Index; }
    static int32_t MoveSource(const TtsBaseGrid &G) { return G.FMoveFromIndex; }
    static int32_t MoveTarget(const TtsBaseGrid &G) { return G.FMoveToIndex; }
    // Columns and rows keep separate move states, and a mark drawn for either one counts.
    static bool MoveMarkDrawn(const TtsBaseGrid &G)
    {
        return G.FTopics->Mouse.ColState().MoveDrawn || G.FTopics->Mouse.RowState().MoveDrawn;
    }
    static int32_t LastMovedCount(const TtsBaseGrid &G)
    {
        return G.FTopics->Mouse.LastMovedCount();
    }
    static TGridRect RangeAnchor(const TtsBaseGrid &G) { return G.FTopics->Selection.Anchor(); }

    // ---- The editing life cycle
    static TtsGridEditLifeCycle &Editing(TtsBaseGrid &G) { return G.FTopics->Editing; }
};
