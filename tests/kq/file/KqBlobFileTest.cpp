#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobFile.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class KqBlobFileTest : public ::testing::Test
{
protected:
    KqBlobFileTest()
    {
        dataName = (dir / "data.txd").string();
        storeName = dir / "data.kqb";
    }

    std::unique_ptr<KqBlobFile> OpenStore()
    {
        return std::make_unique<KqBlobFile>(dataName.c_str(), KQIO_READ | KQIO_WRITE);
    }
    // Adds a blob of n bytes of one value and references it once.
    static int32_t Reference(KqBlobFile &store, uint32_t n, char fill = 'x')
    {
        std::string bytes(n, fill);
        int32_t number = store.AddBlob(new KqBlob(bytes.data(), n));
        store.IncrementReferenceCount(number);
        return number;
    }
    static std::string Read(KqBlobFile &store, int32_t number)
    {
        KqBlob blob;
        store.GetBlob(number, blob);
        return std::string(reinterpret_cast<const char *>(blob.GetBytes()), blob.GetLength());
    }
    std::vector<int32_t> StoredWords()
    {
        std::ifstream in(storeName, std::ios::binary);
        std::vector<int32_t> words;
        int32_t word;
        while (in.read(reinterpret_cast<char *>(&word), sizeof word))
            words.push_back(word);
        return words;
    }

    ScratchDir scratch{"kqblob"};
    std::filesystem::path dir = scratch.Path();
    std::string dataName;
    std::filesystem::path storeName;
};

TEST_F(KqBlobFileTest, AnUnusedStoreStaysEmpty)
{
    OpenStore().reset();
    ASSERT_TRUE(std::filesystem::exists(storeName));
    EXPECT_EQ(std::filesystem::file_size(storeName), 0u);
    EXPECT_EQ(OpenStore()->GetNumDescriptors(), 0);
}

TEST_F(KqBlobFileTest, TwoBlobsLieOneAfterTheOther)
{
    {
        auto store = OpenStore();
        EXPECT_EQ(Reference(*store, 10, 'a'), 1);
        EXPECT_EQ(Reference(*store, 10, 'b'), 2);
        EXPECT_EQ(store->GetDescriptor(1).m_offset, 4);
        EXPECT_EQ(store->GetDescriptor(2).m_offset, 68);
        EXPECT_EQ(store->GetTableOffset(), 132);
    }
    EXPECT_EQ(std::filesystem::file_size(storeName), 188u);
    std::vector<int32_t> words = StoredWords();
    ASSERT_EQ(words.size(), 47u);
    EXPECT_EQ(words[0], 132);
    // Free head, unused head, count, then each descriptor's four words.
    std::vector<int32_t> table(words.begin() + 33, words.begin() + 44);
    EXPECT_EQ(table, (std::vector<int32_t>{-1, -1, 2, 1, 4, 10, 64, 1, 68, 10, 64}));
    // Then the table's change mark.
    EXPECT_EQ(words[44], 0x4B4D424B);

    auto store = OpenStore();
    EXPECT_EQ(store->GetNumDescriptors(), 2);
    EXPECT_EQ(Read(*store, 1), std::string(10, 'a'));
    EXPECT_EQ(Read(*store, 2), std::string(10, 'b'));
}

// A store of an earlier version ends with its table and has no change
// mark: it is read as it is, and the next table written adds the mark.
TEST_F(KqBlobFileTest, AStoreWithoutAChangeMarkIsReadAndMarkedWhenWritten)
{
    {
        auto store = OpenStore();
        Reference(*store, 10, 'a');
        Reference(*store, 10, 'b');
    }
    std::filesystem::resize_file(storeName, 176);
    {
        auto store = OpenStore();
        EXPECT_EQ(Read(*store, 1), std::string(10, 'a'));
        EXPECT_EQ(Read(*store, 2), std::string(10, 'b'));
        Reference(*store, 10, 'c');
    }
    std::vector<int32_t> words = StoredWords();
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(words[words.size() - 3], 0x4B4D424B);
    auto store = OpenStore();
    EXPECT_EQ(Read(*store, 3), std::string(10, 'c'));
}

