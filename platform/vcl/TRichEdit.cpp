/*
 * Shows plain text in an embedded QTextEdit, which holds the selection and caret. TextChanged
 * pushes FText into the editor, and GetText reads the editor's current text back.
 */
#include "platform/vcl/TRichEdit.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QApplication>
#include <QClipboard>
#include <QTextCursor>
#include <QTextEdit>

TRichEdit::TRichEdit(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *E = new QTextEdit;
    E->setAcceptRichText(false);
    // Tab moves the focus on instead of inserting a tab character.
    E->setTabChangesFocus(true);
    TStdControlInner::Embed(this, E);
    SetBounds(0, 0, 185, 89);
}

AnsiString TRichEdit::GetText() const
{
    return Inner()->As<QTextEdit>()->toPlainText().toStdString();
}

void TRichEdit::TextChanged()
{
    Inner()->As<QTextEdit>()->setPlainText(QString::fromStdString(FText));
}

void TRichEdit::SetReadOnly(bool Value) { Inner()->As<QTextEdit>()->setReadOnly(Value); }

void TRichEdit::SetBorder(bool Value)
{
    Inner()->As<QTextEdit>()->setFrameShape(Value ? QFrame::StyledPanel : QFrame::NoFrame);
}

int32_t TRichEdit::SelLength() const
{
    // Counts UTF-16 units, not the UTF-8 bytes of GetText: a selected "é" gives 1, though it takes
    // two bytes there.
    return static_cast<int32_t>(Inner()->As<QTextEdit>()->textCursor().selectedText().size());
}

void TRichEdit::SelectAll() { Inner()->As<QTextEdit>()->selectAll(); }

void TRichEdit::ClearSelection()
{
    auto *Edit = Inner()->As<QTextEdit>();
    // textCursor() returns a copy, so the changes show only once setTextCursor hands it back.
    QTextCursor Cursor = Edit->textCursor();
    Cursor.clearSelection();
    Cursor.movePosition(QTextCursor::Start);
    Edit->setTextCursor(Cursor);
}

void TRichEdit::CopyToClipboard() { Inner()->As<QTextEdit>()->copy(); }

AnsiString TRichEdit::ClipboardText() { return QApplication::clipboard()->text().toStdString(); }
