/*
 * Sorts records that need not fit in memory by an external merge sort over temporary files. Sort
 * opens the files, CreateInitialRuns spreads sorted runs over the first half of them, and
 * MergeRuns merges from one half to the other until each input file holds at most one run, then
 * merges once more into the output. The file array is the shared state: its first half is what the
 * next merge reads, its second half what it writes. The slots are filled only while a sort is
 * under way.
 */
#include "kq/index/KqSort.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqProgressInterface.h"
#include "kq/index/KqSortCriterion.h"
#include "kq/index/KqSortIOWrapper.h"
#include "kq/index/KqSortInput.h"
#include "kq/index/KqSortOutput.h"
#include "kq/index/KqSortRunBuilder.h"
#include "kq/index/KqSortRunConsolidator.h"

#include <memory>
#include <utility>

namespace {
constexpr const char *kClassName = "KqSort";
constexpr uint32_t kSmallestHeap = 4;
} // namespace

KqSort::KqSort(KqSortCriterion &criterion, const char *temporaryDirectory, uint32_t numTempFiles,
               uint32_t recordsInMemory, uint32_t cacheBytes)
    : m_criterion(criterion), m_temporaryDirectory(temporaryDirectory),
      m_recordsInMemory(recordsInMemory), m_cacheBytes(cacheBytes), m_recordLength(0)
{
    KqWithStdCallpath("Constructor", kClassName, [&] {
        // Clears the lowest bit, so that the files split into two equal halves: 7 becomes 6, three
        // to read and three to write.
        uint32_t files = numTempFiles & ~1u;
        if (m_recordsInMemory < kSmallestHeap)
            KqThrowException("KqSort needs to keep more then %u nodes in memory", kClassName,
                             m_recordsInMemory);
        if (m_cacheBytes == 0)
            m_cacheBytes = kCachePerFile * files;
        else if (m_cacheBytes < kCachePerFile * files)
            KqThrowException("Cache must have at least 8KB per file; size of %u for %u files is "
                             "too small",
                             kClassName, m_cacheBytes, files);
        // The slots stay null until Sort opens the files, and CloseTemporaryFiles relies on null
        // to tell which were opened.
        m_files.assign(files, nullptr);
    });
}

KqSort::~KqSort() { CloseTemporaryFiles(); }

void KqSort::CloseTemporaryFiles()
{
    for (KqSortIOWrapper *&file : m_files) {
        if (file == nullptr)
            continue;
        // The name is copied first because the wrapper it comes from is deleted before the file is
        // removed by that name.
        KqString name(file->GetFileName());
        delete file;
        file = nullptr;
        try {
            // A failed deletion is swallowed, since this also runs from the destructor and while
            // Sort handles another exception; the remaining files still get their turn.
            KqIOInterface::Delete(name);
        } catch (KqException &) {
        }
    }
    m_recordLength = 0;
}

void KqSort::Sort(KqSortInput &input, KqSortOutput &output, KqProgressInterface &progress)
{
    KqWithCallpath("Sort()", kClassName, [&] {
        // An empty input returns before a file is created, and the output is not touched, not even
        // rewound.
        if (input.GetIsAtEnd())
            return;
        try {
            progress.SetMaximum(input.GetNumRecords());
            progress.SetMinimum(0);
            m_recordLength = input.GetRecordLength();
            // An equal share of the cache for each file; the constructor's check keeps it from
            // falling below kCachePerFile.
            int32_t buffer = static_cast<int32_t>(m_cacheBytes / m_files.size());
            // Run files that a sort killed on its way left behind.
            KqIOInterface::RemoveAbandonedFiles(m_temporaryDirectory, kRunPrefix);
            for (KqSortIOWrapper *&file : m_files) {
                KqString name;
                KqIOInterface::GetTempFileName(name, m_temporaryDirectory, kRunPrefix);
                file = new KqSortIOWrapper(name, m_recordLength, buffer, true, true);
            }
            uint32_t runs = CreateInitialRuns(input, progress);
            MergeRuns(output, runs, progress);
        } catch (KqException &) {
            // Slots not yet reached when opening failed are still null and are skipped.
            CloseTemporaryFiles();
            throw;
        }
        CloseTemporaryFiles();
    });
}

