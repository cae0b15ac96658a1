/*
 * Exercises the allocator, the string copy and the resizable chunk, with weight on failures: the
 * text, class name and trail the exception carries, and the state left behind. The HeapRefusal
 * fixture installs a hook that makes the heap refuse one chosen size, so a test can fail one
 * request and let others through. An emergency reserve is given up when an allocation fails and
 * rebuilt by a later successful one. Hook and reserve are shared by the whole process, so the
 * fixture removes the hook after each test, and tests that watch the reserve being released first
 * make a small allocation to have it in place.
 */
#include "kq/core/KqAlloc.h"
#include "kq/core/KqMemoryException.h"
#include "kq/core/KqResizableChunk.h"
#include "kq/core/KqString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Lets the heap refuse requests of exactly one size while a test runs.
size_t g_refusedSize = 0;

bool RefuseChosenSize(size_t bytes) { return bytes == g_refusedSize; }

class HeapRefusal : public ::testing::Test
{
protected:
    void Refuse(size_t bytes)
    {
        // The size is set before the hook goes in, so the hook does not compare against the size
        // of an earlier test.
        g_refusedSize = bytes;
        KqSetHeapRefusalForTesting(RefuseChosenSize);
    }
    // GoogleTest runs this even after a fatal assertion, so the refusal does not leak into the
    // next test.
    void TearDown() override { KqSetHeapRefusalForTesting(nullptr); }
};

TEST(KqAllocate, FirstByteZeroedAndZeroCountValid)
{
    char *block = static_cast<char *>(KqAllocate(5));
    EXPECT_EQ(block[0], '\0');
    KqFree(block);

    // A count of zero still yields a real pointer, which has to be freed like any other. Freeing
    // null is allowed.
    void *empty = KqAllocate(0);
    EXPECT_NE(empty, nullptr);
    KqFree(empty);
    KqFree(nullptr);
}

TEST(KqAllocate, NegativeCountRaisesBadRequest)
{
    try {
        // A negative count has its own message, which sets a caller's mistake apart from a heap
        // that has run out.
        KqAllocate(-1);
        FAIL() << "no exception";
    } catch (KqMemoryException &error) {
        EXPECT_STREQ(error.GetMessage(),
                     "Bad memory allocation request - tried to allocate -1 bytes.");
        EXPECT_STREQ(error.GetClassName(), "");
        EXPECT_EQ(error.GetLevel(), 0);
    }
}

TEST_F(HeapRefusal, FailedAllocationReleasesReserveAndNextSuccessRestoresIt)
{
    // Any successful allocation rebuilds the reserve, so this puts it in place whatever earlier
    // tests left.
    KqFree(KqAllocate(8));
    ASSERT_TRUE(KqHasEmergencyReserve());

    Refuse(1000);
    try {
        KqAllocate(1000);
        FAIL() << "no exception";
    } catch (KqMemoryException &error) {
        EXPECT_STREQ(error.GetMessage(), "Out of memory - tried to allocate 1000 bytes.");
    }
    EXPECT_FALSE(KqHasEmergencyReserve());

    // Eight bytes are not the refused size, so this request succeeds although the hook is still
    // installed, and it restores the reserve.
    KqFree(KqAllocate(8));
    EXPECT_TRUE(KqHasEmergencyReserve());
}

TEST_F(HeapRefusal, MissingReserveThatCannotBeRebuiltFailsTheRequest)
{
    KqReleaseEmergencyReserve();
    Refuse(kKqEmergencyReserveSize);
    // The hook refuses the size of the reserve, not these 16 bytes. The request fails all the
    // same, because the missing reserve has to be rebuilt for an allocation to succeed.
    EXPECT_THROW(KqAllocate(16), KqMemoryException);
    EXPECT_FALSE(KqHasEmergencyReserve());
}

TEST_F(HeapRefusal, ChunkReallocationFailureKeepsChunkAndReleasesReserve)
{
    // The reserve must exist beforehand, or its absence at the end would prove nothing about
    // Resize.
    KqFree(KqAllocate(8));
    KqResizableChunk chunk(4, 'x');
    Refuse(4096);
    try {
        chunk.Resize(4096);
        FAIL() << "no exception";
    } catch (KqMemoryException &error) {
        EXPECT_STREQ(error.GetMessage(),
                     "Could not reallocate chunk - tried to allocate 4096 bytes.");
        EXPECT_STREQ(error.GetCallpath(), "Resize() of KqResizableChunk");
    }
    EXPECT_FALSE(KqHasEmergencyReserve());
    // The failed resize must leave both size and bytes as they were, so the chunk remains usable
    // after the exception.
    EXPECT_EQ(chunk.GetSize(), 4u);
    EXPECT_EQ(std::string(chunk.AsPtr<char>(), 4), "xxxx");
}

