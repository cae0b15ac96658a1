/*
 * Mouse clicks and Press both reach Click through the clicked signal of an embedded QPushButton,
 * and Click passes a nonzero modal result to the nearest enclosing form.
 */
#include "platform/vcl/TButton.h"

#include "platform/vcl/TForm.h"
#include "platform/vcl/private/StdControlInner.h"

#include <QPushButton>

namespace {

QString Mnemonic(const AnsiString &Caption) { return QString::fromStdString(Caption); }

TForm *FormOf(TControl *C)
{
    for (TControl *P = C; P; P = P->Parent())
        if (auto *F = dynamic_cast<TForm *>(P))
            return F;
    return nullptr;
}

} // namespace

TButton::TButton(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *B = new QPushButton;
    // Qt makes push buttons in a dialog auto-default, which would let them answer Enter without
    // SetDefault.
    B->setAutoDefault(false);
    TStdControlInner::Embed(this, B);
    QObject::connect(B, &QPushButton::clicked, [this] { Click(); });
    SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool Value)
{
    FDefault = Value;
    Inner()->As<QPushButton>()->setDefault(Value);
}

void TButton::TextChanged() { Inner()->As<QPushButton>()->setText(Mnemonic(FText)); }

void TButton::Press()
{
    if (Enabled() && Visible())
        Inner()->As<QPushButton>()->click();
}

void TButton::Click()
{
    TStdControl::Click();
    // Read only after the inherited click, so a handler that changes the modal result still
    // decides it.
    if (FModalResult != 0)
        if (TForm *F = FormOf(this))
            F->SetModalResult(FModalResult);
}
