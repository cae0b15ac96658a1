/*
 * Shows static text through an embedded QLabel that is kept out of the focus order. New text
 * reaches the widget through TextChanged, which takes out the mnemonic marks first, so FitToText
 * measures the text as shown.
 */
#include "platform/vcl/TLabel.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QLabel>

TLabel::TLabel(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *L = new QLabel;
    L->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TStdControlInner::Embed(this, L);
    SetTabStop(false);
    L->setFocusPolicy(Qt::NoFocus);
    SetBounds(0, 0, 65, 13);
}

void TLabel::TextChanged()
{
    auto *L = Inner()->As<QLabel>();
    // "&&" shows one ampersand; a single "&" marks the mnemonic and is not
    // shown.
    QString T;
    const QString S = QString::fromStdString(FText);
    for (qsizetype I = 0; I < S.size(); ++I) {
        // Only an ampersand with a character after it is a mark: "A && B&C&" becomes "A & BC&",
        // the last one staying because nothing follows it.
        if (S[I] == '&' && I + 1 < S.size()) {
            ++I;
            if (S[I] != '&') {
                T += S[I];
                continue;
            }
        }
        T += S[I];
    }
    L->setText(T);
}

void TLabel::SetWordWrap(bool Value)
{
    FWordWrap = Value;
    Inner()->As<QLabel>()->setWordWrap(Value);
}

void TLabel::SetAlignment(TAlignment Value)
{
    Qt::Alignment A = Value == taCenter         ? Qt::AlignHCenter
                      : Value == taRightJustify ? Qt::AlignRight
                                                : Qt::AlignLeft;
    // The call replaces both directions at once, so top has to be given again.
    Inner()->As<QLabel>()->setAlignment(A | Qt::AlignTop);
}

void TLabel::FitToText()
{
    const QSize S = Inner()->As<QLabel>()->sizeHint();
    SetBounds(Left(), Top(), S.width(), S.height());
}
