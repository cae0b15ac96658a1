/*
 * Merges the runs of several inputs through a heap that holds one record for each unfinished
 * input. The criterion and the inputs must be set before LoadHeap() takes the first records; each
 * OutputSingleRun() then writes one merged run. During a run, positions 0 to last belong to it and
 * those after last, up to m_live - 1, wait for the next. m_source is swapped along with the heap,
 * so the root's input is known when its record has to be replaced.
 */
#include "kq/index/KqSortRunConsolidator.h"

#include "kq/core/KqException.h"
#include "kq/index/KqSortCriterion.h"
#include "kq/index/KqSortInput.h"
#include "kq/index/KqSortOutput.h"

#include <utility>

namespace {
constexpr const char *kClassName = "KqSortRunConsolidator";
} // namespace

KqSortRunConsolidator::KqSortRunConsolidator(uint32_t maximumInputs, uint32_t recordLength)
    : m_recordLength(recordLength), m_maximumInputs(maximumInputs)
{
    KqWithStdCallpath("Constructor", kClassName, [&] {
        if (maximumInputs < 2)
            KqThrowException("Need at least two files to consolidate", kClassName);
        if (recordLength == 0)
            KqThrowException("Record length must be nonzero", kClassName);
        m_buffer.assign(static_cast<size_t>(maximumInputs + 1) * recordLength, 0);
        m_heap.resize(maximumInputs);
        m_source.resize(maximumInputs);
        for (uint32_t i = 0; i < maximumInputs; ++i)
            m_heap[i] = m_buffer.data() + static_cast<size_t>(i) * recordLength;
        m_spare = m_buffer.data() + static_cast<size_t>(maximumInputs) * recordLength;
    });
}

void KqSortRunConsolidator::AddInput(KqSortInput &input)
{
    KqWithStdCallpath("AddInput()", kClassName, [&] {
        if (input.GetRecordLength() != m_recordLength)
            KqThrowException("Input has a record length of \"%d\", but KqSortRunConsolidator is "
                             "set for a record length of \"%d\"",
                             kClassName, static_cast<int>(input.GetRecordLength()),
                             static_cast<int>(m_recordLength));
        if (m_inputs.size() >= m_maximumInputs)
            KqThrowException("Consolidator only set up to handle at most %d inputs", kClassName,
                             static_cast<int>(m_maximumInputs));
        m_inputs.push_back(&input);
    });
}

void KqSortRunConsolidator::Exchange(int32_t a, int32_t b)
{
    std::swap(m_heap[static_cast<size_t>(a)], m_heap[static_cast<size_t>(b)]);
    std::swap(m_source[static_cast<size_t>(a)], m_source[static_cast<size_t>(b)]);
}

void KqSortRunConsolidator::LoadHeap()
{
    KqWithCallpath("LoadHeap()", kClassName, [&] {
        m_live = static_cast<int32_t>(m_inputs.size());
        for (int32_t i = 0; i < m_live; ++i)
            m_source[static_cast<size_t>(i)] = static_cast<size_t>(i);
        int32_t i = 0;
        while (i < m_live) {
            KqSortInput &input = *m_inputs[m_source[static_cast<size_t>(i)]];
            if (input.GetIsAtEnd()) {
                // The last input takes the finished one's place.
                --m_live;
                // Position i is not advanced, so the input swapped in is tested too: of inputs 0 1
                // 2 with 1 empty, input 2 moves to position 1 and m_live falls to 2.
                Exchange(i, m_live);
                continue;
            }
            input.GetNextRecord(m_heap[static_cast<size_t>(i)]);
            SiftUp(m_heap, i, *m_criterion, &m_source);
            ++i;
        }
    });
}

void KqSortRunConsolidator::LoadNextRecordForRoot(int32_t &last)
{
    KqSortInput &input = *m_inputs[m_source[0]];
    if (input.GetIsAtEnd()) {
        // Moves the finished input behind the live ones and lets a waiting record, if there is
        // one, close the gap. With last 2 and m_live 4, the root goes to position 2 and then 3,
        // the waiting record moves from 3 to 2, and last becomes 1.
        Exchange(0, last);
        --m_live;
        Exchange(last, m_live);
        --last;
    } else {
        input.GetNextRecord(m_heap[0]);
        // The spare holds the record just written, which came from this same input. An equal
        // record goes on in the current run.
        if (m_criterion->IsLessThan(m_heap[0], m_spare)) {
            // A descent: that input's next run begins here.
            Exchange(0, last);
            --last;
        }
    }
    SiftDown(m_heap, last, *m_criterion, &m_source);
}

void KqSortRunConsolidator::OutputSingleRun(KqSortOutput &output, KqProgressInterface *progress,
                                            uint32_t &counter)
{
    KqWithCallpath("OutputSingleRun()", kClassName, [&] {
        int32_t last = m_live - 1;
        while (last >= 0) {
            Count(progress, counter, "Merge phase of sort halted by user", kClassName);
            output.PutNextRecord(m_recordLength, m_heap[0]);
            // The written record is kept in the spare, since the next one is read into the root's
            // slot and must be compared with it.
            std::swap(m_spare, m_heap[0]);
            LoadNextRecordForRoot(last);
        }
        // All live records were parked during the run and are in no heap order; the next run needs
        // a smallest one at the root.
        for (int32_t q = 1; q < m_live; ++q)
            SiftUp(m_heap, q, *m_criterion, &m_source);
    });
}
