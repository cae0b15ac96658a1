/*
 * Wraps each record action with the log's data file and has the log store it.
 */
#include "kq/index/KqFileTransactionInserter.h"

#include "kq/core/KqException.h"
#include "kq/index/KqFileTransactionLog.h"
#include "kq/index/KqRecordActionListWrapper.h"

KqFileTransactionInserter::KqFileTransactionInserter(KqFileTransactionLog &log, nativeint head)
    : m_log(log), m_head(head)
{
}

KqFileTransactionInserter::~KqFileTransactionInserter() = default;

void KqFileTransactionInserter::Add(KqRecordAction &action)
{
    KqWithCallpath("Add()", "KqFileTransactionInserter", [&] {
        KqRecordActionListWrapper wrapper(m_log.GetFile(), action);
        // Locks the log for this one append and walks the list to its end, so a third action first
        // passes two nodes.
        m_log.AppendAction(m_head, wrapper);
    });
}
