// Appends record actions to one logged transaction's action list, in the
// order they are added, each in state 'K'.
#pragma once

#include "kq/core/KqIOInterface.h"

class KqFileTransactionLog;
class KqRecordAction;

class KqFileTransactionInserter
{
public:
    KqFileTransactionInserter(KqFileTransactionLog &log, nativeint head);
    KqFileTransactionInserter(const KqFileTransactionInserter &) = delete;
    KqFileTransactionInserter &operator=(const KqFileTransactionInserter &) = delete;
    virtual ~KqFileTransactionInserter();
    virtual void Add(KqRecordAction &action);

private:
    KqFileTransactionLog &m_log;
    nativeint m_head;
};
