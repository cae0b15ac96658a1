// A text that a filter cannot read back into a value.
#pragma once

#include "kq/file/KqFilterException.h"

KQ_EXCEPTION_CLASS(KqFilterUninterpretableStringException, KqFilterException);

[[noreturn]] void KqThrowFilterUninterpretableStringException(const char *format,
                                                              const char *className, ...)
    KQ_PRINTF_FORMAT(1, 3);
