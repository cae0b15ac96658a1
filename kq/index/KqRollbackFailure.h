// A change whose taking-back failed, or whose inverse cannot be produced.
#pragma once

#include "kq/index/KqTransactionException.h"

KQ_EXCEPTION_CLASS(KqRollbackFailure, KqTransactionException);

// Raises a level-0 KqRollbackFailure whose message is the format applied to the
// arguments, with the given class name and call trail (none when null).
[[noreturn]] void ThrowKqRollbackFailure(const char *format, const char *className,
                                         const char *callpath, ...) KQ_PRINTF_FORMAT(1, 4);
