#pragma once
// The base grid's shared records: cell positions and ranges, the grid
// options, draw states, interaction states and the per-axis geometry of
// the current view, with the small functions on cell ranges.
#include "platform/vcl/TBorderStyle.h"
#include "platform/vcl/TRect.h"

#include <array>
#include <cstdint>

class TCustomGrid_ts;

struct TGridCoord
{
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TGridCoord &) const = default;
};

// Columns and rows inclusive; Right < Left or Bottom < Top is empty.
struct TGridRect
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TGridRect &) const = default;
    bool IsEmpty() const { return Right < Left || Bottom < Top; }
};

// The grid options, bit 0 first, held in 16 bits.
enum TGridOption : uint16_t {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};
using TGridOptions = uint16_t;
constexpr TGridOptions DefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

enum TGridDrawStateFlag : uint8_t { gdSelected = 1u << 0, gdFocused = 1u << 1, gdFixed = 1u << 2 };
using TGridDrawState = uint8_t;

enum TGridState : uint8_t {
    gsNormal,
    gsSelecting,
    gsRowSizing,
    gsColSizing,
    gsRowMoving,
    gsColMoving
};

enum TGridScrollDirectionFlag : uint8_t {
    sdLeft = 1u << 0,
    sdRight = 1u << 1,
    sdUp = 1u << 2,
    sdDown = 1u << 3
};
using TGridScrollDirection = uint8_t;

// A grid's border: bsNone or bsSingle of the window layer's border styles.
using TGridBorderStyle = TFormBorderStyle;
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// An axis's extent function: the column widths or the row heights.
struct TGetExtentsFunc
{
    const TCustomGrid_ts *Grid = nullptr;
    int32_t (TCustomGrid_ts::*Method)(int32_t) const = nullptr;
    int32_t operator()(int32_t Index) const { return (Grid->*Method)(Index); }
};

// The geometry of one axis for the current view; made afresh when needed.
struct TGridAxisDrawInfo
{
    int32_t LineExtent = 0;     // grid line width between cells
    int32_t FixedEdge = 0;      // just past the fixed cells and their lines
    int32_t ScrollEdge = 0;     // where the drawn cells end, at most ClientExtent
    int32_t ClientExtent = 0;   // client width or height
    int32_t LastWholeCell = 0;  // last scrolling cell shown whole
    int32_t WholeCellsEdge = 0; // just past LastWholeCell and its line
    int32_t FixedCount = 0;
    int32_t FirstScrollCell = 0; // left column or top row
    int32_t CellCount = 0;
    TGetExtentsFunc ExtentOf;
};

struct TGridDrawInfo
{
    TGridAxisDrawInfo Horz; // columns
    TGridAxisDrawInfo Vert; // rows
};

TGridRect NormalizedGridRect(TGridCoord Corner1, TGridCoord Corner2);
bool CellInGridRect(int32_t Col, int32_t Row, const TGridRect &Rect);
// The right and bottom edges count as inside.
bool PointInScreenRect(int32_t X, int32_t Y, const TRect &Rect);
// Four client rectangles that together cover what lies inside exactly one
// of the two (and may cover more of their common bounds).
std::array<TRect, 4> SelectionDifferenceRects(const TRect &R1, const TRect &R2);
