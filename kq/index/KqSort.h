// The external merge sort: sorted runs are built from the input with a
// replacement-selection heap and dealt over the first half of the temporary
// run files; pass by pass the runs are merged into the other half, until at
// most half as many runs as files are left, which the final merge writes to
// the output.
#pragma once

#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <cstdint>

class KqProgressInterface;
class KqSortCriterion;
class KqSortInput;
class KqSortIOWrapper;
class KqSortOutput;

class KqSort
{
public:
    // The names of the temporary run files begin with this; each is write
    // locked while its sort runs, so that files of a sort that died can be
    // told from those of one at work.
    static constexpr const char *kRunPrefix = "QVsrt";
    // Each temporary file gets at least this much buffer.
    static constexpr uint32_t kCachePerFile = 8192;

    // The number of temporary files is rounded down to an even number; at
    // least 4 records are kept in memory.
    KqSort(KqSortCriterion &criterion, const char *temporaryDirectory, uint32_t numTempFiles,
           uint32_t recordsInMemory, uint32_t cacheBytes);
    KqSort(const KqSort &) = delete;
    KqSort &operator=(const KqSort &) = delete;
    virtual ~KqSort();

    virtual void Sort(KqSortInput &input, KqSortOutput &output, KqProgressInterface &progress);

private:
    uint32_t CreateInitialRuns(KqSortInput &input, KqProgressInterface &progress);
    void MergeRuns(KqSortOutput &output, uint32_t initialRuns, KqProgressInterface &progress);
    void CloseTemporaryFiles();

    KqSortCriterion &m_criterion;
    KqString m_temporaryDirectory;
    uint32_t m_recordsInMemory;
    uint32_t m_cacheBytes;
    KqVector<KqSortIOWrapper *> m_files;
    uint32_t m_recordLength;
};
