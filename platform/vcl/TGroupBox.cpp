/*
 * Wraps a Qt group box that takes neither the focus nor a tab stop, and whose title follows the
 * control's text.
 */
#include "platform/vcl/TGroupBox.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QGroupBox>

TGroupBox::TGroupBox(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *G = new QGroupBox;
    G->setFocusPolicy(Qt::NoFocus);
    TStdControlInner::Embed(this, G);
    SetTabStop(false);
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::TextChanged() { Inner()->As<QGroupBox>()->setTitle(QString::fromStdString(FText)); }
