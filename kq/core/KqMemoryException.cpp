/*
 * Builds a default KqException, then sets the caller's message on it.
 */
#include "kq/core/KqMemoryException.h"

KqMemoryException::KqMemoryException(const char *message) : KqException()
{
    SetMessageText(message);
}

KqMemoryException::~KqMemoryException() = default;
