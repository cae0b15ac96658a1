/*
 * Turns an input into sorted runs while holding a fixed number of records in memory.
 * SetDataSource() fills the heap and must come first; OutputSingleRun() then writes one run per
 * call for as long as GetHasRecords() is true. While input remains, each record written makes room
 * for one more, which joins the current run or waits for the next. A record stays where it was
 * read into the buffer; only the pointers to it are swapped.
 */
#include "kq/index/KqSortRunBuilder.h"

#include "kq/core/KqException.h"
#include "kq/index/KqSortCKey.h"
#include "kq/index/KqSortCriterion.h"
#include "kq/index/KqSortInput.h"
#include "kq/index/KqSortOutput.h"

#include <algorithm>
#include <cstring>
#include <vector>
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
    // One slot more than the heap holds, for the spare.
    m_buffer.reset(new unsigned char[static_cast<size_t>(m_heapSize + 1) * recordLength]);
    m_heap.resize(static_cast<size_t>(m_heapSize));
    for (int32_t i = 0; i < m_heapSize; ++i)
        m_heap[static_cast<size_t>(i)] = m_buffer.get() + static_cast<size_t>(i) * recordLength;
    m_spare = m_buffer.get() + static_cast<size_t>(m_heapSize) * recordLength;
    m_held = 0;
}

void KqSortRunBuilder::SetDataSource(KqSortInput &input, const KqSortCriterion &criterion)
{
    KqWithStdCallpath("SetDataSource()", kClassName, [&] {
        // Both are kept as pointers, so the input and the criterion must outlive the calls that
        // write the runs.
        m_input = &input;
        m_criterion = &criterion;
        if (input.GetRecordLength() != m_recordLength)
            Allocate(input.GetRecordLength());
        m_held = 0;
        while (m_held < m_heapSize && !input.GetIsAtEnd()) {
            input.GetNextRecord(m_heap[static_cast<size_t>(m_held)]);
            ++m_held;
        }
        // An input that fits is sorted whole by the first run; any other
        // needs the heap.
        if (!input.GetIsAtEnd())
            for (int32_t q = 0; q < m_held; ++q)
                SiftUp(m_heap, q, criterion, nullptr);
    });
}

void KqSortRunBuilder::SortHeld()
{
    auto first = m_heap.begin();
    auto last = first + m_held;
    const auto *bytes = dynamic_cast<const KqSortCKey *>(m_criterion);
    if (bytes == nullptr) {
        std::stable_sort(first, last, [this](const unsigned char *a, const unsigned char *b) {
            return m_criterion->IsLessThan(a, b);
        });
        return;
    }
    // Keys compared as bytes: their first eight bytes, read as one
    // big-endian number, order most pairs without touching the records.
    size_t length = bytes->GetLength();
    size_t head = std::min<size_t>(length, 8);
    struct Entry
    {
        uint64_t prefix;
        unsigned char *record;
    };
    std::vector<Entry> entries(static_cast<size_t>(m_held));
    for (size_t i = 0; i < entries.size(); ++i) {
        unsigned char *record = m_heap[i];
        uint64_t prefix = 0;
        for (size_t k = 0; k < head; ++k)
            prefix = prefix << 8 | record[k];
        // Short keys are moved to the top of the number: the bytes 01 02 03 become
        // 0x0102030000000000. A length of 0 is handled apart, because shifting a 64-bit value by
        // 64 is undefined.
        entries[i] = {head == 0 ? 0 : prefix << (8 * (8 - head)), record};
    }
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        // Equal prefixes settle keys of up to eight bytes; for longer ones the remaining bytes
        // decide.
        return length > head && std::memcmp(a.record + head, b.record + head, length - head) < 0;
    });
    for (size_t i = 0; i < entries.size(); ++i)
        m_heap[i] = entries[i].record;
}

void KqSortRunBuilder::OutputSingleRun(KqSortOutput &output, KqProgressInterface *progress,
                                       uint32_t &counter)
{
    KqWithCallpath("OutputSingleRun()", kClassName, [&] {
        if (m_held == 0)
            KqThrowException("Cannot output a run with no data", kClassName);
        const char *halted = "Build phase of sort halted by user";
        if (m_input->GetIsAtEnd()) {
            // Nothing more joins the heap: the records held are the last
            // run. Equal keys keep the order they are held in, which for
            // an input that fits is the input's own.
            SortHeld();
            for (int32_t at = 0; at < m_held; ++at) {
                Count(progress, counter, halted, kClassName);
                output.PutNextRecord(m_recordLength, m_heap[static_cast<size_t>(at)]);
            }
            m_held = 0;
            return;
        }
        // The first i heap positions hold the current run; the next n those
        // read for the next run.
        int32_t i = m_held;
        // With 3 5 7 9 held and 4 2 still to come, 3 is written and 4 joins the run; then 4 is
        // written and 2, too small to follow it, is parked in the last slot. The run becomes 3 4 5
        // 7 9, longer than the heap, and 2 begins the next.
        while (i > 0 && !m_input->GetIsAtEnd()) {
            Count(progress, counter, halted, kClassName);
            std::swap(m_spare, m_heap[0]);
            output.PutNextRecord(m_recordLength, m_spare);
            m_input->GetNextRecord(m_heap[0]);
            // The spare still holds the record just written. An equal newcomer may follow it in
            // this run; only a smaller one has to wait.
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
            // The written slot goes to the far end and a waiting record drops into the gap, which
            // keeps the waiting ones adjacent. With slots c0 c1 n0 n1 (i 2, next 2) the first
            // round gives c1 n1 n0 c0, the second n0 n1 c1 c0.
            std::swap(m_heap[0], m_heap[static_cast<size_t>(i - 1)]);
            std::swap(m_heap[static_cast<size_t>(i - 1)],
                      m_heap[static_cast<size_t>(i + next - 1)]);
            SiftDown(m_heap, i - 2, *m_criterion, nullptr);
            --i;
        }
        // The waiting records now fill positions 0 to next - 1 in no particular order, so the heap
        // is built anew for the next run.
        for (int32_t q = 1; q < next; ++q)
            SiftUp(m_heap, q, *m_criterion, nullptr);
    });
}
