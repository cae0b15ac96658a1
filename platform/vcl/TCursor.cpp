/*
 * Turns cursor numbers into Qt cursors. A lookup first makes a cursor that is still pending, then
 * searches the added ones and last the built-in list, so an added cursor hides a built-in one of
 * the same number. Each way of registering a number removes it from the other table, so the latest
 * registration wins.
 */
#include "platform/vcl/TCursor.h"
#include "platform/vcl/private/QtBridge.h"

#include <QCursor>

#include <functional>
#include <map>

namespace {

// A static inside the function is built on first use, so cursors can be registered while other
// globals are still being set up.
std::map<TCursor, QCursor> &Added()
{
    static std::map<TCursor, QCursor> Table;
    return Table;
}

// Cursors registered but not yet made: a picture is decoded only for a
// cursor that is shown.
std::map<TCursor, std::function<QCursor()>> &Pending()
{
    static std::map<TCursor, std::function<QCursor()>> Table;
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
    if (auto Made = Pending().find(Cursor); Made != Pending().end()) {
        // The maker leaves the table before it runs, so one registration runs it at most once,
        // even if it throws.
        const std::function<QCursor()> Make = std::move(Made->second);
        Pending().erase(Made);
        Added()[Cursor] = Make();
    }
    auto It = Added().find(Cursor);
    if (It != Added().end())
        return It->second;
    for (const BuiltIn &B : BuiltIns)
        if (B.Cursor == Cursor)
            return QCursor(B.Shape);
    // An unknown number gives the arrow rather than an error; Has tells such numbers apart.
    return QCursor(Qt::ArrowCursor);
}

void QtBridge::SetCursor(TCursor Cursor, const QCursor &Shape)
{
    Pending().erase(Cursor);
    Added()[Cursor] = Shape;
}

void QtBridge::SetCursorMaker(TCursor Cursor, std::function<QCursor()> Make)
{
    Added().erase(Cursor);
    Pending()[Cursor] = std::move(Make);
}

bool TCursors::Has(TCursor Cursor)
{
    // A pending cursor counts without being made, so asking decodes no picture.
    if (Added().count(Cursor) || Pending().count(Cursor))
        return true;
    for (const BuiltIn &B : BuiltIns)
        if (B.Cursor == Cursor)
            return true;
    return false;
}
