#pragma once
// An area of pixels made of rectangles: clip regions and the invalid area
// of a window.
#include <memory>
#include <vector>

#include "platform/vcl/TRect.h"

// How two regions combine (the platform's modes).
enum TRegionCombine : int32_t { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
// What a region is after an operation: nothing, one rectangle, several.
inline constexpr int32_t RGN_ERROR = 0;
inline constexpr int32_t NULLREGION = 1;
inline constexpr int32_t SIMPLEREGION = 2;
inline constexpr int32_t COMPLEXREGION = 3;

class TRegion
{
public:
    TRegion();
    explicit TRegion(const TRect &R);
    TRegion(const TRegion &Other);
    TRegion(TRegion &&Other) noexcept;
    TRegion &operator=(const TRegion &Other);
    TRegion &operator=(TRegion &&Other) noexcept;
    ~TRegion();

    bool IsEmpty() const;
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int32_t Kind() const;
    // The smallest rectangle holding the region; all zero when empty.
    TRect BoundingRect() const;
    bool Contains(const TPoint &P) const;
    bool Intersects(const TRect &R) const;

    // This region := A op B (A for RGN_COPY); returns the new Kind.
    int32_t Combine(const TRegion &A, const TRegion &B, TRegionCombine Mode);
    void Unite(const TRect &R);
    void Subtract(const TRect &R);
    void Offset(int32_t DX, int32_t DY);
    void Clear();

    friend bool operator==(const TRegion &A, const TRegion &B);

private:
    // The area as the layer's drawing code keeps it (TRegion.cpp).
    struct Area;
    friend struct QtBridge;
    std::unique_ptr<Area> m_Region; // never null
};
