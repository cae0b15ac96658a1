#include "platform/vcl/FontDialog.h"

#include "platform/vcl/DialogScript.h"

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
    bool Accepted = false;
    const QFont Chosen = QFontDialog::getFont(&Accepted, ToQt(*FFont), nullptr, "Font");
    if (!Accepted)
        return false;
    FFont->SetName(Chosen.family().toStdString());
    if (Chosen.pointSize() > 0)
        FFont->SetSize(Chosen.pointSize());
    FFont->SetStyle(StylesOf(Chosen));
    return true;
}
