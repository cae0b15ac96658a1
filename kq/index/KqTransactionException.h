// The failures of the transaction code.
#pragma once

#include "kq/core/KqException.h"

class KqTransactionException : public virtual KqException
{
public:
    KqTransactionException();
    KqTransactionException(const KqTransactionException &other) = default;
    ~KqTransactionException() override;
};
