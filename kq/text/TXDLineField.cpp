#include "kq/text/TXDLineField.h"

#include "kq/file/KqField.h"
#include "kq/text/TXDNumberText.h"
#include "kq/text/TXDRec.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr char kBlank = ' ';
}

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
    // The text txd::PlainDigits takes: 1 to 15 digits, then only blanks.
    const char *bytes = line + m_offset;
    long long result = 0;
    int32_t n = 0;
    for (; n < m_avail && bytes[n] >= '0' && bytes[n] <= '9'; ++n) {
        if (n == 15)
            return false;
        result = result * 10 + (bytes[n] - '0');
    }
    if (n == 0)
        return false;
    for (int32_t blank = n; blank < m_avail; ++blank)
        if (bytes[blank] != kBlank)
            return false;
    value = result;
    return true;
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
