// What the grid gathers to draw one cell, the part of it a program may
// change before the cell is drawn, and the small enumerations of the
// painting code.
#pragma once

#include "grid/parts/TtsGridTypes.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TRect.h"

#include <cstdint>

class TFont;

// Which part of a column an inversion covers: its heading cell, its data
// cells or both.
enum TtsInvert : uint8_t { ivNone, ivHead, ivData, ivBoth };

// The three looks of a cell button.
enum TtsButtonMode : uint8_t { bmFlat, bmUp, bmDown };

// The halves of a spin button.
enum TtsSpinButton : uint8_t { spbNone, spbIncrement, spbDecrement };
using TtsSpinButtons = uint8_t;
inline constexpr TtsSpinButtons SpinButtonBit(TtsSpinButton B) { return uint8_t(1u << B); }

// The state a program's own cell painting is told about.
enum TtsPaintCellStateFlag : uint8_t {
    psCurrent = 1u << 0,
    psSelected = 1u << 1,
    psFixed = 1u << 2
};
using TtsPaintCellState = uint8_t;

// Actions that wait while fast assign is on.
enum TtsGridAction : uint8_t { gacCheckTopLeft = 1u << 0, gacTopLeftChanged = 1u << 1 };
using TtsGridActions = uint8_t;

// One cell as it is about to be drawn; lives for one draw only.
struct TtsDrawData
{
    int32_t DisplayCol = 0;
    int32_t DisplayRow = 0;
    int32_t DataCol = 0;
    int32_t DataRow = 0;
    TtsControlType ControlType = ctText;
    // The whole cell without its grid lines, not clipped to the client area.
    TRect CellRect;
    // The part of the cell on screen with its grid lines; empty when none.
    TRect VisibleRect;
    // Where the content goes, and where the button or heading button goes.
    TRect TextRect;
    TRect ButtonRect;
    bool HasButton = false;
    TFont *Font = nullptr;
    bool Is3D = false;
    TtsHorzAlignment HorzAlignment = htaLeft;
    TtsVertAlignment VertAlignment = vtaTop;
    TColor Color = clWindow;
    bool Editing = false;
    TtsWordWrap WordWrap = wwDefault;
    TtsButtonType ButtonType = btNone;
    TtsDropDownStyle DropDownStyle = ddDropDown;
    TColor TransparentColor = clDefault;
};

// What a program's draw-info handler may change.
struct TtsDrawInfo
{
    TFont *Font = nullptr;
    TColor Color = clNone;
    TtsWordWrap WordWrap = wwDefault;
    TColor TransparentColor = clDefault;
    TtsVertAlignment VertAlignment = vtaDefault;
    TtsHorzAlignment HorzAlignment = htaDefault;
};
