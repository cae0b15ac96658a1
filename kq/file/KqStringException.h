// A picture-string failure, with a code that tells which: a picture that
// fails its syntax check (codes 1 to 6), or a text that does not fit the
// picture (7 when filtering, 8 when reading a shown text back).
#pragma once

#include "kq/core/KqException.h"

#include <cstdint>

class KqStringException : public virtual KqException
{
public:
    enum Code : uint8_t {
        kEmptyPicture = 1,
        kUnsupportedOption = 2,
        kInvalidGroup = 3,
        kInvalidLiteral = 4,
        kInvalidOptional = 5,
        kInvalidRepeat = 6,
        kFilterError = 7,
        kUnfilterError = 8,
    };

    KqStringException(uint8_t code, const char *message, const char *className);
    KqStringException(const KqStringException &other) = default;
    ~KqStringException() override;

    uint8_t GetCode() const { return m_code; }

private:
    uint8_t m_code;
};
