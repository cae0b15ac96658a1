// A logged commit stopped because its progress object asked to stop.
#pragma once

#include "kq/core/KqCanceledException.h"

class KqCommissionCanceled : public virtual KqException, public KqCanceledException
{
public:
    KqCommissionCanceled();
    KqCommissionCanceled(const KqCommissionCanceled &other) = default;
    ~KqCommissionCanceled() override;
};
