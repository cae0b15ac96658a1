#pragma once
// A splitter: a thin bar the user drags to resize the control before it
// (to its left, or above it). OnCanResize may refuse or change the new size;
// after a resize the bar moves to the control's new edge and OnMoved runs,
// in which the form lays out the controls after the bar again.
#include "platform/vcl/TWinControl.h"

#include <cstdint>
#include <functional>

enum TSplitterKind { skVertical, skHorizontal };

using TCanResizeEvent = std::function<void(TObject *Sender, int32_t &NewSize, bool &Accept)>;

class TSplitter : public TWinControl
{
public:
    explicit TSplitter(TComponent *AOwner);

    // skVertical: a bar between a left and a right control, dragged
    // sideways; skHorizontal: between an upper and a lower one.
    TSplitterKind Kind() const { return FKind; }
    void SetKind(TSplitterKind Value);
    // The control the bar resizes.
    TControl *Control() const { return FControl; }
    void SetControl(TControl *Value) { FControl = Value; }
    // The smallest size the control may be given.
    void SetMinSize(int32_t Value) { FMinSize = Value; }

    // Offers the control the size, as releasing a drag there does; true
    // when the control took it.
    bool MoveTo(int32_t NewSize);

    TCanResizeEvent OnCanResize;
    TNotifyEvent OnMoved;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    int32_t ControlSize() const;
    // Where a point of the bar lies along the drag, in the parent.
    int32_t Along(int X, int Y) const;

    TSplitterKind FKind = skVertical;
    TControl *FControl = nullptr;
    int32_t FMinSize = 30;
    bool FDragging = false;
    int32_t FDragStart = 0;
};
