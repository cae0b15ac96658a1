#include "kq/index/KqTransactionNew.h"

#include "kq/core/KqException.h"

KqTransactionNew::KqTransactionNew(KqFile &, char, const char *)
{
    KqWithCallpath("Constructor", "KqTransactionNew", [] {
        KqThrowNotImplementedError("Logged transactions are not implemented", "KqTransactionNew");
    });
}

KqTransactionNew::~KqTransactionNew() = default;
