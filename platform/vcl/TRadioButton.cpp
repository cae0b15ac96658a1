#include "platform/vcl/TRadioButton.h"

#include "platform/vcl/private/RadioGroupKeys.h"
#include "platform/vcl/private/StdControlInner.h"

#include <QRadioButton>

namespace {

// The faces of the group's buttons, in their parent's order.
RadioButtons Group(const TWinControl *Parent)
{
    std::vector<QAbstractButton *> Faces;
    if (Parent)
        for (int I = 0; I < Parent->ControlCount(); ++I)
            if (auto *R = dynamic_cast<TRadioButton *>(Parent->Controls(I)))
                Faces.push_back(R->Inner()->As<QAbstractButton>());
    return Faces;
}

} // namespace

TRadioButton::TRadioButton(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *B = new QRadioButton;
    // Each button stands in a widget of its own, so Qt's grouping by parent
    // widget would never see its siblings: the group is kept here.
    B->setAutoExclusive(false);
    TStdControlInner::Embed(this, B);
    B->installEventFilter(
        new RadioArrowKeys(B, [this](QAbstractButton *) { return Group(Parent()); }));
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

void TRadioButton::SetParent(TWinControl *AParent)
{
    TWinControl *Old = Parent();
    TStdControl::SetParent(AParent);
    if (Old && Old != AParent)
        SetRadioTabStop(Group(Old));
    if (Parent())
        SetRadioTabStop(Group(Parent()));
}

void TRadioButton::SetChecked(bool Value)
{
    if (Value == FChecked) {
        ShowChecked();
        return;
    }
    FChecked = Value;
    ShowChecked();
    if (Value)
        if (TWinControl *P = Parent())
            for (int I = 0; I < P->ControlCount(); ++I)
                if (auto *Other = dynamic_cast<TRadioButton *>(P->Controls(I));
                    Other && Other != this)
                    Other->SetChecked(false);
    SetRadioTabStop(Group(Parent()));
    if (Value)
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
