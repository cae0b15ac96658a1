/*
 * Builds the exception with the message as a "%s" argument, keeping its percent signs literal.
 */
#include "kq/core/KqIOStreamingException.h"

KqIOStreamingException::KqIOStreamingException(const char *message, const char *className)
    : KqException("%s", className, 3, message)
{
}

KqIOStreamingException::~KqIOStreamingException() = default;
