/*
 * Fills in an exception and throws it, ending the argument list first since the throw leaves the
 * function.
 */
#include "kq/file/KqFileCanceledException.h"

#include <cstdarg>

void ThrowKqFileCanceledException(const char *format, const char *className, ...)
{
    KqFileCanceledException error;
    va_list args;
    va_start(args, className);
    error.SetMessage(args, format);
    va_end(args);
    error.SetClassName(className);
    error.SetLevel(3);
    throw error;
}
