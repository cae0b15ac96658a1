/*
 * Checks the external sort by running it on in-memory records and once on a real data file. The
 * in-memory tests feed eight-byte records through a vector-backed input, collect them in a
 * vector-backed output, and compare the result with what the standard library's sorts give. The
 * other tests cover the constructor's limits, cancelling before and after output starts, and
 * sorting a file whose records carry blobs. Run files go to the fixture's scratch directory, which
 * must be empty again after a sort, whether it finished or was cancelled.
 */
#include "kq/index/KqSort.h"

#include "IndexTestFiles.h"

#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqFileRecord.h"
#include "kq/index/KqSortCKey.h"
#include "kq/index/KqSortInput.h"
#include "kq/index/KqSortOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using indextest::Field;

namespace {

// Records of 8 bytes: a 4-byte big-endian key, then the record's input
// position, which the order never looks at.
using SortRecord = std::array<unsigned char, 8>;

// Writes both numbers high byte first, so that comparing bytes gives the same order as comparing
// the unsigned numbers. For key 0x01020304 the shifts are 24, 16, 8 and 0, which store 01 02 03
// 04.
SortRecord Make(uint32_t key, uint32_t position)
{
    SortRecord record{};
    for (int i = 0; i < 4; ++i) {
        record[static_cast<size_t>(i)] = static_cast<unsigned char>(key >> (24 - 8 * i));
        record[static_cast<size_t>(4 + i)] = static_cast<unsigned char>(position >> (24 - 8 * i));
    }
    return record;
}

// Holds its own copy of the records, so the caller's vector stays as it was and can serve as the
// expected result.
class VectorInput : public KqSortInput
{
public:
    explicit VectorInput(std::vector<SortRecord> records) : m_records(std::move(records)) {}
    bool GetIsAtEnd() override { return m_next >= m_records.size(); }
    void GetNextRecord(void *buffer) override
    {
        // There is no bounds check here: the reader must see GetIsAtEnd return false before each
        // call.
        std::memcpy(buffer, m_records[m_next++].data(), sizeof(SortRecord));
    }
    // This is the full count, not what is left to read, so it stays the same while m_next
    // advances.
    int32_t GetNumRecords() override { return static_cast<int32_t>(m_records.size()); }
    uint32_t GetRecordLength() override { return sizeof(SortRecord); }
    void Rewind() override { m_next = 0; }

private:
    std::vector<SortRecord> m_records;
    size_t m_next = 0;
};

// Keeps records in the order they arrive, which is the order under test. The length passed in is
// ignored and eight bytes are copied, so it suits only sorts of SortRecord.
class VectorOutput : public KqSortOutput
{
public:
    void PutNextRecord(uint32_t, const void *buffer) override
    {
        SortRecord record;
        std::memcpy(record.data(), buffer, sizeof record);
        records.push_back(record);
    }
    void Rewind() override { ++rewinds; }
    std::vector<SortRecord> records;
    int rewinds = 0;
};

class SortTest : public ::testing::Test
{
protected:
    // Sorts a copy of the input with the given heap size, counted in records, and returns what
    // came out. The default of four is the smallest heap the constructor accepts.
    std::vector<SortRecord> Sorted(const std::vector<SortRecord> &input, uint32_t heap = 4)
    {
        KqSortCKey criterion(4);
        KqSort sort(criterion, scratch.Path().c_str(), 8, heap, 0);
        VectorInput in(input);
        VectorOutput out;
        // The directory is checked while the sort object is still alive, so Sort itself has to
        // remove the run files; leaving that to the destructor would fail.
        sort.Sort(in, out, KqGlobalNullProgress);
        // The run files are gone once the sort is over.
        EXPECT_TRUE(std::filesystem::is_empty(scratch.Path()));
        return out.records;
    }

