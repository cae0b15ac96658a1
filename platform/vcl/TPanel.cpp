/*
 * Builds the panel on a centred QLabel, which draws both the caption and the bevel as its frame.
 * Neither the panel nor the label is a stop for the keyboard focus.
 */
#include "platform/vcl/TPanel.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QLabel>

TPanel::TPanel(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *F = new QLabel;
    F->setAlignment(Qt::AlignCenter);
    TStdControlInner::Embed(this, F);
    SetTabStop(false);
    F->setFocusPolicy(Qt::NoFocus);
    SetBevelOuter(bvRaised);
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TPanelBevel Value)
{
    auto *F = Inner()->As<QLabel>();
    F->setFrameShape(Value == bvNone ? QFrame::NoFrame : QFrame::Panel);
    // bvNone also gets the raised shadow, which does not show because NoFrame draws nothing.
    F->setFrameShadow(Value == bvLowered ? QFrame::Sunken : QFrame::Raised);
}

void TPanel::TextChanged() { Inner()->As<QLabel>()->setText(QString::fromStdString(FText)); }
