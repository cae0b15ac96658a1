#include "platform/vcl/FontDialog.h"
#include "platform/vcl/private/WindowPlacement.h"

#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TForm.h"

#include <QFont>
#include <QFontDialog>

namespace {

QFont ToQt(const TFont &Font)
{
    QFont Q(QString::fromStdString(Font.Name()));
    Q.setPointSize(Font.Size() > 0 ? Font.Size() : 8);
    Q.setBold(Font.Style().Contains(fsBold));
    Q.setItalic(Font.Style().Contains(fsItalic));
    Q.setUnderline(Font.Style().Contains(fsUnderline));
    Q.setStrikeOut(Font.Style().Contains(fsStrikeOut));
    return Q;
}

TFontStyles StylesOf(const QFont &Q)
{
    TFontStyles Style;
    if (Q.bold())
        Style += fsBold;
    if (Q.italic())
        Style += fsItalic;
    if (Q.underline())
        Style += fsUnderline;
    if (Q.strikeOut())
        Style += fsStrikeOut;
    return Style;
}

} // namespace

TFontDialog::TFontDialog(TComponent *AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>())
{
}

TFontDialog::~TFontDialog() = default;

bool TFontDialog::Execute()
{
    // A splash screen gives way to the dialog.
    TForm::GiveWayToModalWindow(nullptr);
    if (DialogScript::Installed()) {
        if (DialogScript::TakeAnswer(TShownMessage{"Font", "", MB_OKCANCEL}) != IDOK)
            return false;
        AnsiString Name;
        int32_t Size = 0;
        TFontStyles Style;
        if (DialogScript::TakeFont(Name, Size, Style)) {
            FFont->SetName(Name);
            FFont->SetSize(Size);
            FFont->SetStyle(Style);
        }
        return true;
    }
    // Qt's own dialog on every desktop, as the file dialogs are: the one a
    // desktop's theme would bring has no owner, so a click on the window
    // below hides it while it keeps every key.
    QFontDialog Dialog(ToQt(*FFont), DialogOwnerOf(Owner()));
    Dialog.setOption(QFontDialog::DontUseNativeDialog);
    PrepareStandardDialog(Dialog, QStringLiteral("Font"));
    if (Dialog.exec() != QDialog::Accepted)
        return false;
    const QFont Chosen = Dialog.selectedFont();
    FFont->SetName(Chosen.family().toStdString());
    if (Chosen.pointSize() > 0)
        FFont->SetSize(Chosen.pointSize());
    FFont->SetStyle(StylesOf(Chosen));
    return true;
}
