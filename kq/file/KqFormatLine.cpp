/*
 * Parses the value string of a format line into ranges and tests values against them. SetValue
 * clears the old ranges, stores text and type, and calls SetAllRanges, which cuts the text into
 * pieces; CreateRange turns a piece into bounds and a kind, and AddRange hands the result to
 * m_ranges. GetIsInFormatLine converts the value by the type letter it is given and tries the
 * ranges in order. That letter must be the one the ranges were parsed with, since matching does
 * not compare it with m_type.
 */
#include "kq/file/KqFormatLine.h"

#include "kq/core/KqConvertValue.h"
#include "kq/core/KqException.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

const char *const kClassName = "KqFormatLine";

// Being noreturn, it can end a switch in a lambda that has to return a value.
[[noreturn]] void ThrowInvalidType() { KqGenerateException("Invalid character type", kClassName); }

// T decides both the conversion and the KqFormatRange constructor, and so the type letter of the
// range. Leading blanks are accepted, so "1, 3" gives 1 and 3.
template <class T> KqFormatRange *NumberRange(const char *low, const char *high, uint8_t kind)
{
    T lowValue = 0, highValue = 0;
    KqConvertValue(lowValue, low, true);
    KqConvertValue(highValue, high, true);
    return new KqFormatRange(lowValue, highValue, kind);
}

// The first hit ends the search; a line without ranges matches nothing. T picks the Match
// overload, which reads the bounds back as that same type.
template <class T> bool MatchesAny(const KqPointerVector<KqFormatRange> &ranges, T value)
{
    for (const KqFormatRange *range : ranges) {
        if (range->Match(value))
            return true;
    }
    return false;
}

// The number a value stands for: its text converted, or the bytes it points
// to.
template <class T> T NumberOf(const void *value, bool valueIsText, bool allowLeadingBlanks)
{
    T number = 0;
    // The binary case copies bytes, so value need not be aligned for T.
    if (valueIsText)
        KqConvertValue(number, static_cast<const char *>(value), allowLeadingBlanks);
    else
        std::memcpy(&number, value, sizeof number);
    return number;
}

} // namespace

KqFormatLine::KqFormatLine(const char *valueString, const char *label, char type) : m_type(type)
{
    KqWithCallpath("Constructor(char *sValue)", kClassName, [&] {
        // A label alone is enough to parse: the null value string becomes empty and gives the one
        // blank range of the type.
        if (valueString != nullptr || label != nullptr)
            SetValue(valueString, type);
        SetLabel(label);
    });
}

KqFormatLine::KqFormatLine(const KqFormatLine &other) : m_type(other.m_type)
{
    KqWithCallpath("Constructor(KqFormatLine &rhs)", kClassName, [&] { Copy(other); });
}

KqFormatLine::~KqFormatLine() = default;

// The ranges are deleted before those of other are read, so other must be a different line.
void KqFormatLine::Copy(const KqFormatLine &other)
{
    KqWithStdCallpath("Copy()", kClassName, [&] {
        m_type = other.m_type;
        m_valueString = other.m_valueString;
        m_label = other.m_label;
        DeleteAllRanges();
        m_ranges.Copy(other.m_ranges);
    });
}

void KqFormatLine::SetValue(const char *valueString, char type)
{
    KqWithCallpath("SetValue()", kClassName, [&] {
        // SetAllRanges appends and reads m_valueString, so the old ranges must go and the new text
        // must be stored before it runs.
        DeleteAllRanges();
        m_valueString = valueString ? valueString : "";
        m_type = type;
        SetAllRanges(type);
    });
}

// To bring the ranges in line with the new text afterwards, call DeleteAllRanges before
// SetAllRanges, or the old ranges go on matching beside the new ones.
void KqFormatLine::SetValueString(const char *valueString)
{
    KqWithCallpath("SetValueString()", kClassName,
                   [&] { m_valueString = valueString ? valueString : ""; });
}

void KqFormatLine::SetLabel(const char *label)
{
    KqWithCallpath("SetLabel()", kClassName, [&] { m_label = label ? label : ""; });
}

KqFormatRange &KqFormatLine::GetRange(int32_t index)
{
    return KqWithCallpath("GetRange()", kClassName,
                          [&]() -> KqFormatRange & { return *m_ranges[index]; });
}

void KqFormatLine::DeleteRange(int32_t index)
{
    KqWithCallpath("DeleteRange()", kClassName, [&] {
        m_ranges[index]; // refuses an index outside the ranges
        m_ranges.Erase(m_ranges.begin() + index, m_ranges.begin() + index + 1);
    });
}

void KqFormatLine::DeleteAllRanges()
{
    KqWithCallpath("DeleteAllRanges()", kClassName, [&] {
        while (!m_ranges.empty())
            m_ranges.Erase(m_ranges.end() - 1, m_ranges.end());
    });
}

// Takes over the range. The unique_ptr frees it if push_back throws and lets go only once the list
// holds the pointer.
void KqFormatLine::AddRange(KqFormatRange *range)
{
    std::unique_ptr<KqFormatRange> owned(range);
    m_ranges.push_back(owned.get());
    owned.release();
}

