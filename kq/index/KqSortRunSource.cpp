/*
 * Supplies the heap moves and the cancellation check that the run sources share. SiftDown()
 * restores the order after the root was replaced, SiftUp() after a record was placed at the end;
 * both swap pointers, and the parallel entries with them where given.
 */
#include "kq/index/KqSortRunSource.h"

#include "kq/core/KqException.h"
#include "kq/core/KqProgressInterface.h"
#include "kq/index/KqSortCanceledException.h"
#include "kq/index/KqSortCriterion.h"

#include <utility>

KqSortRunSource::~KqSortRunSource() = default;

void KqSortRunSource::SiftDown(std::vector<unsigned char *> &heap, int32_t last,
                               const KqSortCriterion &criterion, std::vector<size_t> *parallel)
{
    int32_t p = 0;
    for (;;) {
        // The children of p are 2p + 1 and 2p + 2. The bound is inclusive, so a last of 0 or -1
        // returns here at once.
        int32_t child = 2 * p + 1;
        if (child > last)
            return;
        if (child + 1 <= last && criterion.IsLessThan(heap[child + 1], heap[child]))
            ++child;
        if (!criterion.IsLessThan(heap[child], heap[p]))
            return;
        std::swap(heap[p], heap[child]);
        if (parallel != nullptr)
            std::swap((*parallel)[p], (*parallel)[child]);
        p = child;
    }
}

void KqSortRunSource::SiftUp(std::vector<unsigned char *> &heap, int32_t position,
                             const KqSortCriterion &criterion, std::vector<size_t> *parallel)
{
    // The positions before this one must already form a heap, so building one takes a call for
    // each position in rising order.
    while (position > 0) {
        int32_t parent = (position - 1) / 2;
        if (!criterion.IsGreaterThan(heap[parent], heap[position]))
            return;
        std::swap(heap[parent], heap[position]);
        if (parallel != nullptr)
            std::swap((*parallel)[parent], (*parallel)[position]);
        position = parent;
    }
}

void KqSortRunSource::Count(KqProgressInterface *progress, uint32_t &counter, const char *message,
                            const char *className)
{
    if (progress == nullptr)
        return;
    // Without a progress object the counter stands still. The run sources count before they write,
    // so a stop at 1000 leaves that record unwritten.
    ++counter;
    if (counter % 1000 != 0)
        return;
    progress->SetPosition(static_cast<int32_t>(counter));
    if (!progress->GetContinue()) {
        KqSortCanceledException error;
        error.SetMessageText(message);
        error.SetClassName(className);
        error.SetLevel(3);
        throw error;
    }
}
