// The records a sort reads, all of one length.
#pragma once

#include <cstdint>

class KqSortInput
{
public:
    KqSortInput() = default;
    KqSortInput(const KqSortInput &) = default;
    KqSortInput &operator=(const KqSortInput &) = default;
    virtual ~KqSortInput();
    virtual bool GetIsAtEnd() = 0;
    virtual void GetNextRecord(void *buffer) = 0;
    // 0 when the input does not know.
    virtual int32_t GetNumRecords() { return 0; }
    virtual uint32_t GetRecordLength() = 0;
    virtual void Rewind() = 0;
};
