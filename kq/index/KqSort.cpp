#include "kq/index/KqSort.h"

#include "kq/core/KqException.h"

namespace {
constexpr const char *kClassName = "KqSort";
} // namespace

KqSort::KqSort(KqSortCriterion &criterion, const char *temporaryDirectory, uint32_t numTempFiles,
               uint32_t recordsInMemory, uint32_t cacheBytes)
    : m_criterion(criterion), m_temporaryDirectory(temporaryDirectory),
      m_numTempFiles(numTempFiles & ~1u), m_recordsInMemory(recordsInMemory),
      m_cacheBytes(cacheBytes)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        if (m_recordsInMemory <= 4)
            KqThrowException("KqSort needs to keep more then %u nodes in memory", kClassName, 4u);
    });
}

KqSort::~KqSort() = default;

void KqSort::Sort(KqSortInput &, KqSortOutput &, KqProgressInterface &)
{
    KqWithCallpath("Sort()", kClassName, [] {
        KqThrowNotImplementedError("The external sort is not implemented", kClassName);
    });
}
