// A merge phase of a sort: a heap over the first record of every input run
// file, written out as merged runs.
#pragma once

#include "kq/index/KqSortRunSource.h"

class KqSortInput;

class KqSortRunConsolidator : public KqSortRunSource
{
public:
    KqSortRunConsolidator(uint32_t maximumInputs, uint32_t recordLength);
    void AddInput(KqSortInput &input);
    void RemoveAllInputs() { m_inputs.clear(); }
    void SetCriterion(const KqSortCriterion &criterion) { m_criterion = &criterion; }
    // Takes the first record of every input; inputs at their end drop out.
    void LoadHeap();
    bool GetHasRecords() override { return m_live > 0; }
    void OutputSingleRun(KqSortOutput &output, KqProgressInterface *progress,
                         uint32_t &counter) override;

private:
    void Exchange(int32_t a, int32_t b);
    void LoadNextRecordForRoot(int32_t &last);

    const KqSortCriterion *m_criterion = nullptr;
    std::vector<KqSortInput *> m_inputs;
    std::vector<size_t> m_source; // parallel to the heap: index into m_inputs
    std::vector<unsigned char> m_buffer;
    unsigned char *m_spare = nullptr;
    std::vector<unsigned char *> m_heap;
    uint32_t m_recordLength;
    uint32_t m_maximumInputs;
    int32_t m_live = 0;
};
