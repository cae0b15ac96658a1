// The build phase of a sort: a heap of records from the input, written out
// as long sorted runs by replacement selection.
#pragma once

#include "kq/index/KqSortRunSource.h"

class KqSortInput;

class KqSortRunBuilder : public KqSortRunSource
{
public:
    KqSortRunBuilder(uint32_t heapSize, uint32_t recordLength);
    void SetDataSource(KqSortInput &input, const KqSortCriterion &criterion);
    bool GetHasRecords() override { return m_held > 0; }
    void OutputSingleRun(KqSortOutput &output, KqProgressInterface *progress,
                         uint32_t &counter) override;

private:
    void Allocate(uint32_t recordLength);

    KqSortInput *m_input = nullptr;
    const KqSortCriterion *m_criterion = nullptr;
    std::vector<unsigned char> m_buffer;
    uint32_t m_recordLength;
    std::vector<unsigned char *> m_heap;
    unsigned char *m_spare = nullptr;
    int32_t m_held = 0;
    int32_t m_heapSize;
};
