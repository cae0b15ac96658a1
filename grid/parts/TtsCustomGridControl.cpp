// The adapters' construction: each makes its control hidden and tiny; the
// grid places it.
#include "grid/parts/TtsCustomGridControl.h"

TtsCustomGridControl::~TtsCustomGridControl() = default;

// Taken from the parent at each call, never stored, so it follows a change of parent; zero while
// there is none.
TPoint TtsCustomGridControl::GridClientOffset() const
{
    const TControl *Parent = Control->Parent();
    return Parent ? Parent->ClientOffset() : TPoint{0, 0};
}

TRect TtsCustomGridControl::GetBoundsRect() const
{
    return Bounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

// Adds the offset that GetLeft and GetTop subtract: with an offset of 2, a left of 10 puts the
// window at 12 and reads back as 10.
void TtsCustomGridControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    const TPoint O = GridClientOffset();
    Control->SetBounds(ALeft + O.X, ATop + O.Y, AWidth, AHeight);
}

// The owner argument is ignored: the control is made with none, as the adapter's unique_ptr
// deletes it.
TtsDefaultGridControl::TtsDefaultGridControl(TComponent *)
    : TtsCustomGridControl(new TtsGridControl(nullptr))
{
    Control->SetVisible(false);
}

TtsEditGridControl::TtsEditGridControl(TComponent *)
    : TtsCustomGridControl(new TtsGridEditBox(nullptr))
{
    Control->SetVisible(false);
    Control->SetBounds(Control->Left(), Control->Top(), 1, 1);
}

TtsCheckGridControl::TtsCheckGridControl(TComponent *)
    : TtsCustomGridControl(new TtsGridCheckBox(nullptr))
{
    Control->SetParentCtl3D(false);
    Control->SetCtl3D(false);
    Control->SetVisible(false);
    Control->SetTabStop(false);
    Control->SetBounds(Control->Left(), Control->Top(), 1, 1);
}
