/*
 * Puts a QCheckBox inside the control; the box itself holds the checked state, and its toggled
 * signal brings each change back as Click.
 */
#include "platform/vcl/TCheckBox.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QCheckBox>

TCheckBox::TCheckBox(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *B = new QCheckBox;
    TStdControlInner::Embed(this, B);
    // toggled comes only with a real change, so SetChecked with the value already held runs no
    // Click.
    QObject::connect(B, &QCheckBox::toggled, [this](bool) { Click(); });
    SetBounds(0, 0, 97, 17);
}

bool TCheckBox::Checked() const { return Inner()->As<QCheckBox>()->isChecked(); }

void TCheckBox::SetChecked(bool Value) { Inner()->As<QCheckBox>()->setChecked(Value); }

void TCheckBox::Toggle()
{
    if (Enabled())
        Inner()->As<QCheckBox>()->click();
}

void TCheckBox::TextChanged() { Inner()->As<QCheckBox>()->setText(QString::fromStdString(FText)); }
