// A change that failed to apply.
#pragma once

#include "kq/index/KqTransactionException.h"

KQ_EXCEPTION_CLASS(KqCommitFailure, KqTransactionException);

// Raises a level-0 KqCommitFailure whose message is the format applied to the
// arguments, with the given class name and call trail (none when null).
[[noreturn]] void ThrowKqCommitFailure(const char *format, const char *className,
                                       const char *callpath, ...) KQ_PRINTF_FORMAT(1, 4);
