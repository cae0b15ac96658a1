// An index build stopped because its progress object asked to stop.
#pragma once

#include "kq/core/KqCanceledException.h"

class KqIndexBuildCanceled : public KqCanceledException
{
public:
    KqIndexBuildCanceled();
    KqIndexBuildCanceled(const KqIndexBuildCanceled &other) = default;
    ~KqIndexBuildCanceled() override;
};
