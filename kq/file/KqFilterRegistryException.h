// A filter that cannot be registered under its name, or a name under which
// no filter is registered.
#pragma once

#include "kq/file/KqFilterException.h"

KQ_EXCEPTION_CLASS(KqFilterRegistryException, KqFilterException);

[[noreturn]] void KqThrowFilterRegistryException(const char *format, const char *className, ...)
    KQ_PRINTF_FORMAT(1, 3);
