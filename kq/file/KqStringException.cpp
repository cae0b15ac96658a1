/*
 * Keeps the failure code and hands message and class name to the base.
 */
#include "kq/file/KqStringException.h"

KqStringException::KqStringException(uint8_t code, const char *message, const char *className)
    : m_code(code)
{
    SetMessageText(message);
    SetClassName(className);
}

KqStringException::~KqStringException() = default;
