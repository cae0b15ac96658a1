// A file operation stopped because its progress object asked to stop.
#pragma once

#include "kq/core/KqCanceledException.h"

KQ_EXCEPTION_CLASS(KqFileCanceledException, KqCanceledException);

// Raises one at level 3 with the formatted message and the class name.
[[noreturn]] void ThrowKqFileCanceledException(const char *format, const char *className, ...)
    KQ_PRINTF_FORMAT(1, 3);
