/*
 * Formats the variadic arguments into the message, sets level 0, class name and call trail, and
 * throws by value.
 */
#include "kq/index/KqCommitFailure.h"

#include <cstdarg>

void ThrowKqCommitFailure(const char *format, const char *className, const char *callpath, ...)
{
    KqCommitFailure failure;
    va_list args;
    va_start(args, callpath);
    failure.SetMessage(args, format);
    va_end(args);
    failure.SetLevel(0);
    failure.SetClassName(className);
    failure.SetCallpath(callpath);
    throw failure;
}
