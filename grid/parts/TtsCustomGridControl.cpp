// The adapters' construction: each makes its control hidden and tiny; the
// grid places it.
#include "grid/parts/TtsCustomGridControl.h"

TtsCustomGridControl::~TtsCustomGridControl() = default;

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
    Control->SetCtl3D(false);
    Control->SetVisible(false);
    Control->SetTabStop(false);
    Control->SetBounds(Control->Left(), Control->Top(), 1, 1);
}
