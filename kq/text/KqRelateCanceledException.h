// The user stopped a relate between two files.
#pragma once

#include "kq/core/KqCanceledException.h"

class KqRelateCanceledException : public KqCanceledException
{
public:
    KqRelateCanceledException();
    KqRelateCanceledException(const KqRelateCanceledException &other) = default;
    ~KqRelateCanceledException() override;
};