// A string that cannot grow reports the whole way out, innermost first.
TEST_F(HeapRefusal, StringGrowthFailureCollectsTheTrail)
{
    KqString text;
    // This has to equal the byte count the string requests for 100 characters. If the growth rule
    // changes, adjust the number here and in the message, or the append succeeds and the test
    // stops at FAIL.
    Refuse(224);
    try {
        text.Append(std::string(100, 'a').c_str());
        FAIL() << "no exception";
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(),
                     "Could not reallocate chunk - tried to allocate 224 bytes.");
        EXPECT_STREQ(error.GetCallpath(), "Resize() of KqResizableChunk\r\n"
                                          "ResizeStringBuffer() of KqString\r\n"
                                          "Append(char *) of KqString");
    }
    EXPECT_TRUE(text.GetIsEmpty());
}

TEST(KqCopyString, CopiesWithExtraRoomAndHandlesNull)
{
    char *text = nullptr;
    // The last argument asks for room beyond the text: "abc", four extra characters and the
    // terminator need 8 bytes, just enough for "abcdefg".
    KqCopyString(&text, "abc", 4);
    EXPECT_STREQ(text, "abc");
    std::strcat(text, "defg"); // the extra room is there
    EXPECT_STREQ(text, "abcdefg");

    KqCopyString(&text, text); // the text already held stays
    EXPECT_STREQ(text, "abcdefg");

    // A null source gives an empty string rather than a null pointer, and the extra room still
    // applies.
    KqCopyString(&text, nullptr, 3);
    EXPECT_STREQ(text, "");
    std::strcat(text, "xyz");
    EXPECT_STREQ(text, "xyz");

    // The source lies in the buffer being replaced, so the old text must stay alive until it has
    // been copied. From "xyz" the copy starts at "yz".
    KqCopyString(&text, text + 1); // a source inside the old text
    EXPECT_STREQ(text, "yz");
    KqFree(text);

    try {
        KqCopyString(nullptr, "a");
        FAIL() << "no exception";
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "null pointer: pDest");
        EXPECT_STREQ(error.GetClassName(), "KqCopyString");
        EXPECT_STREQ(error.GetCallpath(), "KqCopyString of KqAlloc");
    }
}

TEST(KqResizableChunk, ConstructionFillsBytes)
{
    KqResizableChunk empty;
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(empty.AsPtr<void>(), nullptr);

    KqResizableChunk zeros(6);
    EXPECT_EQ(std::string(zeros.AsPtr<char>(), 6), std::string(6, '\0'));
    KqResizableChunk filled(3, 0xAB);
    EXPECT_EQ(std::string(filled.AsPtr<char>(), 3), "\xAB\xAB\xAB");
}

TEST(KqResizableChunk, ResizeKeepsBytesAndZeroReleases)
{
    KqResizableChunk chunk(4, 'a');
    const void *before = chunk.AsPtr<void>();
    // Resizing to the current size must not move the block, so pointers into it stay valid.
    chunk.Resize(4);
    EXPECT_EQ(chunk.AsPtr<void>(), before);

    // With false the old bytes stay and the fill goes to the new ones alone: four a, then four b.
    // On shrinking the fill is not used, and with true it overwrites the whole chunk.
    chunk.ResizeChunk(8, false, 'b');
    EXPECT_EQ(std::string(chunk.AsPtr<char>(), 8), "aaaabbbb");
    chunk.ResizeChunk(2, false, 'c');
    EXPECT_EQ(std::string(chunk.AsPtr<char>(), 2), "aa");
    chunk.ResizeChunk(3, true, 'd');
    EXPECT_EQ(std::string(chunk.AsPtr<char>(), 3), "ddd");

    chunk.Resize(0);
    EXPECT_EQ(chunk.GetSize(), 0u);
    EXPECT_EQ(chunk.AsPtr<void>(), nullptr);
}

