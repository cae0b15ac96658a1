/*
 * Checks the on-disk form of list files and its upkeep: header, free list, payload blocks and
 * linked nodes. The fixture prepares a file for one list, and its helpers read and write raw
 * 8-byte words, so offsets are checked apart from the list code's own view. A free block keeps its
 * size in word 0 and the offset of the next free block in word 1; a node keeps its payload in word
 * 0 and the next node's offset in word 1, with 0 ending either chain. Iterators hold region locks
 * while they live, so their scopes end before the list is walked again.
 */
#include "tests/kq/core/IOTestFiles.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIOList.h"
#include "kq/core/KqIOListOfLists.h"
#include "kq/core/KqIOUnbuffered.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kReadWrite = KQIO_READ | KQIO_WRITE | KQIO_CREATE;
using Blocks = std::vector<std::pair<nativeint, nativeint>>; // offset, size

// Gives the value as eight bytes, lowest first, to be compared with raw file contents: 0x021C
// becomes 1C 02 and six zero bytes.
std::string Word(uint64_t value)
{
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

class KqIOListTest : public ::testing::Test
{
protected:
    KqIOListTest() : m_path(m_dir / "log.klg"), m_file(m_path.c_str(), kReadWrite)
    {
        // A header for one list takes 32 bytes, so the first block allocated after it lies at
        // offset 32.
        KqIOListBase::PrepareFile(m_file, 1);
    }

    uint64_t ReadWordAt(nativeint offset)
    {
        KqIOProxy at(m_file, offset);
        return at.ReadUnsignedNative();
    }

    void WriteWordAt(nativeint offset, uint64_t value)
    {
        KqIOProxy at(m_file, offset);
        at.WriteUnsignedNative(value);
    }

    // The free list as (offset, size) pairs, walked from the header.
    Blocks FreeList()
    {
        Blocks blocks;
        // Offset 16 in the header links to the first free block and is 0 when there is none. Free
        // blocks {32, 16} and {96, 16} are stored as 32 at offset 16, 96 at offset 40 and 0 at
        // offset 104.
        for (nativeint at = static_cast<nativeint>(ReadWordAt(16)); at != 0;
             at = static_cast<nativeint>(ReadWordAt(at + 8)))
            blocks.emplace_back(at, static_cast<nativeint>(ReadWordAt(at)));
        return blocks;
    }

    // Grows the file to size bytes and frees the given blocks in order.
    void SetUpFreeBlocks(nativeint size, const Blocks &blocks)
    {
        KqIOListBase list(m_file);
        // Adds only the missing bytes: for size 112 behind a 32-byte header it takes 80. They
        // count as used until they are freed below.
        list.AllocateFromEnd(size - m_file.GetFileSize64());
        for (const auto &[offset, length] : blocks)
            list.Free(offset, length);
        // The blocks must be given in ascending order and must not touch, or Free() would reorder
        // or merge them and this check would fail. ASSERT_EQ leaves only this helper; the calling
        // test runs on.
        ASSERT_EQ(FreeList(), blocks);
    }

    // The payload word (word 0) of every node of list 0.
    std::vector<uint64_t> ListValues()
    {
        std::vector<uint64_t> values;
        for (KqIOListBase::void_iterator it(m_file, KqIOListBase::ListHead(0), KQLOCK_READ);
             !it.GetIsEnd(); ++it)
            values.push_back(ReadWordAt(it.GetPosition()));
        return values;
    }

    // Allocates a node whose word 0 holds value and links it in before the
    // iterator's current element.
    void InsertNode(KqIOListBase &list, KqIOListBase::void_iterator &it, uint64_t value)
    {
        // Two words make a node of 16 bytes. Only the payload word is written here, before the
        // node is linked in; Insert() takes care of the link word.
        nativeint node = list.Allocate(16);
        WriteWordAt(node, value);
        KqIOListBase::accessor_base cursor(m_file, node);
        it.Insert(cursor);
    }

    // Members are built in the order of declaration: m_file opens m_path, which is made from
    // m_dir, so these three must keep their order.
    ScratchDir m_dir;
    std::string m_path;
    KqIOUnbuffered m_file;
};

TEST_F(KqIOListTest, PreparedFileHoldsTheHeaderOnly)
{
    // The 32 bytes are the name, the version word and two empty links: the free list at 16 and
    // list 0 at 24.
    std::string expected =
        std::string("ListFile") + "\x1C\x02" + std::string(6, '\0') + Word(0) + Word(0);
    EXPECT_EQ(ReadWholeFile(m_path), expected);

    // Preparing a file again replaces its header: 24 fixed bytes and 8 for each of three lists
    // make 48.
    KqIOListBase::PrepareFile(m_file, 3);
    EXPECT_EQ(m_file.GetFileSize64(), 48);
    try {
        KqIOListBase::PrepareFile(m_file, 0);
        FAIL() << "no exception";
    } catch (KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "List files require at least one list");
        EXPECT_STREQ(e.GetCallpath(), "PrepareFile() of KqIOListBase");
    }
}

