// A logged transaction: its record actions are written to the file's
// transaction log and applied together at commit, all or nothing.
#pragma once

#include "kq/core/KqTimestamp.h"
#include "kq/index/KqTransaction.h"

#include <cstdint>

class KqTransactionNew : public KqTransaction
{
public:
    KqTransactionNew(KqFile &file, int32_t number, const char *text);
    // A transaction never committed is rolled back; a committed one stays.
    ~KqTransactionNew() override;

    // Logs the action for the transaction's own file.
    void AddAction(KqFile &file, KqRecordAction &action) override;
    void Commit() override;
    void Commit(KqProgressInterface &progress) override;
    void Rollback() override;

    const KqTimestamp &GetId() const { return m_id; }
    int32_t GetCount() const { return m_count; }

private:
    KqFile *m_file;
    KqTimestamp m_id;
    bool m_committed;
    // A commit that could not be undone in place left its status
    // Committing and the copy of the data beside the file, for the next
    // open to put back.
    bool m_recoveryPending = false;
    int32_t m_count;
};
