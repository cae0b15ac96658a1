#include "kq/text/TXDLineField.h"

#include "kq/file/KqField.h"
#include "kq/text/TXDNumberText.h"
#include "kq/text/TXDRec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
constexpr char kBlank = ' ';
// The bytes of a word read at once.
constexpr int32_t kWordBytes = 8;
} // namespace

TXDLineField::TXDLineField(TXDRec &record, uint16_t fieldNumber)
    : m_record(record), m_field(fieldNumber)
{
    KqField &field = *record.GetFields()[fieldNumber];
    // As the record places it: a damaged offset or length below 0 must not
    // take the field outside its line.
    m_offset = std::max<int32_t>(field.GetByteOffset(), 0);
    m_length = std::max<int32_t>(field.GetLength(), 0);
    m_avail = std::clamp(record.GetDataLength() - m_offset, 0, m_length);
    m_plain = static_cast<uint32_t>(m_length) + 1 <= txd::kNumberBuffer;
    m_word = std::endian::native == std::endian::little && m_length >= 1 &&
             m_length <= kWordBytes && m_offset <= record.GetDataLength() - kWordBytes;
    m_keep = m_length >= kWordBytes ? ~uint64_t{0} : (uint64_t{1} << (8 * m_length)) - 1;
}

bool TXDLineField::WordDigits(const char *line, long long &value) const
{
    constexpr uint64_t kBlanks = 0x2020202020202020ULL;
    uint64_t word = 0;
    std::memcpy(&word, line + m_offset, sizeof word);
    // The bytes past the field read as blanks.
    return txd::PlainDigitsOfWord((word & m_keep) | (kBlanks & ~m_keep), value);
}

bool TXDLineField::IsBlank(const char *line) const
{
    const char *bytes = line + m_offset;
    return std::all_of(bytes, bytes + m_avail, [](char c) { return c == kBlank; });
}

bool TXDLineField::Text(const char *line, char *text) const
{
    if (static_cast<uint32_t>(m_length) + 1 > txd::kNumberBuffer)
        return false;
    // The blanks the line lacks would be trimmed again: only the bytes it
    // holds can end the text.
    int32_t end = m_avail;
    const char *bytes = line + m_offset;
    while (end > 0 && bytes[end - 1] == kBlank)
        --end;
    std::memcpy(text, bytes, static_cast<size_t>(end));
    text[end] = '\0';
    return true;
}

bool TXDLineField::PlainDigits(const char *line, long long &value) const
{
    return txd::PlainDigitsInPlace(line + m_offset, m_avail, value);
}

int32_t TXDLineField::Long(const char *line) const
{
    long long value = 0;
    if (m_plain && PlainDigits(line, value))
        return static_cast<int32_t>(value);
    char text[txd::kNumberBuffer];
    if (!Text(line, text)) {
        m_record.SetRecordData(line);
        return m_record.GetLong(m_field);
    }
    if (text[0] == '\0')
        return TXDRec::kBlankLong;
    return static_cast<int32_t>(txd::LeadingInteger(text));
}

double TXDLineField::Number(const char *line) const
{
    long long value = 0;
    if (m_plain && PlainDigits(line, value))
        return static_cast<double>(value);
    char text[txd::kNumberBuffer];
    if (!Text(line, text)) {
        m_record.SetRecordData(line);
        return m_record.GetNumber(m_field);
    }
    if (text[0] == '\0')
        return TXDRec::kBlankNumber;
    return txd::NumberOf(text);
}

bool TXDLineField::WholeNumber(const char *line, long long &value) const
{
    // The common count: 1 to 8 digits, left- or right-aligned.
    if (m_word && WordDigits(line, value))
        return true;
    constexpr long long kHeld = 1LL << 40;
    // Twelve digits stay below the value held: those are taken without
    // holding each step.
    constexpr int kUnheldDigits = 12;
    const char *at = line + m_offset;
    const char *const end = at + m_avail;
    while (at < end && *at == kBlank)
        ++at;
    const bool negative = at < end && *at == '-';
    if (at < end && (*at == '-' || *at == '+'))
        ++at;
    const char *const first = at;
    const char *const unheld = first + std::min<ptrdiff_t>(end - first, kUnheldDigits);
    long long result = 0;
    for (; at < unheld && static_cast<unsigned char>(*at - '0') <= 9; ++at)
        result = result * 10 + (*at - '0');
    for (; at < end && static_cast<unsigned char>(*at - '0') <= 9; ++at)
        result = std::min(result * 10 + (*at - '0'), kHeld);
    bool digits = at != first;
    // "11.0" and "11." are the whole number 11, as the define window takes
    // them; a fraction that is not zero is no whole number.
    if (at < end && *at == '.') {
        for (++at; at < end && *at == '0'; ++at)
            digits = true;
    }
    if (!digits)
        return false;
    for (; at < end; ++at)
        if (*at != kBlank)
            return false;
    value = negative ? -result : result;
    return true;
}

std::string_view TXDLineField::Trimmed(const char *line) const
{
    const char *from = line + m_offset;
    const char *to = from + m_avail;
    while (from < to && *from == kBlank)
        ++from;
    while (to > from && to[-1] == kBlank)
        --to;
    return std::string_view(from, static_cast<size_t>(to - from));
}

std::string TXDLineField::TrimmedText(const char *line) const { return std::string(Trimmed(line)); }
