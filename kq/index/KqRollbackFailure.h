// A change whose taking-back failed, or whose inverse cannot be produced.
#pragma once

#include "kq/index/KqTransactionException.h"

class KqRollbackFailure : public KqTransactionException
{
public:
    KqRollbackFailure();
    KqRollbackFailure(const KqRollbackFailure &other) = default;
    ~KqRollbackFailure() override;
};

// Raises a level-0 KqRollbackFailure whose message is the format applied to the
// arguments, with the given class name and call trail (none when null).
[[noreturn]] void ThrowKqRollbackFailure(const char *format, const char *className,
                                         const char *callpath, ...) KQ_PRINTF_FORMAT(1, 4);
