#include "kq/index/KqDatabaseTransactionOld.h"

#include "kq/core/KqException.h"

KqDatabaseTransactionOld::KqDatabaseTransactionOld()
{
    KqWithCallpath("Constructor", "KqDatabaseTransactionOld", [] {
        KqThrowNotImplementedError("Transactions are not implemented", "KqDatabaseTransactionOld");
    });
}

KqDatabaseTransactionOld::~KqDatabaseTransactionOld() = default;
