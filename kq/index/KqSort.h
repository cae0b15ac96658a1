// The external merge sort: runs of records kept in memory are written to
// temporary files and merged from there into the output.
#pragma once

#include "kq/core/KqString.h"

#include <cstdint>

class KqProgressInterface;
class KqSortCriterion;
class KqSortInput;
class KqSortOutput;

class KqSort
{
public:
    // The number of temporary files is rounded down to an even number; more
    // than 4 records must be kept in memory.
    KqSort(KqSortCriterion &criterion, const char *temporaryDirectory, uint32_t numTempFiles,
           uint32_t recordsInMemory, uint32_t cacheBytes);
    KqSort(const KqSort &) = delete;
    KqSort &operator=(const KqSort &) = delete;
    virtual ~KqSort();

    void Sort(KqSortInput &input, KqSortOutput &output, KqProgressInterface &progress);

private:
    // The merge reads these; until it is written only the checks of the
    // constructor do.
    [[maybe_unused]] KqSortCriterion &m_criterion;
    KqString m_temporaryDirectory;
    [[maybe_unused]] uint32_t m_numTempFiles;
    uint32_t m_recordsInMemory;
    [[maybe_unused]] uint32_t m_cacheBytes;
};
