#include "kq/index/KqTransactionOld.h"

#include "kq/core/KqException.h"

namespace {
constexpr const char *kClassName = "KqTransactionOld";

[[noreturn]] void ThrowNotImplemented(const char *method)
{
    KqWithCallpath(method, kClassName, [] {
        KqThrowNotImplementedError("Transactions are not implemented", kClassName);
    });
    __builtin_unreachable();
}
} // namespace

KqTransactionOld::KqTransactionOld(KqFile &) { ThrowNotImplemented("Constructor"); }

KqTransactionOld::KqTransactionOld() = default;

KqTransactionOld::~KqTransactionOld() = default;

void KqTransactionOld::AddAction(KqFile &, KqRecordAction &) { ThrowNotImplemented("AddAction()"); }