TEST_F(KqBlobFileTest, FreedSpaceIsReused)
{
    auto store = OpenStore();
    int32_t first = Reference(*store, 100);
    Reference(*store, 10);
    store->DecrementReferenceCount(first);
    EXPECT_EQ(store->GetFreeHead(), 1);
    // A 30-byte blob takes the whole 100-byte area: 36 bytes would be left.
    int32_t reused = Reference(*store, 30, 'r');
    EXPECT_EQ(reused, 3);
    EXPECT_EQ(store->GetDescriptor(reused).m_offset, 4);
    EXPECT_EQ(store->GetDescriptor(reused).m_diskSpace, 100);
    EXPECT_EQ(store->GetFreeHead(), -1);
    // The area's descriptor became unused; the next blob takes its number.
    EXPECT_EQ(store->GetUnusedHead(), 1);
    EXPECT_EQ(Reference(*store, 5), 1);
    EXPECT_EQ(Read(*store, reused), std::string(30, 'r'));
}

TEST_F(KqBlobFileTest, ALargeFreeAreaIsSplit)
{
    auto store = OpenStore();
    int32_t big = Reference(*store, 200);
    Reference(*store, 10);
    store->DecrementReferenceCount(big);
    int32_t small = Reference(*store, 30);
    EXPECT_EQ(store->GetDescriptor(small).m_offset, 4);
    EXPECT_EQ(store->GetDescriptor(small).m_diskSpace, 64);
    const KqBlobDescriptor &rest = store->GetDescriptor(store->GetFreeHead());
    EXPECT_EQ(rest.m_offset, 68);
    EXPECT_EQ(rest.m_diskSpace, 136);
}

TEST_F(KqBlobFileTest, FreeingTheLastBlobsShrinksTheDataArea)
{
    for (bool lastFirst : {false, true}) {
        auto store = OpenStore();
        store->Empty();
        Reference(*store, 10);
        int32_t second = Reference(*store, 10);
        int32_t third = Reference(*store, 10);
        store->DecrementReferenceCount(lastFirst ? third : second);
        store->DecrementReferenceCount(lastFirst ? second : third);
        EXPECT_EQ(store->GetTableOffset(), 68) << lastFirst;
        EXPECT_EQ(store->GetFreeHead(), -1) << lastFirst;
        // The trailing unused descriptors are trimmed from the table.
        EXPECT_EQ(store->GetNumDescriptors(), 1) << lastFirst;
        EXPECT_EQ(store->GetUnusedHead(), -1) << lastFirst;
    }
}

TEST_F(KqBlobFileTest, CountsSurviveReopening)
{
    {
        auto store = OpenStore();
        int32_t shared = Reference(*store, 10);
        store->IncrementReferenceCount(shared);
        store->IncrementReferenceCount(shared);
        int32_t gone = Reference(*store, 10);
        Reference(*store, 10);
        store->DecrementReferenceCount(gone);
    }
    auto store = OpenStore();
    EXPECT_EQ(store->GetNumDescriptors(), 3);
    EXPECT_EQ(store->GetDescriptor(1).m_countOrNext, 3);
    EXPECT_EQ(store->GetDescriptor(3).m_countOrNext, 1);
    EXPECT_EQ(store->GetFreeHead(), 2);
    EXPECT_EQ(store->GetDescriptor(2).m_offset, 68);
    store->DecrementReferenceCount(1);
    store->DecrementReferenceCount(1);
    EXPECT_EQ(store->GetDescriptor(1).m_countOrNext, 1);
    store->DecrementReferenceCount(1);
    // Blob 1 joins the free area after it.
    EXPECT_EQ(store->GetFreeHead(), 1);
    EXPECT_EQ(store->GetDescriptor(1).m_diskSpace, 128);
}

TEST_F(KqBlobFileTest, AnEmptyBlobReservesAMinimumArea)
{
    auto store = OpenStore();
    int32_t number = Reference(*store, 0);
    EXPECT_EQ(store->GetDescriptor(number).m_diskSpace, 64);
    EXPECT_EQ(Read(*store, number), "");
}

TEST_F(KqBlobFileTest, DelayedFreeKeepsBlobsReadableUntilCleared)
{
    auto store = OpenStore();
    int32_t number = Reference(*store, 10, 'd');
    store->SetDelayedFree();
    store->DecrementReferenceCount(number);
    EXPECT_EQ(Read(*store, number), std::string(10, 'd'));
    store->ClearDelayedFree();
    EXPECT_EQ(store->GetNumDescriptors(), 0);
}

