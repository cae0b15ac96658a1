/*
 * Raises a KqFilterUninterpretableStringException whose message is built from the format and
 * arguments and which carries the given class name.
 */
#include "kq/file/KqFilterUninterpretableStringException.h"

#include <cstdarg>

void KqThrowFilterUninterpretableStringException(const char *format, const char *className, ...)
{
    KqFilterUninterpretableStringException exception;
    va_list args;
    va_start(args, className);
    exception.SetMessage(args, format);
    va_end(args);
    exception.SetClassName(className);
    throw exception;
}
