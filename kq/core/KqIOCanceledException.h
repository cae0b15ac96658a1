// A block copy was asked to stop by its progress object.
#pragma once

#include "kq/core/KqCanceledException.h"

class KqIOCanceledException : public KqCanceledException
{
public:
    KqIOCanceledException();
    KqIOCanceledException(const KqIOCanceledException &other) = default;
    ~KqIOCanceledException() override;
};