TEST(KqResizableChunk, RefusalsAndTheirMessages)
{
    struct Case
    {
        const char *name;
        // A plain function pointer takes lambdas without captures, so the chunk comes in as a
        // parameter.
        void (*operation)(KqResizableChunk &);
        const char *message;
        const char *trail;
    };
    // The filled resize goes through Resize, so its trail has two lines, the inner method first.
    // Offset 4 is already refused on a four-byte chunk, whose usable offsets run from 0 to 3.
    const Case cases[] = {
        {"negative size", [](KqResizableChunk &c) { c.Resize(-2); },
         "lNewSize, value -2, must be non-negative.", "Resize() of KqResizableChunk"},
        {"negative size filled", [](KqResizableChunk &c) { c.ResizeChunk(-2, true, 0); },
         "lNewSize, value -2, must be non-negative.",
         "Resize() of KqResizableChunk\r\nResizeChunk() of KqResizableChunk"},
        {"offset at size", [](KqResizableChunk &c) { c.AsPtrAtOffset<char>(4); },
         "index (value=4) is out of range [0, 4]", "AsPtrAtOffset<char>() of KqResizableChunk"},
        {"offset -1", [](KqResizableChunk &c) { c.AsPtrAtOffset<void>(-1); },
         "index (value=-1) is out of range [0, 4]", "AsPtrAtOffset<void>() of KqResizableChunk"},
        {"must be empty", [](KqResizableChunk &c) { c.CheckEmpty(true); }, "chunk must be empty",
         ""},
    };
    for (const Case &c : cases) {
        KqResizableChunk chunk(4, 'q');
        try {
            c.operation(chunk);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (KqException &error) {
            EXPECT_STREQ(error.GetMessage(), c.message) << c.name;
            EXPECT_STREQ(error.GetClassName(), "KqResizableChunk") << c.name;
            EXPECT_STREQ(error.GetCallpath(), c.trail) << c.name;
        }
        // A refused operation leaves the size alone, whichever check raised it.
        EXPECT_EQ(chunk.GetSize(), 4u) << c.name;
    }

    KqResizableChunk empty;
    // An empty chunk has no valid offset, not even 0.
    EXPECT_THROW(empty.AsPtrAtOffset<char>(0), KqException);
    EXPECT_NO_THROW(empty.CheckEmpty(true));
    try {
        empty.CheckEmpty(false);
        FAIL() << "no exception";
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "chunk must not be empty");
    }
}

TEST(KqResizableChunk, CopyFromCutsCountAndGrowsTarget)
{
    KqResizableChunk source(5);
    std::memcpy(source.AsPtr<char>(), "hello", 5);

    KqResizableChunk target(2, '-');
    // The arguments after the source are count, source offset and target offset. The count is cut
    // to 5-3=2, and the target grows from 2 to 1+2=3 bytes while its byte 0 is kept.
    target.CopyFrom(source, 100, 3, 1); // only "lo" remains from offset 3
    ASSERT_EQ(target.GetSize(), 3u);
    EXPECT_EQ(std::string(target.AsPtr<char>(), 3), "-lo");

    // Overlapping move inside one chunk.
    source.CopyFrom(source, 4, 0, 1);
    // "hell" moves up by one place. Copying byte by byte from the front would overwrite its own
    // source and give "hhhhh".
    EXPECT_EQ(std::string(source.AsPtr<char>(), 5), "hhell");
}

TEST(KqResizableChunk, CopiesAreDeep)
{
    KqResizableChunk original(3, 'a');
    KqResizableChunk copy(original);
    std::unique_ptr<KqResizableChunk> clone = original.Clone();
    // The change comes after both copies were made, so a shared buffer would show up in them.
    original.AsPtr<char>()[0] = 'z';
    EXPECT_EQ(std::string(copy.AsPtr<char>(), 3), "aaa");
    EXPECT_EQ(std::string(clone->AsPtr<char>(), 3), "aaa");

    KqResizableChunk assigned(10, 'b');
    assigned = original;
    EXPECT_EQ(assigned.GetSize(), 3u);
    EXPECT_EQ(std::string(assigned.AsPtr<char>(), 3), "zaa");
    // The alias turns the next line into a self-assignment, which must not release the bytes
    // before they are read.
    KqResizableChunk &same = assigned;
    assigned = same;
    EXPECT_EQ(std::string(assigned.AsPtr<char>(), 3), "zaa");
}

} // namespace