TEST_F(KqIOListTest, ListsCheckTheFileTheyAreBoundTo)
{
    EXPECT_NO_THROW(KqIOList<void>(m_file, KqIOListBase::ListHead(0)));
    struct Case
    {
        const char *name;
        std::string bytes;
        const char *message;
    };
    // Each case goes wrong in one way: a wrong name, a wrong version after the right name, and
    // four bytes where the name alone needs eight. The first two are ten bytes long and must not
    // fail as too short, so two version bytes have to be enough for the check.
    const Case cases[] = {
        {"other data", "NotAList\x1C\x02", "Bound-to file is not a list file"},
        {"other version", std::string("ListFile") + "\x1D\x02",
         "List file is of an unsupported version"},
        {"too short", "List", "Unable to read"},
    };
    for (const Case &c : cases) {
        std::string path = m_dir / "other.dat";
        WriteWholeFile(path, c.bytes);
        KqIOUnbuffered file(path.c_str(), kReadWrite);
        try {
            KqIOListOfLists<void, void> list(file, 16);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (KqException &e) {
            // rfind() with position 0 can match only at the start, so the message may go on after
            // the expected text.
            EXPECT_EQ(std::string(e.GetMessage()).rfind(c.message, 0), 0u)
                << c.name << ": " << e.GetMessage();
        }
    }
    // A file that is not open is not examined.
    KqIOUnbuffered closed;
    EXPECT_NO_THROW(KqIOList<void>(closed, 16));
}

TEST_F(KqIOListTest, PayloadBlocksHoldTheirSizeAndBytes)
{
    KqIOListBase list(m_file);
    // A payload block starts with its own size in four bytes and is rounded up to a multiple of
    // 16: 4 + 12 bytes fill 16 exactly, while 4 + 13 = 17 bytes need 32.
    EXPECT_EQ(list.AppendSerializedObject("abcdefghijkl", 12), 32);
    EXPECT_EQ(list.AppendSerializedObject("abcdefghijklm", 13), 48);
    EXPECT_EQ(m_file.GetFileSize64(), 80);
    std::string bytes = ReadWholeFile(m_path);
    // The length 4 is passed because the prefix holds zero bytes, at which a plain literal would
    // end.
    EXPECT_EQ(bytes.substr(32, 16), std::string("\x10\0\0\0", 4) + "abcdefghijkl");
    EXPECT_EQ(bytes.substr(48, 17), std::string("\x20\0\0\0", 4) + "abcdefghijklm");
}

TEST_F(KqIOListTest, AllocateTakesTheFrontOfTheFirstFit)
{
    struct Case
    {
        const char *name;
        Blocks before;
        nativeint request;
        nativeint result;
        Blocks after;
    };
    // A larger block gives up its front, so the remainder starts later: taking 16 from {64, 48}
    // leaves {80, 32}. If no block is large enough, the free list stays as it is and the new block
    // starts at the old end of the file, 112.
    const Case cases[] = {
        {"split", {{64, 48}}, 16, 64, {{80, 32}}},
        {"exact", {{64, 48}}, 48, 64, {}},
        {"first fit skips small blocks", {{32, 16}, {64, 48}}, 32, 64, {{32, 16}, {96, 16}}},
        {"none fits: from the end", {{64, 16}}, 32, 112, {{64, 16}}},
    };
    for (const Case &c : cases) {
        // The cases share one file. Without a new header, free blocks left by the case before
        // could fail the check in SetUpFreeBlocks().
        KqIOListBase::PrepareFile(m_file, 1);
        SetUpFreeBlocks(112, c.before);
        KqIOListBase list(m_file);
        EXPECT_EQ(list.Allocate(c.request), c.result) << c.name;
        EXPECT_EQ(FreeList(), c.after) << c.name;
    }
}

TEST_F(KqIOListTest, FreeKeepsTheListOrderedAndMerged)
{
    struct Case
    {
        const char *name;
        Blocks before;
        nativeint offset;
        nativeint size;
        Blocks after;
    };
    // Two blocks join when the offset plus size of one is the offset of the other. In the first
    // case 64 + 32 = 96 and 96 + 16 = 112, so three pieces become one of 64 bytes. A block that
    // touches none is linked in by its offset, not by the time of its release.
    const Case cases[] = {
        {"joins both neighbours", {{64, 32}, {112, 16}}, 96, 16, {{64, 64}}},
        {"joins the block after", {{64, 16}}, 48, 16, {{48, 32}}},
        {"joins the block before", {{32, 16}}, 48, 16, {{32, 32}}},
        {"stands apart, first", {{96, 16}}, 32, 16, {{32, 16}, {96, 16}}},
        {"stands apart, last", {{32, 16}}, 96, 32, {{32, 16}, {96, 32}}},
    };
    for (const Case &c : cases) {
        KqIOListBase::PrepareFile(m_file, 1);
        // 128 bytes reach to the end of the furthest block used here, 96 + 32.
        SetUpFreeBlocks(128, c.before);
        KqIOListBase list(m_file);
        list.Free(c.offset, c.size);
        EXPECT_EQ(FreeList(), c.after) << c.name;
    }
}

TEST_F(KqIOListTest, SizesMustBeMultiplesOfSixteen)
{
    KqIOListBase list(m_file);
    try {
        // 24 is a multiple of the word size but not of 16; the request is refused, not rounded up.
        list.Allocate(24);
        FAIL() << "no exception";
    } catch (KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "Must allocate a multiple of 16 bytes from list");
    }
    try {
        list.Free(32, 8);
        FAIL() << "no exception";
    } catch (KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "Cannot free blocks unless they are a multiple of 16 bytes");
    }
}

