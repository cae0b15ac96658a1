// The failures of display filters: a filter registered or built with a type
// that does not fit its class, and the base of the registry's and the
// timestamp filters' failures.
#pragma once

#include "kq/core/KqException.h"

KQ_EXCEPTION_CLASS(KqFilterException, KqException);

[[noreturn]] void KqThrowFilterException(const char *format, const char *className, ...)
    KQ_PRINTF_FORMAT(1, 3);
