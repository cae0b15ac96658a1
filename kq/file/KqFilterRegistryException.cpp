/*
 * Turns a printf-style format and its arguments into a KqFilterRegistryException and throws it
 * with the class name set.
 */
#include "kq/file/KqFilterRegistryException.h"

#include <cstdarg>

void KqThrowFilterRegistryException(const char *format, const char *className, ...)
{
    KqFilterRegistryException exception;
    va_list args;
    va_start(args, className);
    exception.SetMessage(args, format);
    va_end(args);
    exception.SetClassName(className);
    throw exception;
}