// Blobs freed together when a delayed free is cleared (as on closing a
// store after a sort) leave the store as freeing them one at a time does,
// whatever the order of the single frees.
TEST_F(KqBlobFileTest, FreeingManyAtOnceEndsAsFreeingOneByOne)
{
    struct Case
    {
        const char *name;
        bool (*released)(int32_t number, int32_t count);
    };
    const Case cases[] = {
        {"every other", [](int32_t n, int32_t) { return n % 2 == 0; }},
        {"runs with gaps", [](int32_t n, int32_t) { return n % 5 != 0; }},
        {"the tail", [](int32_t n, int32_t count) { return n > count / 2; }},
        {"all but the last", [](int32_t n, int32_t count) { return n < count; }},
        {"all", [](int32_t, int32_t) { return true; }},
        {"scattered", [](int32_t n, int32_t) { return (n * 7919) % 13 < 6; }},
    };
    const int32_t count = 40;
    // One by one, together at the end of a delayed free, and together in
    // one call (a pack's).
    for (const Case &c : cases) {
        std::string bytes[3];
        for (int together = 0; together < 3; ++together) {
            std::string name = (dir / (std::string("s") + char('0' + together) + ".txd")).string();
            {
                KqBlobFile store(name.c_str(), KQIO_READ | KQIO_WRITE);
                store.Empty();
                for (int32_t n = 1; n <= count; ++n)
                    Reference(store, static_cast<uint32_t>(n * 3 % 70), 'a');
                if (together == 1)
                    store.SetDelayedFree();
                // One by one from the last, so that the order differs from
                // the table's.
                std::vector<int32_t> released;
                for (int32_t n = count; n >= 1; --n)
                    if (c.released(n, count))
                        released.push_back(n);
                if (together == 2)
                    store.FreeDescriptors(released);
                else
                    for (int32_t n : released)
                        store.DecrementReferenceCount(n);
            }
            std::ifstream in((dir / (std::string("s") + char('0' + together) + ".kqb")),
                             std::ios::binary);
            bytes[together].assign(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
        }
        EXPECT_EQ(bytes[1], bytes[0]) << c.name;
        EXPECT_EQ(bytes[2], bytes[0]) << c.name << ", in one call";
        EXPECT_FALSE(bytes[0].empty()) << c.name;
    }
}

// A table may hold a blob in use that no record counts (its writer ended
// before its close gave the blob up): the next table written frees it, as
// it frees a blob whose count fell in this open.
TEST_F(KqBlobFileTest, ABlobStoredWithNoCountIsFreedByTheNextTable)
{
    {
        auto store = OpenStore();
        Reference(*store, 10, 'a');
        Reference(*store, 10, 'b');
    }
    std::vector<int32_t> words = StoredWords();
    // The first descriptor's count: after the free head, the unused head
    // and the count of descriptors.
    words[static_cast<size_t>(words[0] / 4 + 3)] = 0;
    {
        std::ofstream out(storeName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(words.data()),
                  static_cast<std::streamsize>(words.size() * sizeof(int32_t)));
    }
    auto store = OpenStore();
    ASSERT_TRUE(store->GetDescriptor(1).GetIsInUse());
    store->WriteDescriptors();
    EXPECT_FALSE(store->GetDescriptor(1).GetIsInUse());
    EXPECT_EQ(store->GetFreeHead(), 1);
    EXPECT_EQ(Read(*store, 2), std::string(10, 'b'));
    store.reset();
    EXPECT_EQ(Read(*OpenStore(), 2), std::string(10, 'b'));
}

TEST_F(KqBlobFileTest, BadBlobNumbersAreLibraryErrors)
{
    auto store = OpenStore();
    int32_t number = Reference(*store, 10);
    Reference(*store, 10);
    store->DecrementReferenceCount(number);
    KqBlob blob;
    // Numbers outside the table must not escape as standard-library errors.
    for (int32_t bad : {0, -3, 3, 1000}) {
        EXPECT_THROW(store->GetBlob(bad, blob), KqException) << bad;
        if (bad >= 1) {
            EXPECT_THROW(store->IncrementReferenceCount(bad), KqException) << bad;
        }
    }
    try {
        store->GetBlob(number, blob);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "BLOB 1 is not in use.");
    }
    EXPECT_THROW(store->IncrementReferenceCount(number), KqException);
    // Numbers below 1 mean no blob to the reference counts.
    store->IncrementReferenceCount(0);
    store->DecrementReferenceCount(-1);
}