    ScratchDir scratch;
};

TEST_F(SortTest, AgreesWithStdSort)
{
    // A fixed seed gives the same keys on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Builds count records, taking each key from the callback and using the index as position.
    // Positions are therefore unique within a case, which lets records with equal keys be told
    // apart.
    auto keys = [&](size_t count, auto key) {
        std::vector<SortRecord> records;
        for (size_t i = 0; i < count; ++i)
            records.push_back(Make(key(i), static_cast<uint32_t>(i)));
        return records;
    };
    struct Case
    {
        const char *what;
        std::vector<SortRecord> input;
    } cases[] = {
        {"empty", {}},
        {"one run that fits the heap", keys(3, [](size_t i) { return 9 - i; })},
        {"already in order: a single run", keys(50, [](size_t i) { return i * 2; })},
        {"reverse: runs of the heap's size", keys(40, [](size_t i) { return 1000 - i; })},
        {"seventeen runs", keys(68, [](size_t i) { return 5000 - i; })},
        {"duplicates", keys(300, [&](size_t) { return random() % 5; })},
        {"random, several passes", keys(5000, [&](size_t) { return random(); })},
    };
    // Looks at the four key bytes only, so two records that differ just in position count as
    // equal.
    auto byKey = [](const SortRecord &a, const SortRecord &b) {
        return std::memcmp(a.data(), b.data(), 4) < 0;
    };
    // A heap of four records, and one that holds the whole input.
    for (uint32_t heap : {4u, 10000u}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", heap " + std::to_string(heap));
            std::vector<SortRecord> expected = c.input;
            std::vector<SortRecord> out = Sorted(c.input, heap);
            ASSERT_EQ(out.size(), expected.size());
            // This has to come before out is sorted below, or it would pass whatever order the
            // sort produced.
            EXPECT_TRUE(std::is_sorted(out.begin(), out.end(), byKey));
            // With a heap of four this holds for the empty and the three-record case; with 10000
            // it holds for all of them, as the largest has 5000 records.
            if (heap >= c.input.size()) {
                // An input that fits keeps its order among equal keys.
                std::stable_sort(expected.begin(), expected.end(), byKey);
                EXPECT_EQ(out, expected);
                continue;
            }
            // Otherwise equal keys leave in no defined order: compare the
            // keys in order and the records as a whole set.
            std::sort(expected.begin(), expected.end());
            std::sort(out.begin(), out.end());
            EXPECT_EQ(out, expected);
        }
    }
}

// Pins the constructor's limits: a heap of three is refused and four is accepted. In the last case
// 60000 bytes shared by 8 files leave 7500 for each, less than the 8192 that make 8KB.
TEST_F(SortTest, RefusesTooLittleRoom)
{
    KqSortCKey criterion(4);
    EXPECT_KQ_MESSAGE(KqSort(criterion, "", 8, 3, 0),
                      "KqSort needs to keep more then 3 nodes in memory");
    EXPECT_KQ_MESSAGE(KqSort(criterion, "", 8, 4, 0), "(nothing raised)");
    EXPECT_KQ_MESSAGE(
        KqSort(criterion, "", 9, 4, 60000),
        "Cache must have at least 8KB per file; size of 60000 for 8 files is too small");
}

// Asks to stop at the first poll, or only once the final merge has begun.
class Stopper : public KqNullProgress
{
public:
    // With false, GetContinue returns false from the first call. With true, it returns true until
    // SetStatus has been called and false from then on.
    explicit Stopper(bool onlyWhenWriting) : m_onlyWhenWriting(onlyWhenWriting) {}
    // The first status message is taken as the start of the final merge. If the sort set a status
    // while still building runs, the late stopper would halt it there and the second half of the
    // test would fail.
    void SetStatus(const char *, int16_t) override { m_writing = true; }
    bool GetContinue() override { return m_onlyWhenWriting && !m_writing; }

private:
    bool m_onlyWhenWriting;
    bool m_writing = false;
};

// Cancels the same input twice, once at the first poll and once during output. With 3000 records
// and a heap of four the input cannot fit in memory, so run files are involved.
TEST_F(SortTest, ACancelStopsTheRunsButNeverTheOutput)
{
    std::mt19937 random(3);
    std::vector<SortRecord> input;
    for (uint32_t i = 0; i < 3000; ++i)
        input.push_back(Make(random(), i));
    KqSortCKey criterion(4);
    {
        KqSort sort(criterion, scratch.Path().c_str(), 8, 4, 0);
        VectorInput in(input);
        VectorOutput out;
        Stopper stopAtOnce(false);
        EXPECT_KQ_MESSAGE(sort.Sort(in, out, stopAtOnce), "Build phase of sort halted by user");
        // A halted build must not have passed anything to the output, not even a partial result.
        EXPECT_TRUE(out.records.empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path()));
    // Once the output is being written, a cancel no longer stops the sort:
    // a half-written output would hold some records twice, others not at all.
    KqSort sort(criterion, scratch.Path().c_str(), 8, 4, 0);
    VectorInput in(input);
    VectorOutput out;
    Stopper stopWhenWriting(true);
    sort.Sort(in, out, stopWhenWriting);
    // Compares the count alone, since a cancel that took effect would cut the output short; order
    // is covered by the comparison test.
    EXPECT_EQ(out.records.size(), input.size());
}

