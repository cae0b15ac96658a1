// A text that does not convert to the wanted type. The type is named by its
// field type letter: N double, W unsigned long, I long, U unsigned short,
// S short, L boolean.
#pragma once

#include "kq/core/KqException.h"
#include "kq/core/KqString.h"

class KqMalformedDataException : public virtual KqException
{
public:
    KqMalformedDataException(char typeLetter, const char *text);
    KqMalformedDataException(const KqMalformedDataException &other) = default;
    ~KqMalformedDataException() override;

    char GetTypeLetter() const { return m_typeLetter; }
    const KqString &GetText() const { return m_text; }

private:
    char m_typeLetter;
    KqString m_text;
};
