// One field of a fixed-column line read straight from the line's bytes, with
// the values TXDRec's getters give, for loops that read a few fields of many
// lines: no record object, no copy of the line and no virtual call per value.
// A field too wide for a number's text is read through a record, which
// refuses it as its getters do.
#pragma once

#include "kq/text/TXDNumberText.h"

#include <cstdint>
#include <string>
#include <string_view>

class TXDRec;

class TXDLineField
{
public:
    // The field of the record's layout; the record reads the wide field.
    TXDLineField(TXDRec &record, uint16_t fieldNumber);

    // Each takes the line's first D bytes (the line as TXDRec holds it).
    bool IsBlank(const char *line) const;
    int32_t Long(const char *line) const;
    double Number(const char *line) const;
    // Whether the field holds a whole number: blanks, a sign, digits,
    // blanks. Its value (held at 2^40 when larger) goes into value.
    bool WholeNumber(const char *line, long long &value) const;
    // Whether the field holds the common text of a number, 1 to 15 digits
    // with only blanks before and after them; its value, the one Number
    // gives, goes into value.
    bool PlainWhole(const char *line, long long &value) const
    {
        return m_plain && txd::PlainDigitsInPlace(line + m_offset, m_avail, value);
    }
    // The field's text without its leading and trailing blanks.
    std::string TrimmedText(const char *line) const;
    // The same text in place: a view of the line's bytes.
    std::string_view Trimmed(const char *line) const;

private:
    // The field's text, trailing blanks removed, into text; false when the
    // field is too wide for it.
    bool Text(const char *line, char *text) const;
    // The value of the common text of 1 to 15 digits and blanks about them,
    // read without a copy; false for any other text.
    bool PlainDigits(const char *line, long long &value) const;
    // The value of the field read as one word when it holds 1 to 8 digits
    // with only blanks before and after them; false for any other bytes.
    bool WordDigits(const char *line, long long &value) const;

    TXDRec &m_record;
    uint16_t m_field;
    // From offset, avail bytes stand in the line of the field's length; the
    // others read as blanks.
    int32_t m_offset = 0;
    int32_t m_avail = 0;
    int32_t m_length = 0;
    // Whether the field is narrow enough to be read in place.
    bool m_plain = false;
    // Whether the field's bytes are read as one word: 8 bytes from its
    // offset lie in the line, the field's length at most 8 of them (keep
    // marks those), on a processor that keeps a word's first byte lowest.
    bool m_word = false;
    uint64_t m_keep = 0;
};