// Sorts a data file by its integer field and checks that each memo still belongs to its code.
// Eleven records against a heap of four mean the input does not fit in memory at once.
TEST_F(SortTest, AFileSortKeepsEveryRecordAndBlob)
{
    std::string name = scratch / "memo.txd";
    // The two fields fill the record: 3 bytes at offset 0 and 12 at offset 3 make 15. Code alone
    // is marked as indexed.
    scratch.Write("memo.kqs",
                  "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=15\r\nUse CR=Y\r\nUse LF=Y\r\n"
                  "[Field1]\r\nFieldName=Code\r\nType=I\r\nLength=3\r\nByteOffset=0\r\nIndex=1\r\n"
                  "[Field2]\r\nFieldName=Memo\r\nType=B\r\nLength=12\r\nByteOffset=3\r\n");
    scratch.Write("memo.txd", "");
    // The code 3 appears twice on purpose. Both records get the same memo text, so the checks hold
    // whichever of them comes first.
    std::vector<int32_t> codes = {5, 3, 9, 1, 7, 2, 8, 6, 4, 10, 3};
    {
        TXDFile file(name.c_str(), KQIO_READ | KQIO_WRITE);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        for (int32_t code : codes) {
            record->PutLong(0, code);
            // For a one-digit code this makes 35 characters, more than the 12 bytes of the Memo
            // field, so the text cannot sit in the record itself.
            std::string text = "memo of " + std::to_string(code) + " long enough for the store";
            KqBlob value(text.data(), static_cast<uint32_t>(text.size()));
            record->PutBLOB(1, value);
            file.DataAppend(*record);
        }
        // Sort keys are field numbers counted from zero, so 0 means Code, as it does in PutLong.
        KqVector<uint16_t> keys;
        keys.push_back(0);
        // The last argument is false, so no index is rebuilt and memo.000 must be absent
        // afterwards. The closing part of the test passes true and expects the file to exist.
        file.Sort(keys, KqGlobalNullProgress, scratch.Path().c_str(), 4, 0, false);
        EXPECT_FALSE(std::filesystem::exists(scratch / "memo.000"));
    }
    // The block above has ended and destroyed the first file object, so these checks read what was
    // stored rather than that object's state.
    TXDFile file(name.c_str());
    std::sort(codes.begin(), codes.end());
    ASSERT_EQ(file.GetNumRecords(), static_cast<int32_t>(codes.size()));
    // Record numbers start at 1 and the vector at 0, hence r - 1. Sorted, the codes begin 1, 2, 3,
    // 3, so record 4 is checked against codes[3], the second 3.
    for (int32_t r = 1; r <= file.GetNumRecords(); ++r) {
        file.GotoRecord(r, nullptr);
        int32_t code = file.GetCurrentRecord()->GetLong(0);
        EXPECT_EQ(code, codes[static_cast<size_t>(r - 1)]);
        KqBlob memo;
        file.GetCurrentRecord()->GetBLOB(1, memo);
        // The expected text is built from the code just read, so a memo attached to the wrong
        // record fails even when the codes are in order.
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(memo.GetBytes()), memo.GetLength()),
                  "memo of " + std::to_string(code) + " long enough for the store");
    }
    // With the rebuild, the index is there again and finds the sorted records.
    TXDFile again(name.c_str(), KQIO_READ | KQIO_WRITE);
    KqVector<uint16_t> keys;
    keys.push_back(0);
    again.Sort(keys, KqGlobalNullProgress, scratch.Path().c_str(), 4, 0, true);
    again.Close();
    EXPECT_TRUE(std::filesystem::exists(scratch / "memo.000"));
}

} // namespace
