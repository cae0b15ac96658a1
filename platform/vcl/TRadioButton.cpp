#include "platform/vcl/TRadioButton.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QRadioButton>

TRadioButton::TRadioButton(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *B = new QRadioButton;
    // Each button stands in a widget of its own, so Qt's grouping by parent
    // widget would never see its siblings: the group is kept here.
    B->setAutoExclusive(false);
    TStdControlInner::Embed(this, B);
    QObject::connect(B, &QRadioButton::clicked, [this](bool) {
        if (FChecked)
            ShowChecked(); // a click on the checked button leaves it checked
        else
            SetChecked(true);
    });
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::ShowChecked()
{
    auto *B = Inner()->As<QRadioButton>();
    const bool Blocked = B->blockSignals(true);
    B->setChecked(FChecked);
    B->blockSignals(Blocked);
}

void TRadioButton::SetChecked(bool Value)
{
    if (Value == FChecked) {
        ShowChecked();
        return;
    }
    FChecked = Value;
    ShowChecked();
    if (!Value)
        return;
    if (TWinControl *P = Parent())
        for (int I = 0; I < P->ControlCount(); ++I)
            if (auto *Other = dynamic_cast<TRadioButton *>(P->Controls(I)); Other && Other != this)
                Other->SetChecked(false);
    Click();
}

void TRadioButton::ClickButton()
{
    if (Enabled())
        Inner()->As<QRadioButton>()->click();
}

void TRadioButton::TextChanged()
{
    Inner()->As<QRadioButton>()->setText(QString::fromStdString(FText));
}
