// A sort stopped because its progress object asked to stop.
#pragma once

#include "kq/core/KqCanceledException.h"

class KqSortCanceledException : public KqCanceledException
{
public:
    KqSortCanceledException();
    KqSortCanceledException(const KqSortCanceledException &other) = default;
    ~KqSortCanceledException() override;
};
