/*
 * Turns the font's stored properties into a Qt font with its metrics, built lazily and kept until
 * a property changes. The setters and Assign ignore a value equal to the current one; otherwise
 * they store it and go through Change, which marks the kept face stale and notifies. Drawing and
 * measuring both get the face from DrawnFace, which rebuilds a stale one, so text is measured with
 * the same font it is drawn with.
 */
#include "platform/vcl/TFont.h"
#include "platform/vcl/private/QtBridge.h"

#include <QFont>
#include <QFontMetrics>

#include "platform/vcl/SysUtils.h"

// Defined here, so the constructor and destructor are too: the unique_ptr holding it needs the
// complete type to delete it.
struct TFont::QtFace
{
    explicit QtFace(const QFont &F) : Font(F), Metrics(F) {}
    QFont Font;
    QFontMetrics Metrics;
};

TFont::TFont() = default;
TFont::~TFont() = default;

void TFont::Change()
{
    // Cleared before the notification, so a listener that measures text at once gets the new face.
    m_QFontValid = false;
    Changed();
}

void TFont::SetName(const AnsiString &Value)
{
    if (Value.empty() || Value == m_Name)
        return;
    m_Name = Value;
    Change();
}

// The sign flips both ways: 9 points gives -(9 * 96 / 72) = -12, and -12 gives 9 back. A positive
// cell height reads as a negative size.
int32_t TFont::Size() const { return -MulDiv(m_Height, 72, PixelsPerInch); }

void TFont::SetSize(int32_t Value) { SetHeight(-MulDiv(Value, PixelsPerInch, 72)); }

void TFont::SetHeight(int32_t Value)
{
    if (Value == m_Height)
        return;
    m_Height = Value;
    Change();
}

void TFont::SetStyle(TFontStyles Value)
{
    if (Value == m_Style)
        return;
    m_Style = Value;
    Change();
}

void TFont::SetColor(TColor Value)
{
    if (Value == m_Color)
        return;
    m_Color = Value;
    Change();
}

void TFont::SetPitch(TFontPitch Value)
{
    if (Value == m_Pitch)
        return;
    m_Pitch = Value;
    Change();
}

void TFont::SetCharset(uint8_t Value)
{
    if (Value == m_Charset)
        return;
    m_Charset = Value;
    Change();
}

void TFont::Assign(const TPersistent *Source)
{
    const auto *F = dynamic_cast<const TFont *>(Source);
    if (F == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    if (F == this || Equals(*F))
        return;
    // Fields are copied directly rather than through the setters, so listeners hear of one change,
    // not up to six.
    m_Name = F->m_Name;
    m_Height = F->m_Height;
    m_Style = F->m_Style;
    m_Color = F->m_Color;
    m_Pitch = F->m_Pitch;
    m_Charset = F->m_Charset;
    Change();
}

bool TFont::Equals(const TFont &Other) const
{
    return m_Name == Other.m_Name && m_Height == Other.m_Height && m_Style == Other.m_Style &&
           m_Color == Other.m_Color && m_Pitch == Other.m_Pitch && m_Charset == Other.m_Charset;
}

QString QtBridge::FamilyFor(const AnsiString &Name, TFontPitch Pitch)
{
    const AnsiString N = UpperCase(Name);
    // Known names are matched before the pitch, so a fixed-pitch "Arial" is still the sans face.
    if (N == "ARIAL" || N == "MS SANS SERIF" || N == "MICROSOFT SANS SERIF" || N == "TAHOMA" ||
        N == "HELVETICA" || N == "VERDANA" || N == "SEGOE UI")
        return QStringLiteral("Liberation Sans");
    if (N == "COURIER NEW" || N == "COURIER" || N == "FIXEDSYS" || N == "LUCIDA CONSOLE" ||
        N == "CONSOLAS")
        return QStringLiteral("Liberation Mono");
    if (N == "TIMES NEW ROMAN" || N == "TIMES" || N == "MS SERIF")
        return QStringLiteral("Liberation Serif");
    if (Pitch == TFontPitch::fpFixed)
        return QStringLiteral("Liberation Mono");
    return QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size()));
}

const QFont &QtBridge::Font(const TFont &Font) { return Font.DrawnFace().Font; }

const QFontMetrics &QtBridge::Metrics(const TFont &Font) { return Font.DrawnFace().Metrics; }

// A rebuild destroys the previous face, so references taken from it must not be kept across a
// property change.
const TFont::QtFace &TFont::DrawnFace() const
{
    if (m_QFontValid)
        return *m_Face;
    QFont F(QtBridge::FamilyFor(m_Name, m_Pitch));
    if (m_Pitch == TFontPitch::fpFixed)
        F.setStyleHint(QFont::Monospace);
    F.setBold(m_Style.Contains(fsBold));
    F.setItalic(m_Style.Contains(fsItalic));
    F.setUnderline(m_Style.Contains(fsUnderline));
    F.setStrikeOut(m_Style.Contains(fsStrikeOut));
    // Widths must add up piece by piece, as the line breaking measures them.
    F.setKerning(false);
    F.setHintingPreference(QFont::PreferFullHinting);
    if (m_Height < 0) {
        F.setPixelSize(-m_Height);
    } else if (m_Height == 0) {
        F.setPixelSize(11);
    } else {
        // A positive height is the whole character cell: the largest size
        // whose cell fits.
        int32_t Em = m_Height;
        F.setPixelSize(Em);
        // If a 16-pixel font has a 19-pixel cell, a height of 16 tries 15, 14 and so on until the
        // cell fits, stopping at 1.
        while (Em > 1 && QFontMetrics(F).height() > m_Height)
            F.setPixelSize(--Em);
    }
    m_Face = std::make_unique<QtFace>(F);
    // The widths belong to the old face.
    m_AsciiWidths.fill(-1);
    m_QFontValid = true;
    return *m_Face;
}

int32_t TFont::TextWidth(const char *Text, int32_t Count) const
{
    if (Text == nullptr || Count <= 0)
        return 0;
    // Fetched before the width table is read, since a rebuild resets that table.
    const QFontMetrics &Metrics = DrawnFace().Metrics;
    int32_t Width = 0;
    for (int32_t I = 0; I < Count; ++I) {
        const unsigned char C = static_cast<unsigned char>(Text[I]);
        // One byte outside printable ASCII discards the sum so far and measures the whole text.
        if (C < 0x20 || C >= 0x7F)
            return Metrics.horizontalAdvance(QString::fromUtf8(Text, Count));
        int16_t &W = m_AsciiWidths[C];
        if (W < 0)
            W = static_cast<int16_t>(Metrics.horizontalAdvance(QChar(C)));
        Width += W;
    }
    return Width;
}
