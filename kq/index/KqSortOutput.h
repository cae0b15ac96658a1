// Where a sort writes the records in order.
#pragma once

#include <cstdint>

class KqSortOutput
{
public:
    KqSortOutput() = default;
    KqSortOutput(const KqSortOutput &) = default;
    KqSortOutput &operator=(const KqSortOutput &) = default;
    virtual ~KqSortOutput();
    virtual void PutNextRecord(uint32_t length, const void *buffer) = 0;
    virtual void Rewind() = 0;
};
