// An old-style transaction over several data files. A file that ends its own
// transactions leaves one of these alone: it belongs to whoever began it.
#pragma once

#include "kq/index/KqTransactionOld.h"

class KqDatabaseTransactionOld : public KqTransactionOld
{
public:
    KqDatabaseTransactionOld();
    ~KqDatabaseTransactionOld() override;
};
