#include "kq/index/KqTransactionNew.h"

#include "kq/core/KqException.h"

namespace {
constexpr const char *kClassName = "KqTransactionNew";

[[noreturn]] void NotYet(const char *method)
{
    KqWithCallpath(method, kClassName, [] {
        KqThrowNotImplementedError("Logged transactions are not implemented", kClassName);
    });
    __builtin_unreachable();
}
} // namespace

KqTransactionNew::KqTransactionNew(KqFile &, int32_t, const char *) { NotYet("Constructor"); }

KqTransactionNew::~KqTransactionNew() = default;

void KqTransactionNew::AddAction(KqFile &, KqRecordAction &) { NotYet("AddAction()"); }

void KqTransactionNew::Commit() { NotYet("Commit()"); }

void KqTransactionNew::Rollback() { NotYet("Rollback()"); }
