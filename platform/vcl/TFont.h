#pragma once
// A text font: name, size, style, colour and pitch, with a change
// notification. "Arial", "MS Sans Serif" and "Courier New" (and the other
// common Windows faces) stand for the metric-compatible Liberation fonts; a
// fixed pitch without a known face asks for Liberation Mono.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TGraphicsObject.h"

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A set of TFontStyle members.
class TFontStyles
{
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(TFontStyle S) : m_Bits(S) {}

    constexpr bool Contains(TFontStyle S) const { return (m_Bits & S) != 0; }
    constexpr bool Empty() const { return m_Bits == 0; }
    constexpr TFontStyles operator+(TFontStyles O) const { return FromBits(m_Bits | O.m_Bits); }
    constexpr TFontStyles operator-(TFontStyles O) const { return FromBits(m_Bits & ~O.m_Bits); }
    constexpr TFontStyles operator*(TFontStyles O) const { return FromBits(m_Bits & O.m_Bits); }
    TFontStyles &operator+=(TFontStyles O) { return *this = *this + O; }
    TFontStyles &operator-=(TFontStyles O) { return *this = *this - O; }
    constexpr uint8_t Bits() const { return m_Bits; }
    static constexpr TFontStyles FromBits(uint8_t B)
    {
        TFontStyles S;
        S.m_Bits = static_cast<uint8_t>(B & 0x0F);
        return S;
    }
    friend constexpr bool operator==(TFontStyles, TFontStyles) = default;

private:
    uint8_t m_Bits = 0;
};

constexpr TFontStyles operator+(TFontStyle A, TFontStyle B)
{
    return TFontStyles(A) + TFontStyles(B);
}

enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

class TFont : public TGraphicsObject
{
public:
    // Screen resolution the point sizes are converted with.
    static constexpr int32_t PixelsPerInch = 96;

    TFont();
    ~TFont() override;

    AnsiString Name() const { return m_Name; }
    void SetName(const AnsiString &Value);
    // Size in points; Height in pixels, negative for the character height
    // without internal leading: Height = -Size * PixelsPerInch / 72.
    int32_t Size() const;
    void SetSize(int32_t Value);
    int32_t Height() const { return m_Height; }
    void SetHeight(int32_t Value);
    TFontStyles Style() const { return m_Style; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return m_Color; }
    void SetColor(TColor Value);
    TFontPitch Pitch() const { return m_Pitch; }
    void SetPitch(TFontPitch Value);
    uint8_t Charset() const { return m_Charset; }
    void SetCharset(uint8_t Value);

    void Assign(const TPersistent *Source) override;
    // Same name, height, style, colour, pitch and character set.
    bool Equals(const TFont &Other) const;

    // The width of Count bytes of UTF-8 text. Printable ASCII text is summed
    // from a table of character widths kept with the font (the fonts are
    // measured without kerning, so widths add up); other text is measured
    // whole.
    int32_t TextWidth(const char *Text, int32_t Count) const;

private:
    void Change();

    AnsiString m_Name = "MS Sans Serif";
    int32_t m_Height = -11; // 8 points
    TFontStyles m_Style;
    TColor m_Color = clWindowText;
    TFontPitch m_Pitch = TFontPitch::fpDefault;
    uint8_t m_Charset = 1; // the default character set
    friend struct QtBridge;
    struct QtFace; // the drawn font and its metrics
    // The face, made again after a change.
    const QtFace &DrawnFace() const;
    mutable std::unique_ptr<QtFace> m_Face;           // none until drawn or measured
    mutable std::array<int16_t, 128> m_AsciiWidths{}; // -1: not measured yet
    mutable bool m_QFontValid = false;
};