TEST_F(KqIOListTest, RewriteKeepsOrMovesTheBlock)
{
    KqIOListBase list(m_file);
    // Grows out of its block: the block is freed and, joined with the free
    // block after it, reused.
    nativeint small = list.AppendSerializedObject("0123456789ab", 12);
    // The block comes from the end of the file, at 48. Giving it back leaves a free block right
    // behind the small one.
    list.Free(list.Allocate(16), 16);
    ASSERT_EQ(FreeList(), (Blocks{{48, 16}}));
    // 4 + 20 bytes need a block of 32. The old block at 32 joins {48, 16} to make {32, 32}, which
    // fits exactly, so the object grows and still keeps its offset.
    nativeint moved = list.RewriteSerializedObject(small, "0123456789abcdefghij", 20);
    EXPECT_EQ(moved, 32);
    EXPECT_EQ(FreeList(), Blocks{});
    EXPECT_EQ(ReadWholeFile(m_path).substr(32, 24),
              std::string("\x20\0\0\0", 4) + "0123456789abcdefghij");

    // Shrinks inside a 48-byte block: the tail is freed.
    nativeint large = list.AppendSerializedObject(std::string(40, 'x').c_str(), 40);
    // 4 + 10 bytes need only 16 of the 48, so the object stays in place and the 32 bytes behind it
    // become free.
    EXPECT_EQ(list.RewriteSerializedObject(large, "short text", 10), large);
    EXPECT_EQ(FreeList(), (Blocks{{large + 16, 32}}));
}

TEST_F(KqIOListTest, IteratorInsertsDropsAndWalks)
{
    KqIOListBase list(m_file);
    {
        KqIOListBase::void_iterator it(m_file, KqIOListBase::ListHead(0), KQLOCK_WRITE);
        EXPECT_TRUE(it.GetIsEnd());
        // Inserting at the end appends, and the iterator stays at the end.
        InsertNode(list, it, 1);
        InsertNode(list, it, 2);
        EXPECT_TRUE(it.GetIsEnd());
        try {
            it.Drop();
            FAIL() << "no exception";
        } catch (KqException &e) {
            EXPECT_STREQ(e.GetMessage(), "Cannot drop the end() iterator");
        }
        // Stepping past the end would follow the header's version as a link.
        EXPECT_THROW(++it, KqException);
    }
    EXPECT_EQ(ListValues(), (std::vector<uint64_t>{1, 2}));
    // The first node took the block after the header; the list's link
    // points to it and its link to the second.
    EXPECT_EQ(ReadWordAt(24), 32u);
    // Node 1 lies at 32 with its link word at 40; node 2 lies at 48 with its link word at 56,
    // where 0 ends the list.
    EXPECT_EQ(ReadWordAt(40), 48u);
    EXPECT_EQ(ReadWordAt(56), 0u);

    {
        KqIOListBase::void_iterator it(m_file, KqIOListBase::ListHead(0), KQLOCK_WRITE);
        InsertNode(list, it, 0); // before the first
        // Insert() leaves the iterator on the element it stood on, not on the new node.
        EXPECT_EQ(ReadWordAt(it.GetPosition()), 1u);
        ++it;
        // The offset is kept because Drop() moves the iterator on, and the block is given back in
        // a separate call.
        nativeint dropped = it.GetPosition();
        it.Drop(); // drops 2; stands on the end
        EXPECT_TRUE(it.GetIsEnd());
        list.Free(dropped, 16);
    }
    EXPECT_EQ(ListValues(), (std::vector<uint64_t>{0, 1}));
    {
        KqIOListBase::void_iterator it(m_file, KqIOListBase::ListHead(0), KQLOCK_WRITE);
        // No node comes before this one, so it is the list's own link in the header that must now
        // lead to 1.
        it.Drop(); // drops 0; stands on 1
        EXPECT_EQ(ReadWordAt(it.GetPosition()), 1u);
    }
    EXPECT_EQ(ListValues(), (std::vector<uint64_t>{1}));
}

