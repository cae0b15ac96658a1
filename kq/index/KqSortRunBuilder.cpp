#include "kq/index/KqSortRunBuilder.h"

#include "kq/core/KqException.h"
#include "kq/index/KqSortCriterion.h"
#include "kq/index/KqSortInput.h"
#include "kq/index/KqSortOutput.h"

#include <utility>

namespace {
constexpr const char *kClassName = "KqSortRunBuilder";
constexpr int32_t kSmallestHeap = 4;
} // namespace

KqSortRunBuilder::KqSortRunBuilder(uint32_t heapSize, uint32_t recordLength)
    : m_recordLength(0), m_heapSize(static_cast<int32_t>(heapSize))
{
    KqWithStdCallpath("Constructor", kClassName, [&] {
        if (m_heapSize < kSmallestHeap)
            KqThrowException(
                "Asked for a heap size of %d, but must have at least %d elements in the heap",
                kClassName, m_heapSize, kSmallestHeap);
        Allocate(recordLength);
    });
}

void KqSortRunBuilder::Allocate(uint32_t recordLength)
{
    m_recordLength = recordLength;
    m_buffer.assign(static_cast<size_t>(m_heapSize + 1) * recordLength, 0);
    m_heap.resize(static_cast<size_t>(m_heapSize));
    for (int32_t i = 0; i < m_heapSize; ++i)
        m_heap[static_cast<size_t>(i)] = m_buffer.data() + static_cast<size_t>(i) * recordLength;
    m_spare = m_buffer.data() + static_cast<size_t>(m_heapSize) * recordLength;
    m_held = 0;
}

void KqSortRunBuilder::SetDataSource(KqSortInput &input, const KqSortCriterion &criterion)
{
    KqWithStdCallpath("SetDataSource()", kClassName, [&] {
        m_input = &input;
        m_criterion = &criterion;
        if (input.GetRecordLength() != m_recordLength)
            Allocate(input.GetRecordLength());
        m_held = 0;
        while (m_held < m_heapSize && !input.GetIsAtEnd()) {
            input.GetNextRecord(m_heap[static_cast<size_t>(m_held)]);
            SiftUp(m_heap, m_held, criterion, nullptr);
            ++m_held;
        }
    });
}

void KqSortRunBuilder::OutputSingleRun(KqSortOutput &output, KqProgressInterface *progress,
                                       uint32_t &counter)
{
    KqWithCallpath("OutputSingleRun()", kClassName, [&] {
        if (m_held == 0)
            KqThrowException("Cannot output a run with no data", kClassName);
        const char *halted = "Build phase of sort halted by user";
        // The first i heap positions hold the current run; the next n those
        // read for the next run.
        int32_t i = m_held;
        while (i > 0 && !m_input->GetIsAtEnd()) {
            Count(progress, counter, halted, kClassName);
            std::swap(m_spare, m_heap[0]);
            output.PutNextRecord(m_recordLength, m_spare);
            m_input->GetNextRecord(m_heap[0]);
            if (m_criterion->IsGreaterThan(m_spare, m_heap[0])) {
                --i;
                std::swap(m_heap[0], m_heap[static_cast<size_t>(i)]);
            }
            SiftDown(m_heap, i - 1, *m_criterion, nullptr);
        }
        int32_t next = m_held - i;
        m_held = next;
        while (i >= 1) {
            Count(progress, counter, halted, kClassName);
            output.PutNextRecord(m_recordLength, m_heap[0]);
            std::swap(m_heap[0], m_heap[static_cast<size_t>(i - 1)]);
            std::swap(m_heap[static_cast<size_t>(i - 1)],
                      m_heap[static_cast<size_t>(i + next - 1)]);
            SiftDown(m_heap, i - 2, *m_criterion, nullptr);
            --i;
        }
        for (int32_t q = 1; q < next; ++q)
            SiftUp(m_heap, q, *m_criterion, nullptr);
    });
}
