#include "platform/vcl/TEdit.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QLineEdit>

TEdit::TEdit(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *E = new QLineEdit;
    TStdControlInner::Embed(this, E);
    QObject::connect(E, &QLineEdit::textChanged, [this](const QString &) {
        if (OnChange)
            OnChange(this);
    });
    SetBounds(0, 0, 121, 21);
}

AnsiString TEdit::GetText() const { return Inner()->As<QLineEdit>()->text().toStdString(); }

void TEdit::TextChanged() { Inner()->As<QLineEdit>()->setText(QString::fromStdString(FText)); }

bool TEdit::ReadOnly() const { return Inner()->As<QLineEdit>()->isReadOnly(); }
void TEdit::SetReadOnly(bool Value) { Inner()->As<QLineEdit>()->setReadOnly(Value); }
void TEdit::SetBorder(bool Value) { Inner()->As<QLineEdit>()->setFrame(Value); }

int32_t TEdit::SelLength() const
{
    return static_cast<int32_t>(Inner()->As<QLineEdit>()->selectedText().size());
}

void TEdit::SelectAll() { Inner()->As<QLineEdit>()->selectAll(); }
