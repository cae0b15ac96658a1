/*
 * Keeps the wanted type's letter and the unconverted text for a handler to read.
 */
#include "kq/core/KqMalformedDataException.h"

KqMalformedDataException::KqMalformedDataException(char typeLetter, const char *text)
    : KqException(), m_typeLetter(typeLetter), m_text(text)
{
}

KqMalformedDataException::~KqMalformedDataException() = default;
