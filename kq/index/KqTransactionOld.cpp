/*
 * Applies each record action to one file as it is added, and reports to the global listener: begun
 * and entered on construction, left and ended on destruction. The file is held by plain pointer
 * and must outlive the transaction.
 */
#include "kq/index/KqTransactionOld.h"

#include "kq/core/KqException.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqRecordAction.h"
#include "kq/index/KqMultiTransactionListener.h"

namespace {
constexpr const char *kClassName = "KqTransactionOld";
} // namespace

KqTransactionOld::KqTransactionOld(KqFile &file) : m_file(&file)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        KqMultiTransactionListener::GetGlobal().TLTransactionBegun(*this);
        KqMultiTransactionListener::GetGlobal().TLFileEntered(*this, file);
    });
}

KqTransactionOld::~KqTransactionOld()
{
    // No exception may leave the destructor; one from the first call skips the second.
    try {
        KqMultiTransactionListener::GetGlobal().TLFileLeft(*this, *m_file, true);
        KqMultiTransactionListener::GetGlobal().TLTransactionEnded(*this);
    } catch (...) {
    }
}

void KqTransactionOld::AddAction(KqFile &file, KqRecordAction &action)
{
    KqWithCallpath("AddAction()", kClassName, [&] {
        // Compared by address, so another object on the same table is refused too.
        if (&file != m_file)
            KqThrowException("This transaction was created for \"%s\", but was used on \"%s\"",
                             kClassName, m_file->GetTableName(), file.GetTableName());
        action.PermanentCommit(file);
    });
}

void KqTransactionOld::Rollback()
{
    KqWithCallpath("Rollback()", kClassName, [] {
        KqThrowNotImplementedError("Old-style transactions cannot be rolled back", kClassName);
    });
}
