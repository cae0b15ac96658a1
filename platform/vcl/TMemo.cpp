/*
 * Wraps a QPlainTextEdit as a multi-line box. TextChanged pushes FText into the editor and GetText
 * reads the editor back, so the user's typing is seen without FText being updated here. The editor
 * holds lines ended by LF while callers see CR LF, and the two methods convert between them.
 */
#include "platform/vcl/TMemo.h"

#include "platform/vcl/Messages.h"
#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/private/StdControlInner.h"

#include <QPlainTextEdit>

TMemo::TMemo(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *E = new QPlainTextEdit;
    E->setTabChangesFocus(true);
    TStdControlInner::Embed(this, E);
    QObject::connect(E, &QPlainTextEdit::textChanged, [this] {
        if (OnChange)
            OnChange(this);
    });
    SetBounds(0, 0, 185, 89);
}

void TMemo::CMWantSpecialKey(TCMWantSpecialKey &Message)
{
    Message.Result = Message.CharCode == VK_RETURN && !ReadOnly() ? 1 : 0;
}

AnsiString TMemo::GetText() const
{
    // Lines end with CR LF, as the program's texts do.
    QString T = Inner()->As<QPlainTextEdit>()->toPlainText();
    // The editor's plain text has no CR before its LF, so none is doubled: "a\nb" becomes
    // "a\r\nb".
    T.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return T.toStdString();
}

void TMemo::TextChanged()
{
    QString T = QString::fromStdString(FText);
    // Undoes GetText's conversion. A lone LF in FText passes unchanged and comes back from GetText
    // as CR LF.
    T.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Inner()->As<QPlainTextEdit>()->setPlainText(T);
}

bool TMemo::ReadOnly() const { return Inner()->As<QPlainTextEdit>()->isReadOnly(); }
void TMemo::SetReadOnly(bool Value) { Inner()->As<QPlainTextEdit>()->setReadOnly(Value); }

void TMemo::SetVerticalScrollBar(bool Value)
{
    // False does not hide the bar: it still appears once the text is taller than the box.
    Inner()->As<QPlainTextEdit>()->setVerticalScrollBarPolicy(Value ? Qt::ScrollBarAlwaysOn
                                                                    : Qt::ScrollBarAsNeeded);
}

void TMemo::SetWordWrap(bool Value)
{
    Inner()->As<QPlainTextEdit>()->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth
                                                         : QPlainTextEdit::NoWrap);
}
