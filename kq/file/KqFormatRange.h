// One range of a format line: an exact value or an interval of one data
// type, against which stored values are tested to find their label.
#pragma once

#include <cstdint>

class KqFormatRange
{
public:
    // How the bounds hold a value v.
    enum Kind : uint8_t {
        kExact = 0,    // v == low
        kClosed = 1,   // low <= v <= high, written "low-high"
        kHighOpen = 2, // low <= v < high, written "low-<high"
        kLowOpen = 3,  // low < v <= high, written "low<-high"
        kOpen = 4,     // low < v < high, written "low<-<high"
    };

    // The longest text bound.
    static constexpr int kMaxTextLength = 32;

    // A text range ("A"); a bound that is null or longer than 32 characters
    // is refused.
    KqFormatRange(const char *low, const char *high, uint8_t kind);
    KqFormatRange(double low, double high, uint8_t kind);     // "N"
    KqFormatRange(int32_t low, int32_t high, uint8_t kind);   // "I"
    KqFormatRange(uint32_t low, uint32_t high, uint8_t kind); // "W"
    KqFormatRange(int16_t low, int16_t high, uint8_t kind);   // "S"
    KqFormatRange(uint16_t low, uint16_t high, uint8_t kind); // "U"
    KqFormatRange(const KqFormatRange &other) = default;
    KqFormatRange &operator=(const KqFormatRange &other) = default;
    virtual ~KqFormatRange();

    uint8_t GetKind() const { return m_kind; }
    char GetType() const { return m_type; }

    // Each tests a value of the range's own type. Texts compare byte by byte
    // when caseSensitive, else without regard to letter case.
    bool Match(const char *value, bool caseSensitive) const;
    bool Match(double value) const;
    bool Match(int32_t value) const;
    bool Match(uint32_t value) const;
    bool Match(int16_t value) const;
    bool Match(uint16_t value) const;

    // Copies the low bound into destination in the form of the type: the
    // text with its NUL for "A", else the number's 8, 4 or 2 bytes.
    void GetLow(void *destination, char type) const;

    // The number of bytes a value of the type letter takes, or 0 for a
    // letter that names no range type.
    static int GetValueSize(char type);

private:
    KqFormatRange();
    template <class T> void SetNumbers(T low, T high, uint8_t kind, char type);
    template <class T> bool MatchNumber(T value) const;
    bool Holds(int lowOrder, int highOrder) const;

    // Each bound: a text of at most 32 characters and its NUL, or the
    // number in the first bytes; the rest stays zero.
    static constexpr int kBoundSize = 40;
    char m_low[kBoundSize];
    char m_high[kBoundSize];
    uint8_t m_kind;
    char m_type;
};
