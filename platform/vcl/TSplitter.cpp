/*
 * A drag takes effect when the button is released, not while the mouse moves. MouseDown notes
 * where the drag starts, MouseUp turns the distance into a new size, and MoveTo limits it, offers
 * it to OnCanResize and applies it.
 */
#include "platform/vcl/TSplitter.h"
#include "platform/vcl/private/TControlWidget.h"

#include <QWidget>

TSplitter::TSplitter(TComponent *AOwner) : TWinControl(AOwner)
{
    // A plain bar in the window's own colour.
    FWidget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    FWidget->setAttribute(Qt::WA_NoSystemBackground, false);
    FWidget->setAutoFillBackground(true);
    SetKind(skVertical);
    SetBounds(0, 0, 3, 100);
}

void TSplitter::SetKind(TSplitterKind Value)
{
    FKind = Value;
    SetCursor(Value == skVertical ? crHSplit : crVSplit);
}

int32_t TSplitter::ControlSize() const
{
    if (!FControl)
        return 0;
    return FKind == skVertical ? FControl->Width() : FControl->Height();
}

int32_t TSplitter::Along(int X, int Y) const
{
    // Adding the bar's place to the point makes it relative to the parent. With the bar at 100, a
    // press at X 1 is 101 and a release at X 41 is 141, so the control grows by 40.
    return FKind == skVertical ? Left() + X : Top() + Y;
}

bool TSplitter::MoveTo(int32_t NewSize)
{
    if (!FControl)
        return false;
    // The minimum is applied before OnCanResize, so a size set by the handler is not limited
    // again.
    if (NewSize < FMinSize)
        NewSize = FMinSize;
    bool Accept = true;
    if (OnCanResize)
        OnCanResize(this, NewSize, Accept);
    if (!Accept || NewSize == ControlSize())
        return false;
    if (FKind == skVertical) {
        FControl->SetWidth(NewSize);
        SetLeft(FControl->Left() + NewSize);
    } else {
        FControl->SetHeight(NewSize);
        SetTop(FControl->Top() + NewSize);
    }
    if (OnMoved)
        OnMoved(this);
    return true;
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TWinControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft)
        return;
    FDragging = true;
    FDragStart = Along(X, Y);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TWinControl::MouseUp(Button, Shift, X, Y);
    // Releasing another button during a drag leaves the drag running.
    if (!FDragging || Button != mbLeft)
        return;
    FDragging = false;
    const int32_t Delta = Along(X, Y) - FDragStart;
    if (Delta != 0)
        MoveTo(ControlSize() + Delta);
}
