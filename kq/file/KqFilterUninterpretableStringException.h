// A text that a filter cannot read back into a value.
#pragma once

#include "kq/file/KqFilterException.h"

class KqFilterUninterpretableStringException : public KqFilterException
{
public:
    KqFilterUninterpretableStringException() = default;
    KqFilterUninterpretableStringException(const KqFilterUninterpretableStringException &other) =
        default;
    ~KqFilterUninterpretableStringException() override;
};

[[noreturn]] void KqThrowFilterUninterpretableStringException(const char *format,
                                                              const char *className, ...)
    KQ_PRINTF_FORMAT(1, 3);
