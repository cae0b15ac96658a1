/*
 * Applies each added action to its file at once through PermanentCommit, which returns no inverse.
 * Nothing is therefore kept that could be undone, and Rollback raises a not-implemented error.
 */
#include "kq/index/KqDatabaseTransactionOld.h"

#include "kq/core/KqException.h"
#include "kq/file/KqRecordAction.h"

namespace {
constexpr const char *kClassName = "KqDatabaseTransactionOld";
} // namespace

KqDatabaseTransactionOld::~KqDatabaseTransactionOld() = default;

void KqDatabaseTransactionOld::AddAction(KqFile &file, KqRecordAction &action)
{
    KqWithCallpath("AddAction()", kClassName, [&] { action.PermanentCommit(file); });
}

void KqDatabaseTransactionOld::Rollback()
{
    KqWithCallpath("Rollback()", kClassName, [] {
        KqThrowNotImplementedError("Old-style transactions cannot be rolled back", kClassName);
    });
}
