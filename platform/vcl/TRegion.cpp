/*
 * Keeps a region's area in a QRegion and converts between the platform's rectangles and Qt's. Set
 * operations and tests are handed to QRegion, and Kind is worked out from the rectangles that
 * result. QtBridge passes whole areas between TRegion and Qt code. Each constructor allocates an
 * Area and moves only swap pointers, so the methods dereference m_Region without a check.
 */
#include "platform/vcl/TRegion.h"

#include "platform/vcl/private/QtBridge.h"

#include <QRegion>

QRect ToQRect(const TRect &R)
{
    // Reversed rectangles, with a negative width or height, also become the null QRect here.
    if (IsRectEmpty(R))
        return QRect();
    return QRect(R.Left, R.Top, R.Width(), R.Height());
}

TRect FromQRect(const QRect &R)
{
    if (R.isEmpty())
        return TRect{};
    // QRect::right() is the last column inside, so Right is left plus width: left 2 and width 3
    // give 5, not 4.
    return TRect{R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
}

struct TRegion::Area : QRegion
{
    using QRegion::QRegion;
    Area(const QRegion &R) : QRegion(R) {}
};

TRegion::TRegion() : m_Region(std::make_unique<Area>()) {}
TRegion::TRegion(const TRect &R) : m_Region(std::make_unique<Area>(ToQRect(R))) {}
TRegion::TRegion(const TRegion &Other) : m_Region(std::make_unique<Area>(*Other.m_Region)) {}

TRegion QtBridge::Region(const QRegion &Area)
{
    TRegion Result;
    *Result.m_Region = Area;
    return Result;
}

const QRegion &QtBridge::Region(const TRegion &Region) { return *Region.m_Region; }
// The default constructor runs first, so the swap leaves Other an empty area rather than a null
// pointer.
TRegion::TRegion(TRegion &&Other) noexcept : TRegion() { m_Region.swap(Other.m_Region); }
TRegion &TRegion::operator=(const TRegion &Other)
{
    *m_Region = *Other.m_Region;
    return *this;
}
TRegion &TRegion::operator=(TRegion &&Other) noexcept
{
    m_Region.swap(Other.m_Region);
    return *this;
}
TRegion::~TRegion() = default;

bool operator==(const TRegion &A, const TRegion &B) { return *A.m_Region == *B.m_Region; }
bool TRegion::IsEmpty() const { return m_Region->isEmpty(); }
void TRegion::Clear() { *m_Region = QRegion(); }

int32_t TRegion::Kind() const
{
    if ((*m_Region).isEmpty())
        return NULLREGION;
    // An L shape needs two rectangles, so it is COMPLEXREGION.
    return (*m_Region).rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

TRect TRegion::BoundingRect() const { return FromQRect((*m_Region).boundingRect()); }

bool TRegion::Contains(const TPoint &P) const { return (*m_Region).contains(QPoint(P.X, P.Y)); }

bool TRegion::Intersects(const TRect &R) const
{
    return !IsRectEmpty(R) && (*m_Region).intersects(ToQRect(R));
}

int32_t TRegion::Combine(const TRegion &A, const TRegion &B, TRegionCombine Mode)
{
    // Each result is built before it is assigned, so A or B may be this region itself. An unlisted
    // mode leaves the area unchanged.
    switch (Mode) {
    case RGN_AND:
        (*m_Region) = (*A.m_Region).intersected((*B.m_Region));
        break;
    case RGN_OR:
        (*m_Region) = (*A.m_Region).united((*B.m_Region));
        break;
    case RGN_XOR:
        (*m_Region) = (*A.m_Region).xored((*B.m_Region));
        break;
    case RGN_DIFF:
        (*m_Region) = (*A.m_Region).subtracted((*B.m_Region));
        break;
    case RGN_COPY:
        (*m_Region) = (*A.m_Region);
        break;
    }
    return Kind();
}

void TRegion::Unite(const TRect &R)
{
    if (!IsRectEmpty(R))
        (*m_Region) += ToQRect(R);
}

void TRegion::Subtract(const TRect &R)
{
    if (!IsRectEmpty(R))
        (*m_Region) -= ToQRect(R);
}

void TRegion::Offset(int32_t DX, int32_t DY) { (*m_Region).translate(DX, DY); }
