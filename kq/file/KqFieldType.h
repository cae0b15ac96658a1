// One of the built-in field types, as the file formats list the types they
// support: the type letter, its name, whether it is numeric, and the value
// range (numeric types) or the length range in bytes (the others).
#pragma once

#include "kq/core/KqString.h"

#include <cstdint>

class KqFieldType
{
public:
    KqFieldType(char letter, bool numeric, double lowerBound, double upperBound, bool last,
                const char *name);
    KqFieldType(const KqFieldType &other) = default;
    KqFieldType &operator=(const KqFieldType &other) = default;
    ~KqFieldType();

    char GetLetter() const { return m_letter; }
    bool GetIsNumeric() const { return m_numeric != 0; }
    const char *GetName() const { return m_name; }
    double GetLowerBound() const { return m_lowerBound; }
    double GetUpperBound() const { return m_upperBound; }
    bool GetLast() const { return m_last != 0; }

    // The twelve built-in types in their fixed order; null past the end.
    static const KqFieldType *GetBuiltIn(int index);
    static constexpr int kNumBuiltIn = 12;
    // The built-in type of a letter, null for another letter.
    static const KqFieldType *Find(char letter);

private:
    uint8_t m_numeric;
    char m_letter;
    KqString m_name;
    double m_lowerBound;
    double m_upperBound;
    uint8_t m_last;
};
