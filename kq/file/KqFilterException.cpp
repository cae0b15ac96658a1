/*
 * Formats the variable arguments into a KqFilterException, closes the argument list, sets the
 * class name and throws.
 */
#include "kq/file/KqFilterException.h"

#include <cstdarg>

void KqThrowFilterException(const char *format, const char *className, ...)
{
    KqFilterException exception;
    va_list args;
    va_start(args, className);
    exception.SetMessage(args, format);
    va_end(args);
    exception.SetClassName(className);
    throw exception;
}
