// Where a sort's sorted runs come from: the build phase's replacement-
// selection heap over the input, or a merge phase's heap over run files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KqProgressInterface;
class KqSortCriterion;
class KqSortOutput;

class KqSortRunSource
{
public:
    KqSortRunSource() = default;
    KqSortRunSource(const KqSortRunSource &) = delete;
    KqSortRunSource &operator=(const KqSortRunSource &) = delete;
    virtual ~KqSortRunSource();
    virtual bool GetHasRecords() = 0;
    // Writes one sorted run; counts each record written in counter and,
    // at every thousandth with a progress object, lets the user stop.
    virtual void OutputSingleRun(KqSortOutput &output, KqProgressInterface *progress,
                                 uint32_t &counter) = 0;

protected:
    // The min-heap of record pointers under a criterion: the root is a
    // smallest record; ties never move an element.
    static void SiftDown(std::vector<unsigned char *> &heap, int32_t last,
                         const KqSortCriterion &criterion, std::vector<size_t> *parallel);
    static void SiftUp(std::vector<unsigned char *> &heap, int32_t position,
                       const KqSortCriterion &criterion, std::vector<size_t> *parallel);
    // Counts a record written and polls the progress every 1000 records.
    static void Count(KqProgressInterface *progress, uint32_t &counter, const char *message,
                      const char *className);
};
