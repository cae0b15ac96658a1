// One temporary run file of a sort: records of one length back to back, no
// header; the runs in it follow one another, a descent marking where one
// ends.
#pragma once

#include "kq/core/KqIO.h"
#include "kq/index/KqSortInput.h"
#include "kq/index/KqSortOutput.h"

class KqSortIOWrapper : public KqSortInput, public KqSortOutput
{
public:
    KqSortIOWrapper(const char *fileName, uint32_t recordLength, int32_t bufferBytes, bool create,
                    bool truncate);
    ~KqSortIOWrapper() override;

    bool GetIsAtEnd() override { return m_read >= m_count; }
    void GetNextRecord(void *buffer) override;
    int32_t GetNumRecords() override;
    uint32_t GetRecordLength() override { return m_recordLength; }
    void Rewind() override;
    void PutNextRecord(uint32_t length, const void *buffer) override;
    // Empties the file.
    void Truncate();
    const char *GetFileName() { return m_io.GetFileName(); }

private:
    KqIO m_io;
    uint32_t m_recordLength;
    int32_t m_count;
    int32_t m_read;
};
