// An operation that a file type or class does not provide.
#pragma once

#include "kq/core/KqException.h"

class KqNotImplementedError : public virtual KqException
{
public:
    KqNotImplementedError();
    KqNotImplementedError(const KqNotImplementedError &other) = default;
    ~KqNotImplementedError() override;
};
