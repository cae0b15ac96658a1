// The base of the cancellation exceptions: the user asked a long operation to
// stop. Cancellations are level 3.
#pragma once

#include "kq/core/KqException.h"

class KqCanceledException : public virtual KqException
{
public:
    KqCanceledException();
    KqCanceledException(const KqCanceledException &other) = default;
    ~KqCanceledException() override;
};
