#include "kq/index/KqTransactionNew.h"

#include "kq/core/KqException.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqProgressInterface.h"
#include "kq/file/KqFile.h"
#include "kq/index/KqFileTransactionCommitter.h"
#include "kq/index/KqFileTransactionInserter.h"
#include "kq/index/KqFileTransactionLog.h"
#include "kq/index/KqMultiTransactionListener.h"

namespace {
constexpr const char *kClassName = "KqTransactionNew";
} // namespace

KqTransactionNew::KqTransactionNew(KqFile &file, int32_t number, const char *text)
    : m_file(&file), m_committed(false), m_count(0)
{
    m_id.SetString("00010101000000000");
    KqWithCallpath("KqTransactionNew()", kClassName, [&] {
        m_id = file.GetTransactionLog()->CreateTransaction(static_cast<uint32_t>(number), text);
        KqMultiTransactionListener::GetGlobal().TLTransactionBegun(*this);
        KqMultiTransactionListener::GetGlobal().TLFileEntered(*this, file);
    });
}

KqTransactionNew::~KqTransactionNew()
{
    try {
        m_file->GetTransactionLog()->UncommittedRollback(m_id);
        KqMultiTransactionListener::GetGlobal().TLFileLeft(*this, *m_file, m_committed);
        KqMultiTransactionListener::GetGlobal().TLTransactionEnded(*this);
    } catch (...) {
    }
}

void KqTransactionNew::AddAction(KqFile &, KqRecordAction &action)
{
    KqWithCallpath("AddAction()", kClassName, [&] {
        KqFileTransactionLog &log = *m_file->GetTransactionLog();
        log.BeginInsertion(m_id)->Add(action);
        log.Stabilize(m_id);
        ++m_count;
    });
}

void KqTransactionNew::Commit() { Commit(KqGlobalNullProgress); }

void KqTransactionNew::Commit(KqProgressInterface &progress)
{
    KqWithCallpath("Commit()", kClassName, [&] {
        KqFileTransactionLog &log = *m_file->GetTransactionLog();
        try {
            progress.SetRange(0, m_count);
            log.BeginCommission(m_id)->Commit(progress);
        } catch (KqException &) {
            m_count = 0;
            // The log says what became of the transaction.
            try {
                log.EndCommission(m_id, false);
            } catch (...) {
            }
            throw;
        }
        log.EndCommission(m_id, true);
        m_committed = true;
        m_count = 0;
    });
}

void KqTransactionNew::Rollback()
{
    KqWithCallpath("Rollback()", kClassName, [&] {
        m_count = 0;
        m_file->GetTransactionLog()->Rollback(m_id);
    });
}
