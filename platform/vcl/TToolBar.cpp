/*
 * Sets the visible controls in a row when Arrange is called; a hidden control takes up no room and
 * no gap.
 */
#include "platform/vcl/TToolBar.h"

TToolBar::TToolBar(TComponent *AOwner) : TPanel(AOwner) { SetBounds(0, 0, 150, 29); }

void TToolBar::Arrange()
{
    int32_t X = FIndent;
    for (int I = 0; I < ControlCount(); ++I) {
        TControl *C = Controls(I);
        if (!C->Visible())
            continue;
        C->SetBounds(X, (Height() - C->Height()) / 2, C->Width(), C->Height());
        X += C->Width() + FSpacing;
    }
}