TEST_F(KqIOListTest, IteratorHoldsItsWordsAgainstOtherOpeners)
{
    KqIOListBase list(m_file);
    {
        KqIOListBase::void_iterator it(m_file, KqIOListBase::ListHead(0), KQLOCK_WRITE);
        InsertNode(list, it, 7);
    }
    KqIOUnbuffered other(m_path.c_str(), KQIO_READ | KQIO_WRITE);
    {
        KqIOListBase::void_iterator it(m_file, KqIOListBase::ListHead(0), KQLOCK_WRITE);
        nativeint node = it.GetPosition();
        // The list's link word and the node's word 0 are held.
        EXPECT_FALSE(other.TryLock(KQLOCK_READ, 24, 8));
        EXPECT_FALSE(other.TryLock(KQLOCK_READ, node, 8));
        // The link word is not held until the iterator steps over it.
        EXPECT_TRUE(other.TryLock(KQLOCK_READ, node + 8, 8));
        other.UnLock(KQLOCK_READ, node + 8, 8);
        ++it;
        // Hand over hand: the head's link and the node's word 0 are let go,
        // the node's link word is held.
        EXPECT_TRUE(other.TryLock(KQLOCK_READ, 24, 8));
        other.UnLock(KQLOCK_READ, 24, 8);
        EXPECT_TRUE(other.TryLock(KQLOCK_READ, node, 8));
        other.UnLock(KQLOCK_READ, node, 8);
        EXPECT_FALSE(other.TryLock(KQLOCK_READ, node + 8, 8));

        // A copy takes the held word once more: the word stays held until
        // both have let go.
        {
            KqIOListBase::void_iterator copy(it);
        }
        EXPECT_FALSE(other.TryLock(KQLOCK_READ, node + 8, 8));
    }
    // Length 0 covers the whole file, so this succeeds only if the iterator left no lock behind.
    EXPECT_TRUE(other.TryLock(KQLOCK_WRITE, 0, 0));
}

TEST_F(KqIOListTest, WorksThroughTheBufferedFile)
{
    std::string path = m_dir / "buffered.klg";
    KqIO file(path.c_str(), kReadWrite);
    KqIOListBase::PrepareFile(file, 2);
    KqIOListBase list(file);
    // The header for two lists takes 40 bytes. The payload needs 4 + 3 bytes, rounded up to 16,
    // and lies at 40; the node follows at 56 and the file ends at 72.
    nativeint payload = list.AppendSerializedObject("xyz", 3);
    nativeint node = list.Allocate(16);
    {
        KqIOProxy at(file, node);
        at.WriteUnsignedNative(static_cast<uint64_t>(payload));
    }
    {
        KqIOListBase::void_iterator it(file, KqIOListBase::ListHead(1), KQLOCK_WRITE);
        KqIOListBase::accessor_base cursor(file, node);
        it.Insert(cursor);
    }
    // Written data may still be in the buffer, so the file is closed before its bytes are read
    // from disk.
    file.Close();
    std::string bytes = ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), 72u);
    EXPECT_EQ(bytes.substr(32, 8), Word(static_cast<uint64_t>(node))); // list 1's link
    // Only the size and the three payload bytes are compared; the other nine bytes of the block
    // are left unchecked.
    EXPECT_EQ(bytes.substr(40, 7), std::string("\x10\0\0\0xyz", 7));
    EXPECT_EQ(bytes.substr(56, 16), Word(static_cast<uint64_t>(payload)) + Word(0));
}

} // namespace