KqFormatRange *KqFormatLine::CreateRange(const char *piece, char type)
{
    return KqWithCallpath("CreateRange(char* sRange)", kClassName, [&] {
        // The first dash splits the piece, so later ones belong to the high bound: "A-B-C" runs
        // from "A" to "B-C". A leading dash is refused below, which is why a lone negative number
        // has to be written in quotes.
        const char *dash = std::strchr(piece, '-');
        if (dash == nullptr)
            return CreateRange(piece, piece, KqFormatRange::kExact, type);
        size_t at = static_cast<size_t>(dash - piece);
        size_t length = std::strlen(piece);
        if (at == 0 || at == length - 1)
            KqGenerateException("Invalid range", kClassName);
        // The check above leaves at least one character on each side of the dash, so both
        // neighbours can be read. For "5<-<9" the dash is at 2 and both neighbours are "<": the
        // kind is kOpen, low keeps the 1 character "5", and high starts 2 past the dash with "9".
        bool lowExclusive = piece[at - 1] == '<';
        bool highExclusive = piece[at + 1] == '<';
        uint8_t kind = lowExclusive
                           ? (highExclusive ? KqFormatRange::kOpen : KqFormatRange::kLowOpen)
                           : (highExclusive ? KqFormatRange::kHighOpen : KqFormatRange::kClosed);
        std::string low(piece, lowExclusive ? at - 1 : at);
        std::string high(dash + 1 + (highExclusive ? 1 : 0));
        return CreateRange(low.c_str(), high.c_str(), kind, type);
    });
}

KqFormatRange *KqFormatLine::CreateRange(const char *low, const char *high, uint8_t kind, char type)
{
    return KqWithCallpath("CreateRange(char *sLow)", kClassName, [&]() -> KqFormatRange * {
        switch (type) {
        case 'A':
            return new KqFormatRange(low, high, kind);
        case 'N':
            return NumberRange<double>(low, high, kind);
        case 'I':
            return NumberRange<int32_t>(low, high, kind);
        case 'W':
            return NumberRange<uint32_t>(low, high, kind);
        case 'S':
            return NumberRange<int16_t>(low, high, kind);
        case 'U':
            return NumberRange<uint16_t>(low, high, kind);
        default:
            ThrowInvalidType();
        }
    });
}

// The blank is an ordinary exact range on one reserved value per type. For 'W' and 'U' that value
// is 0, so a plain zero matches a blank line too.
KqFormatRange *KqFormatLine::CreateBlankRange(char type)
{
    return KqWithCallpath("CreateBlankRange()", kClassName, [&]() -> KqFormatRange * {
        const uint8_t exact = KqFormatRange::kExact;
        switch (type) {
        case 'A':
            return new KqFormatRange("", "", exact);
        case 'N':
            return new KqFormatRange(-1e30, -1e30, exact);
        case 'I':
            return new KqFormatRange(INT32_MIN, INT32_MIN, exact);
        case 'W':
            return new KqFormatRange(uint32_t{0}, uint32_t{0}, exact);
        case 'S':
            // The explicit int16_t selects the 'S' constructor; a bare -32768 would be an int and
            // make an 'I' range.
            return new KqFormatRange(int16_t{-32768}, int16_t{-32768}, exact);
        case 'U':
            return new KqFormatRange(uint16_t{0}, uint16_t{0}, exact);
        default:
            ThrowInvalidType();
        }
    });
}

void KqFormatLine::SetAllRanges(char type)
{
    KqWithStdCallpath("SetAllRanges()", kClassName, [&] {
        std::string text = m_valueString.GetCString();
        if (text.empty()) {
            AddRange(CreateBlankRange(type));
            return;
        }
        // Only the first and last characters of the whole text are looked at, so commas and dashes
        // inside lose their meaning: "A,B" in quotes is one value, and quoting each piece
        // separately still gives a single value. Two quotes with nothing between them are not
        // unwrapped but parsed as a piece.
        if (text.size() > 2 && text.front() == '"' && text.back() == '"') {
            std::string value = text.substr(1, text.size() - 2);
            AddRange(CreateRange(value.c_str(), value.c_str(), KqFormatRange::kExact, type));
            return;
        }
        // For "1,3,5-9" start goes 0, 2, 4 and the pieces are "1", "3" and "5-9"; the last finds
        // no comma, so comma becomes 7 and start 8, which ends the loop. An empty piece between
        // two commas is still passed on, and for 'A' it gives the empty text.
        size_t start = 0;
        while (start < text.size()) {
            size_t comma = text.find(',', start);
            if (comma == std::string::npos)
                comma = text.size();
            std::string piece = text.substr(start, comma - start);
            AddRange(CreateRange(piece.c_str(), type));
            start = comma + 1;
        }
    });
}

bool KqFormatLine::GetIsInFormatLine(const void *value, char type, bool valueIsText,
                                     bool allowLeadingBlanks, bool caseSensitive) const
{
    return KqWithCallpath("GetIsInFormatLine()", kClassName, [&] {
        if (value == nullptr)
            return false;
        const char *text = static_cast<const char *>(value);
        // valueIsText is checked before the first character counts, because a binary number such
        // as 32 may hold the same byte as a blank. Type 'A' is left out since a blank is part of a
        // text value.
        if (!allowLeadingBlanks && valueIsText && type != 'A' && text[0] == ' ')
            return false;
        switch (type) {
        case 'A':
            for (const KqFormatRange *range : m_ranges) {
                if (range->Match(text, caseSensitive))
                    return true;
            }
            return false;
        case 'N':
            // The value is converted once, before the ranges are tried. caseSensitive plays no
            // part for numbers.
            return MatchesAny(m_ranges, NumberOf<double>(value, valueIsText, allowLeadingBlanks));
        case 'I':
            return MatchesAny(m_ranges, NumberOf<int32_t>(value, valueIsText, allowLeadingBlanks));
        case 'W':
            return MatchesAny(m_ranges, NumberOf<uint32_t>(value, valueIsText, allowLeadingBlanks));
        case 'S':
            return MatchesAny(m_ranges, NumberOf<int16_t>(value, valueIsText, allowLeadingBlanks));
        case 'U':
            return MatchesAny(m_ranges, NumberOf<uint16_t>(value, valueIsText, allowLeadingBlanks));
        default:
            ThrowInvalidType();
        }
    });
}
