#include "platform/vcl/TCursor.h"
#include "platform/vcl/private/QtBridge.h"

#include <QCursor>

#include <map>

namespace {

std::map<TCursor, QCursor> &Added()
{
    static std::map<TCursor, QCursor> Table;
    return Table;
}

// The built-in cursors and the Qt shapes that look like them.
struct BuiltIn
{
    TCursor Cursor;
    Qt::CursorShape Shape;
};
constexpr BuiltIn BuiltIns[] = {
    {crDefault, Qt::ArrowCursor},
    {crNone, Qt::BlankCursor},
    {crArrow, Qt::ArrowCursor},
    {crCross, Qt::CrossCursor},
    {crIBeam, Qt::IBeamCursor},
    {crSizeNESW, Qt::SizeBDiagCursor},
    {crSizeNS, Qt::SizeVerCursor},
    {crSizeNWSE, Qt::SizeFDiagCursor},
    {crSizeWE, Qt::SizeHorCursor},
    {crUpArrow, Qt::UpArrowCursor},
    {crHourGlass, Qt::WaitCursor},
    {crDrag, Qt::DragMoveCursor},
    {crNoDrop, Qt::ForbiddenCursor},
    {crHSplit, Qt::SplitHCursor},
    {crVSplit, Qt::SplitVCursor},
    {crMultiDrag, Qt::DragCopyCursor},
    {crSQLWait, Qt::BusyCursor},
    {crNo, Qt::ForbiddenCursor},
    {crAppStart, Qt::BusyCursor},
    {crHelp, Qt::WhatsThisCursor},
    {crHandPoint, Qt::PointingHandCursor},
    {crSizeAll, Qt::SizeAllCursor},
};

} // namespace

QCursor QtBridge::Cursor(TCursor Cursor)
{
    auto It = Added().find(Cursor);
    if (It != Added().end())
        return It->second;
    for (const BuiltIn &B : BuiltIns)
        if (B.Cursor == Cursor)
            return QCursor(B.Shape);
    return QCursor(Qt::ArrowCursor);
}

void QtBridge::SetCursor(TCursor Cursor, const QCursor &Shape) { Added()[Cursor] = Shape; }

bool TCursors::Has(TCursor Cursor)
{
    if (Added().count(Cursor))
        return true;
    for (const BuiltIn &B : BuiltIns)
        if (B.Cursor == Cursor)
            return true;
    return false;
}
