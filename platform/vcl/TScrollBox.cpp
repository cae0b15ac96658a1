#include "platform/vcl/TScrollBox.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QFrame>

TScrollBox::TScrollBox(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *F = new QFrame;
    F->setFrameShape(QFrame::StyledPanel);
    F->setFrameShadow(QFrame::Sunken);
    F->setFocusPolicy(Qt::NoFocus);
    TStdControlInner::Embed(this, F);
    SetTabStop(false);
    SetBounds(0, 0, 185, 41);
}
