/*
 * Stores the two bounds of a range as text or raw number bytes in fixed buffers and tests values
 * against them. Each Match reduces the value to its order against the low and the high bound, and
 * Holds alone applies the kind to those two results. Match does not consult m_type, so the caller
 * must use the overload for the type the range was built with.
 */
#include "kq/file/KqFormatRange.h"

#include "kq/core/KqException.h"

#include <cctype>
#include <cstring>

namespace {

const char *const kClassName = "KqFormatRange";

// Windows' case-blind comparison folds to lower case, which orders the
// characters between 'Z' and 'a' before the letters.
int CompareIgnoringCase(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        // The cast keeps characters above 127 from reaching tolower as negative numbers, for which
        // it is undefined. If one text ends first, its 0 differs from the other character and ends
        // the loop.
        int left = std::tolower(static_cast<unsigned char>(*a));
        int right = std::tolower(static_cast<unsigned char>(*b));
        if (left != right || left == 0)
            return left - right;
    }
}

// strcmp promises only the sign of its result, so it is brought to the -1, 0 or 1 that Holds is
// described with.
int Sign(int value) { return (value > 0) - (value < 0); }

// Compares instead of subtracting: for uint32_t, 1 - 2 would wrap to a large positive number, and
// int32_t could overflow.
template <class T> int Order(T a, T b) { return (a > b) - (a < b); }

} // namespace

// The public constructors delegate here first, so the bytes behind a shorter bound are already
// zero when they fill it in.
KqFormatRange::KqFormatRange() : m_kind(kExact), m_type('A')
{
    std::memset(m_low, 0, sizeof m_low);
    std::memset(m_high, 0, sizeof m_high);
}

KqFormatRange::KqFormatRange(const char *low, const char *high, uint8_t kind) : KqFormatRange()
{
    KqWithCallpath("Constructor(char *sLow)", kClassName, [&] {
        // Null is ruled out before strlen runs. The limit of 32 characters plus the NUL makes 33
        // bytes, which fits the 40 of a bound.
        if (low == nullptr || high == nullptr || std::strlen(low) > kMaxTextLength ||
            std::strlen(high) > kMaxTextLength)
            KqGenerateException("Invalid format range", kClassName);
        std::strcpy(m_low, low);
        std::strcpy(m_high, high);
        m_kind = kind;
        m_type = 'A';
    });
}

// The letter must fit T, because MatchNumber later reads back exactly sizeof(T) bytes. The bounds
// are char arrays, so numbers go in and out by memcpy.
template <class T> void KqFormatRange::SetNumbers(T low, T high, uint8_t kind, char type)
{
    static_assert(sizeof(T) <= kBoundSize);
    std::memcpy(m_low, &low, sizeof low);
    std::memcpy(m_high, &high, sizeof high);
    m_kind = kind;
    m_type = type;
}

KqFormatRange::KqFormatRange(double low, double high, uint8_t kind) : KqFormatRange()
{
    SetNumbers(low, high, kind, 'N');
}

KqFormatRange::KqFormatRange(int32_t low, int32_t high, uint8_t kind) : KqFormatRange()
{
    SetNumbers(low, high, kind, 'I');
}

KqFormatRange::KqFormatRange(uint32_t low, uint32_t high, uint8_t kind) : KqFormatRange()
{
    SetNumbers(low, high, kind, 'W');
}

KqFormatRange::KqFormatRange(int16_t low, int16_t high, uint8_t kind) : KqFormatRange()
{
    SetNumbers(low, high, kind, 'S');
}

KqFormatRange::KqFormatRange(uint16_t low, uint16_t high, uint8_t kind) : KqFormatRange()
{
    SetNumbers(low, high, kind, 'U');
}

KqFormatRange::~KqFormatRange() = default;

// Whether a value that compares with the bounds as given (-1 below, 0 equal,
// 1 above) lies in the range.
bool KqFormatRange::Holds(int lowOrder, int highOrder) const
{
    // An exact range looks at the low bound only. With bounds 3 and 9, the value 9 has orders 1
    // and 0: kClosed holds it, kHighOpen does not. Reversed bounds hold nothing, and neither does
    // an unknown kind.
    switch (m_kind) {
    case kExact:
        return lowOrder == 0;
    case kClosed:
        return lowOrder >= 0 && highOrder <= 0;
    case kHighOpen:
        return lowOrder >= 0 && highOrder < 0;
    case kLowOpen:
        return lowOrder > 0 && highOrder <= 0;
    case kOpen:
        return lowOrder > 0 && highOrder < 0;
    default:
        return false;
    }
}

template <class T> bool KqFormatRange::MatchNumber(T value) const
{
    T low, high;
    std::memcpy(&low, m_low, sizeof low);
    std::memcpy(&high, m_high, sizeof high);
    return Holds(Order(value, low), Order(value, high));
}

// Intervals follow text order, not length or number: "Mary" sorts after "M" and so falls outside
// "A-M", while "10" lies inside "1-2". The value must not be null.
bool KqFormatRange::Match(const char *value, bool caseSensitive) const
{
    if (caseSensitive)
        return Holds(Sign(std::strcmp(value, m_low)), Sign(std::strcmp(value, m_high)));
    return Holds(Sign(CompareIgnoringCase(value, m_low)), Sign(CompareIgnoringCase(value, m_high)));
}

bool KqFormatRange::Match(double value) const { return MatchNumber(value); }
bool KqFormatRange::Match(int32_t value) const { return MatchNumber(value); }
bool KqFormatRange::Match(uint32_t value) const { return MatchNumber(value); }
bool KqFormatRange::Match(int16_t value) const { return MatchNumber(value); }
bool KqFormatRange::Match(uint16_t value) const { return MatchNumber(value); }

// 'A' gives 0 as well, so GetLow has to deal with text before it asks for a size.
int KqFormatRange::GetValueSize(char type)
{
    switch (type) {
    case 'N':
        return 8;
    case 'I':
    case 'W':
        return 4;
    case 'S':
    case 'U':
        return 2;
    default:
        return 0;
    }
}

// The caller's type decides how much is written, whatever the range holds, so destination needs up
// to 33 bytes for 'A'.
void KqFormatRange::GetLow(void *destination, char type) const
{
    KqWithCallpath("GetLow()", kClassName, [&] {
        if (type == 'A') {
            std::strcpy(static_cast<char *>(destination), m_low);
            return;
        }
        int size = GetValueSize(type);
        if (size == 0)
            KqGenerateException("Invalid character type", kClassName);
        std::memcpy(destination, m_low, static_cast<size_t>(size));
    });
}
