// The user stopped a search during its record pass.
#pragma once

#include "kq/core/KqCanceledException.h"

class KqSearchCanceledException : public KqCanceledException
{
public:
    KqSearchCanceledException();
    KqSearchCanceledException(const KqSearchCanceledException &other) = default;
    ~KqSearchCanceledException() override;
};
