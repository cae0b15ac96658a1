/*
 * Embeds a sunken box frame in the control, outside focus and tab order, 50 by 50 at first.
 */
#include "platform/vcl/TBevel.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QFrame>

TBevel::TBevel(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *F = new QFrame;
    F->setFrameShape(QFrame::Box);
    F->setFrameShadow(QFrame::Sunken);
    F->setFocusPolicy(Qt::NoFocus);
    TStdControlInner::Embed(this, F);
    SetTabStop(false);
    SetBounds(0, 0, 50, 50);
}
