// The build phase of a sort: a heap of records from the input, written out
// as long sorted runs by replacement selection. Once the input is exhausted
// the records held make the last run, sorted at once rather than drawn from
// the heap one by one.
#pragma once

#include "kq/index/KqSortRunSource.h"

#include <memory>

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
    // Puts the records held in the criterion's order, equal keys as held.
    void SortHeld();

    KqSortInput *m_input = nullptr;
    const KqSortCriterion *m_criterion = nullptr;
    // Room for the heap and a spare record; never read before written.
    std::unique_ptr<unsigned char[]> m_buffer;
    uint32_t m_recordLength;
    std::vector<unsigned char *> m_heap;
    unsigned char *m_spare = nullptr;
    int32_t m_held = 0;
    int32_t m_heapSize;
};