TEST_F(KqBlobFileTest, RefusesDamagedStores)
{
    // A store of 132 data bytes and its table: the words after the header.
    auto store = [](int32_t tableOffset, std::vector<int32_t> table) {
        std::vector<int32_t> words(33, 0);
        words[0] = tableOffset;
        words.insert(words.end(), table.begin(), table.end());
        return words;
    };
    const std::vector<std::pair<const char *, std::vector<int32_t>>> cases = {
        {"table offset inside the header", store(2, {-1, -1, 0})},
        {"table offset beyond the file", store(4000, {-1, -1, 0})},
        {"more descriptors than the file holds", store(132, {-1, -1, 3, 1, 4, 10, 64})},
        {"negative descriptor count", store(132, {-1, -1, -1})},
        {"blob beyond the data area", store(132, {-1, -1, 1, 1, 100, 10, 64})},
        {"blob larger than its area", store(132, {-1, -1, 1, 1, 4, 70, 64})},
        // Freed, this empty blob would leave a free area of no bytes, and the
        // store written on closing would be refused.
        {"blob in an area of no bytes", store(132, {-1, -1, 1, 1, 4, 0, 0})},
        {"free head out of the table", store(132, {5, -1, 1, 1, 4, 10, 64})},
        {"free list round in a circle", store(132, {1, -1, 2, 2, 4, -1, 64, 1, 68, -1, 64})},
        {"free head naming a blob in use", store(132, {1, -1, 1, 1, 4, 10, 64})},
        {"two areas sharing bytes", store(132, {-1, -1, 2, 1, 4, 10, 64, 1, 60, 10, 64})},
        {"unused list round in a circle",
         store(132, {-1, 1, 3, 2, -1, -1, -1, 1, -1, -1, -1, 1, 4, 10, 64})},
    };
    for (const auto &[label, words] : cases) {
        {
            std::ofstream out(storeName, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(words.data()),
                      static_cast<std::streamsize>(words.size() * sizeof(int32_t)));
        }
        try {
            OpenStore();
            ADD_FAILURE() << label;
        } catch (KqException &error) {
            EXPECT_NE(std::string(error.GetMessage()).find("is damaged"), std::string::npos)
                << label << ": " << error.GetMessage();
        }
    }
}

TEST(KqBlob, ReadsWritesSeeksAndTruncates)
{
    KqBlob blob("0123456789", 10);
    EXPECT_STREQ(blob.GetFileName(), "BLOB()");
    char buffer[16] = {};
    EXPECT_EQ(blob.Read(buffer, 4, true), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    blob.Seek64Absolute(20);
    EXPECT_TRUE(blob.GetIsEOF());
    EXPECT_EQ(blob.Read(buffer, 4, false), 0u);
    try {
        blob.Read(buffer, 4, true);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(
            error.GetMessage(),
            "Could not read 4 bytes at position 20; only 0 bytes in the buffer at that point");
    }
    // A write past the end fills the gap with zero bytes.
    blob.Write("ab", 2);
    EXPECT_EQ(blob.GetLength(), 22u);
    EXPECT_EQ(blob.GetBytes()[15], 0);
    EXPECT_EQ(blob.ReadFrom(20, buffer, 5, false), 2u);
    EXPECT_THROW(blob.ReadFrom(23, buffer, 1, false), KqException);
    EXPECT_THROW(blob.Seek64FromCurrent(-23), KqException);
    EXPECT_EQ(blob.Seek64FromEnd(-2), 20);
    blob.Truncate64(3);
    EXPECT_EQ(blob.GetLength(), 19u);
    EXPECT_EQ(blob.Tell64(), 0);
    EXPECT_THROW(blob.Truncate64(20), KqException);
    blob.Truncate64(0);
    EXPECT_EQ(blob.GetLength(), 0u);
}

} // namespace
