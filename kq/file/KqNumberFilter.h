// Shows a numeric field's value as text: a fixed number of decimals,
// optional rounding to a decimal place or to tens, hundreds and so on, a
// chosen form of the negative sign, an optional fixed width with a fill
// character, thousands separators, a prefix and a suffix, and a text of its
// own for a missing value. Reading text back is a plain conversion to a
// double.
#pragma once

#include "kq/core/KqString.h"
#include "kq/file/KqFilter.h"

#include <cstdint>
#include <string>

class KqNumberFilter : public KqFilter
{
public:
    enum NegativeSign : uint8_t { kSignBefore = 1, kSignAfter = 2, kSignParenthesis = 3 };
    enum FillSide : uint8_t { kFillRight = 1, kFillLeft = 2 };

    // The values that stand for a missing number of each type.
    static constexpr double kMissingDouble = -1e30;
    static constexpr int32_t kMissingLong = INT32_MIN;
    static constexpr int16_t kMissingShort = INT16_MIN;

    // Two decimals, rounded to whole units, sign in front, no fixed width
    // (its length 10, filled with blanks on the right), no separators.
    KqNumberFilter();
    KqNumberFilter(const KqNumberFilter &other);
    KqNumberFilter &operator=(const KqNumberFilter &) = delete;
    ~KqNumberFilter() override;

    std::unique_ptr<KqFilter> Clone() const override;
    const char *GetClassnameCString() const override;
    int8_t GetFilterType() const override;
    using KqFilter::Read;
    using KqFilter::Write;
    void Read(KqIniSection &section, KqProgressInterface &progress) override;
    void Read(KqInputStreamInterface &stream, KqProgressInterface &progress) override;
    void Write(KqIniSection &section, KqProgressInterface &progress) const override;
    void Write(KqOutputStreamInterface &stream, KqProgressInterface &progress) const override;

    // Writes the value's text into buffer, which holds length characters and
    // a NUL; a text that does not fit becomes a run of "*". Returns buffer.
    char *FilterValue(char *buffer, int16_t length, double value) const;
    char *FilterValue(char *buffer, int16_t length, int32_t value) const;
    char *FilterValue(char *buffer, int16_t length, int16_t value) const;
    // The number a text stands for; the empty text gives kMissingDouble.
    double UnfilterValue(const char *text) const;

    void SetMissingString(const char *text);
    void SetPrefixVars(const char *text);
    void SetSuffixVars(const char *text);
    // The length must lie in 1 to 32 and the side be a FillSide, even when
    // fixed is false; the length, side and fill are kept only when it is
    // true.
    void SetFixWidthVars(bool fixed, int16_t length, uint8_t side, char fill);
    void SetDecimalPlaces(int16_t places) { m_decimalPlaces = places; }
    void SetNegativeSignPlacement(uint8_t placement) { m_negativeSign = placement; }
    // 0 no rounding; -k to k decimals; 1 to units, 2 to tens, and so on.
    void SetRoundingPlace(int16_t place) { m_roundingPlace = place; }
    void SetSuppressZero(bool suppress) { m_suppressZero = suppress; }
    void SetLeadingZero(bool leadingZero) { m_leadingZero = leadingZero; }
    void SetThousandSeparator(bool separator) { m_thousandSeparator = separator; }

    const char *GetMissingString() const { return m_missing.GetCString(); }
    int16_t GetDecimalPlaces() const { return m_decimalPlaces; }
    uint8_t GetNegativeSignPlacement() const { return m_negativeSign; }
    bool GetFixWidth() const { return m_fixedWidth; }
    int16_t GetFixWidthLength() const { return m_fixedWidthLength; }
    char GetFillChar() const { return m_fillChar; }
    uint8_t GetFillSide() const { return m_fillSide; }
    int16_t GetRoundingPlace() const { return m_roundingPlace; }
    bool GetSuppressZero() const { return m_suppressZero; }
    bool GetLeadingZero() const { return m_leadingZero; }
    bool GetThousandSeparator() const { return m_thousandSeparator; }
    const char *GetPrefix() const { return m_prefix.GetCString(); }
    const char *GetSuffix() const { return m_suffix.GetCString(); }

private:
    void CopyFilter(const KqNumberFilter &source);
    char *Filter(char *buffer, int16_t length, std::string digits, bool negative) const;
    std::string FilterNumber(std::string text, bool negative) const;
    void AddNegSign(std::string &text) const;
    void RoundTo(std::string &text) const;
    void RoundingDigit(std::string &text, size_t examined) const;

    KqString m_missing;
    int16_t m_decimalPlaces;
    uint8_t m_negativeSign;
    bool m_fixedWidth;
    int16_t m_fixedWidthLength;
    char m_fillChar;
    uint8_t m_fillSide;
    int16_t m_roundingPlace;
    bool m_suppressZero;
    bool m_leadingZero;
    bool m_thousandSeparator;
    KqString m_prefix;
    KqString m_suffix;
};