uint32_t KqSort::CreateInitialRuns(KqSortInput &input, KqProgressInterface &progress)
{
    return KqWithStdCallpath("CreateInitialRuns()", kClassName, [&] {
        KqSortRunBuilder builder(m_recordsInMemory, m_recordLength);
        builder.SetDataSource(input, m_criterion);
        size_t half = m_files.size() / 2;
        uint32_t run = 0;
        uint32_t counter = 0;
        while (builder.GetHasRecords()) {
            KqSetProgressCaption(progress, 64, "Creating run %d...", static_cast<int>(run + 1));
            // Dealing runs out in turn keeps the files within one run of each other: ten runs over
            // three files fall 4, 3 and 3.
            builder.OutputSingleRun(*m_files[static_cast<int32_t>(run % half)], &progress, counter);
            ++run;
        }
        input.Rewind();
        // The runs have just been written and the merge reads them from the start. The cast names
        // the output side's Rewind, since inputs have a Rewind as well.
        for (size_t k = 0; k < half; ++k)
            static_cast<KqSortOutput *>(m_files[static_cast<int32_t>(k)])->Rewind();
        return run;
    });
}

void KqSort::MergeRuns(KqSortOutput &output, uint32_t initialRuns, KqProgressInterface &progress)
{
    KqWithStdCallpath("MergeRuns()", kClassName, [&] {
        uint32_t half = static_cast<uint32_t>(m_files.size() / 2);
        KqSortRunConsolidator consolidator(half, m_recordLength);
        for (uint32_t k = 0; k < half; ++k)
            consolidator.AddInput(*m_files[static_cast<int32_t>(k)]);
        uint32_t pass = 0;
        uint32_t runs = initialRuns;
        // With half at 3 and ten initial runs, a pass that joins one run per input leaves 4 runs,
        // the next leaves 2, and the loop ends. When the initial runs already fit, no pass is
        // made.
        while (runs > half) {
            ++pass;
            KqSetProgressCaption(progress, 64, "Merging; pass %d...", static_cast<int>(pass));
            progress.SetPercent(0);
            uint32_t counter = 0;
            // The criterion is set before LoadHeap, which needs it to order the first records.
            consolidator.SetCriterion(m_criterion);
            consolidator.LoadHeap();
            runs = 0;
            uint32_t j = 0;
            while (consolidator.GetHasRecords()) {
                consolidator.OutputSingleRun(*m_files[static_cast<int32_t>(half + j)], &progress,
                                             counter);
                ++runs;
                j = (j + 1) % half;
            }
            progress.SetPercent(100);
            // The consolidator must let go of the old inputs before they are truncated and change
            // places.
            consolidator.RemoveAllInputs();
            for (uint32_t k = 0; k < half; ++k) {
                // The consumed input is emptied because it becomes an output of the next pass.
                // Swapping the pointers moves no data and puts the new runs back in the first
                // half, where the loop expects its inputs.
                m_files[static_cast<int32_t>(k)]->Truncate();
                std::swap(m_files[static_cast<int32_t>(k)],
                          m_files[static_cast<int32_t>(half + k)]);
                static_cast<KqSortOutput *>(m_files[static_cast<int32_t>(k)])->Rewind();
                consolidator.AddInput(*m_files[static_cast<int32_t>(k)]);
            }
        }
        progress.SetStatus("Outputting sorted file...", 0);
        uint32_t counter = 0;
        consolidator.SetCriterion(m_criterion);
        consolidator.LoadHeap();
        // Once the output is being written it is finished: a stop half-way
        // would leave it holding some records twice and others not at all.
        consolidator.OutputSingleRun(output, nullptr, counter);
        // Records left after one run mean that some input held more than one, so the output would
        // be incomplete.
        if (consolidator.GetHasRecords())
            KqThrowException("Failed to end with single run for %u initial runs", kClassName,
                             initialRuns);
        output.Rewind();
    });
}
