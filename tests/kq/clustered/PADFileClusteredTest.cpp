/*
 * Puts clustered files through their whole life: the first bytes on disk, growth and shrinkage,
 * changes by key, packing, copying, blobs, rebuilding a lost index and reading an older record
 * layout. Records lie in the leaf blocks of the data file, and the .kqx index leads to them in key
 * order, so record number n is the nth key and comparing Keys with Range checks order and
 * completeness at once. Tests that look at or replace bytes on disk first close the file or commit
 * its updates, then often open it again to see what was really stored. Many use wide records, ten
 * to a leaf, so that a few dozen are enough to split leaves and nodes.
 */
#include "kq/clustered/PADFileClustered.h"

#include "ClusteredTestFiles.h"

#include "kq/clustered/CBFFile.h"
#include "kq/clustered/KqBTreeIndex.h"
#include "kq/clustered/PADClusteredProvider.h"
#include "kq/clustered/PADRecord.h"
#include "kq/core/KqFileException.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqNotImplementedError.h"
#include "kq/core/KqNullProgress.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobDescriptor.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqFieldType.h"
#include "kq/file/KqFileRecord.h"
#include "kq/index/KqTransactionOld.h"

#include "tests/support/KqMessage.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using clusteredtest::CreateClustered;
using clusteredtest::Key;
using clusteredtest::kReadWrite;

namespace {

// Every test gets its own scratch directory, so file names may repeat from test to test.
class PADFileClusteredTest : public ::testing::Test
{
protected:
    // A file of 700-byte keys and 800-byte records.
    std::unique_ptr<PADFileClustered> MakeWide(const std::string &name = "wide.kqf")
    {
        // The fields take 799 bytes and the null bitmap one more, which makes 800. A leaf of 8192
        // bytes has 8184 left after its head and so holds ten records, twice the leaf degree of 5.
        // The last argument makes the first field the primary key.
        return CreateClustered(dir / name, {{"Key", 'A', 700}, {"Value", 'A', 99}}, 1);
    }

    void Add(PADFileClustered &file, int key, const char *value = "v")
    {
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        record->PutAlpha(0, Key(key).c_str());
        record->PutAlpha(1, value);
        file.DataAdd(*record);
    }

    // Reads the keys back by record number, which starts at 1. Each read finds its leaf through
    // the index, so a wrong count or child in the tree shows up as a wrong, missing or repeated
    // key.
    std::vector<std::string> Keys(PADFileClustered &file)
    {
        std::vector<std::string> keys;
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        for (int32_t i = 1; i <= file.GetNumRecords(); ++i) {
            file.GotoRecord(i, record.get());
            // Larger than the 700-byte key field, so a full key fits with its terminating null.
            char text[800];
            record->GetAlpha(0, text, sizeof text, true);
            keys.push_back(text);
        }
        return keys;
    }

    // Both ends are included; a first above last gives an empty list.
    std::vector<std::string> Range(int first, int last)
    {
        std::vector<std::string> keys;
        for (int i = first; i <= last; ++i)
            keys.push_back(Key(i));
        return keys;
    }

    // Sees only what has reached the disk, so an open file must be closed or have its updates
    // committed first.
    std::string Bytes(const std::string &name) { return ReadWholeFile(dir / name); }

    ScratchDir dir{"clustered"};
};

TEST_F(PADFileClusteredTest, StartsWithAnEmptyLeafAndAOneNodeIndex)
{
    std::unique_ptr<PADFileClustered> file = MakeWide();
    EXPECT_EQ(file->GetNumRecords(), 0);
    // A file without records reports 1.0, not 0.
    EXPECT_DOUBLE_EQ(file->GetFractionUsed(), 1.0);
    // Closing the file writes out header and root, which are read as raw bytes below.
    file.reset();

    std::string data = Bytes("wide.kqf");
    ASSERT_EQ(data.size(), 8192u);
    EXPECT_EQ(data.substr(0, 8), std::string("LEAF\0\0\0\0", 8));
    // Everything after the tag is zero, the record count as well as the unused room for records.
    EXPECT_EQ(data.find_first_not_of('\0', 8), std::string::npos);

    std::string index = Bytes("wide.kqx");
    ASSERT_EQ(index.size(), 8192u);
    // Strings that hold null bytes are given with their length, because a plain literal would end
    // at the first null. Numbers are stored low byte first: 12 02 is 0x0212 or 530, BC 02 is 700
    // and 00 20 is 8192.
    std::string header = std::string("Quorvale") + "B(+)-Tree Primary Index" + '\0' +
                         std::string("\x12\x02\0\0", 4) +       // version 530
                         std::string("\0\0\0\0\0\0\0\0", 8) +   // root 0, height 0
                         std::string("\x02\0\0\0", 4) +         // t = 2
                         std::string("\xFF\xFF\xFF\xFF", 4) +   // no free node
                         "PAD Clustered Leaf Provider" + '\0' + //
                         std::string("\x1C\x02\0\0", 4) +       // version 540
                         std::string("\x05\0\0\0", 4) +         // leaf degree 5
                         std::string("\xBC\x02\0\0", 4) +       // key of 700 bytes
                         std::string("\0\x20\0\0", 4) +         // leaves of 8192 bytes
                         std::string("\xFF\xFF\xFF\xFF", 4) +   // no free block
                         std::string("\x01\0\0\0\0\0", 6);      // one key field, number 0
    // Only the bytes up to the key field number are compared; the rest of the header page is left
    // open.
    EXPECT_EQ(index.substr(0, header.size()), header);
    // The root: no key, pair 0 at leaf block 0.
    EXPECT_EQ(index.substr(4096, 16), std::string(16, '\0'));
}

TEST_F(PADFileClusteredTest, DumpsASmallTree)
{
    std::unique_ptr<PADFileClustered> file = MakeWide();
    // Ten records fill the first leaf. The eleventh makes it split into halves of five, so keys 1
    // to 5 stay in block 0 and keys 6 to 11 end up in block 1. That is why the second leaf starts
    // at sequence number 5 with key K00006.
    for (int i = 1; i <= 11; ++i)
        Add(*file, i);
    KqString text;
    file->GetBTreeIndex()->Dump(text);
    EXPECT_EQ(std::string(text.GetCString()),
              "Index is a B(+)-Tree of height 0 with root of 0\r\n"
              "Keys have a length of 700\r\n"
              "Internal minimum degree is 2 and leaf minimum degreee is 5\r\n"
              "There are 11 records in the data file\r\n"
              "|\r\n"
              "|- Leaf at child pointer      0 with local sequence number      0, initial key "
              "unknown\r\n"
              "|- Leaf at child pointer      1 with local sequence number      5, initial key is "
              "A:K00006\r\n"
              "|\r\n");
}

TEST_F(PADFileClusteredTest, FreesNodesAndBlocksForReuse)
{
    std::unique_ptr<PADFileClustered> file = MakeWide();
    // Sixty records bring the tree to a height of at least 1, so that shrinking it later has inner
    // nodes to free.
    for (int i = 1; i <= 60; ++i)
        Add(*file, i);
    ASSERT_GE(file->GetBTreeIndex()->GetHeight(), 1);
    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
    for (int i = 60; i > 3; --i) {
        // Only the key is filled in, which is enough for the removal to find the record. Going
        // from 60 down to 4 empties the leaves at the end of the key range first.
        record->PutAlpha(0, Key(i).c_str());
        file->DataRemove(*record, nullptr);
    }
    KqBTreeIndex &index = *file->GetBTreeIndex();
    EXPECT_EQ(index.GetHeight(), 0);
    // Head of the list of free nodes; -1 would mean that the merges gave no node back.
    int32_t freed = index.GetFirstFreeNode();
    ASSERT_NE(freed, -1);
    // Removing from the end cut the trailing free blocks off the data file.
    EXPECT_EQ(file->GetLeafStore()->GetBlockCount(), 1);
    // The file stays open here, so the freed pages must be written out before they are read from
    // disk.
    file->GetBTreeIndex()->CommitUpdates();
    // Page 0 of the index is the header, so node n lies in page n + 1.
    std::string page = Bytes("wide.kqx").substr(static_cast<size_t>(freed + 1) * 4096, 4096);
    for (size_t i = 0; i < page.size(); i += 4) {
        // The four bytes at offset 8 are the only ones in a freed page that may differ from the
        // fill pattern.
        if (i == 8)
            continue;
        ASSERT_EQ(page.substr(i, 4), "\xDE\xAD\xBE\xEF") << i;
    }
    EXPECT_EQ(file->GetNumRecords(), 3);
    EXPECT_EQ(Keys(*file), Range(1, 3));
    // The most recently freed node is the first one handed out again.
    for (int i = 4; i <= 60; ++i)
        Add(*file, i);
    // Growing again over the reused nodes must not bring back anything of their former content.
    EXPECT_EQ(Keys(*file), Range(1, 60));
}

TEST_F(PADFileClusteredTest, ModifiesAndMovesRecordsByKey)
{
    std::unique_ptr<PADFileClustered> file = MakeWide();
    for (int i = 1; i <= 5; ++i)
        Add(*file, i);
    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
    std::unique_ptr<KqFileRecord> old(file->GetNewRecord());
    record->PutAlpha(0, Key(9).c_str());
    record->PutAlpha(1, "moved");
    // Record 2 gets a new key and so a new place. With key 2 gone and key 9 put in last, the five
    // records end in key 9, and the returned number is its new position, 5.
    EXPECT_EQ(file->DataModify(2, *record, old.get()), 5);
    EXPECT_EQ(Keys(*file), (std::vector<std::string>{Key(1), Key(3), Key(4), Key(5), Key(9)}));
    // A modify whose new key is taken puts the old record back.
    record->PutAlpha(0, Key(3).c_str());
    // Key 3 belongs to another record, so the insert half of the change fails after the old record
    // was taken out. The list below must therefore still start with key 1.
    EXPECT_EQ(MessageOf([&] { file->DataModify(1, *record, old.get()); }),
              "Key \"A:K00003\" already exists in file");
    EXPECT_EQ(Keys(*file), (std::vector<std::string>{Key(1), Key(3), Key(4), Key(5), Key(9)}));
}

TEST_F(PADFileClusteredTest, RefusesRecordsOfAnotherLayoutAndReadOnlyChanges)
{
    std::unique_ptr<PADFileClustered> file = MakeWide();
    KqPointerVector<KqField> other;
    clusteredtest::AddFields(other, {{"Key", 'A', 700}});
    file->PackFields(other);
    // One field of 700 bytes and its bitmap make 701 bytes, which cannot stand in for a record of
    // 800.
    PADRecord shorter(other, nullptr);
    EXPECT_NE(MessageOf([&] { file->DataAdd(shorter); }).find("does not have the 800-byte layout"),
              std::string::npos);
    CBFFile notPad;
    // The writer is closed before the same file is opened for reading only.
    file.reset();
    PADFileClustered reader((dir / "wide.kqf").c_str(), KQIO_READ);
    std::unique_ptr<KqFileRecord> record(reader.GetNewRecord());
    // Getting and filling a record works on a read-only file; it is the DataAdd that is refused.
    record->PutAlpha(0, "K");
    EXPECT_NE(MessageOf([&] { reader.DataAdd(*record); }).find("open for reading only"),
              std::string::npos);
}

TEST_F(PADFileClusteredTest, RefusesLayoutsItCannotStore)
{
    struct Case
    {
        // The three layouts fail for different reasons: no key field at all, a key one byte over
        // the limit, and a record too large for its leaf. The last takes 4 + 4100 + 1 = 4105
        // bytes. One such record would fit the 8184 bytes of a leaf, but two need 8210, and a leaf
        // must hold at least two to be split.
        std::initializer_list<clusteredtest::FieldDef> fields;
        uint16_t key;
        const char *message;
    } cases[] = {
        {{{"Key", 'I', 4}}, 0, "PAD Files currently require primary indexes"},
        {{{"Key", 'A', 1013}},
         1,
         "Keys of 1013 bytes are longer than the 1012 bytes an index holds"},
        {{{"Key", 'I', 4}, {"Big", 'A', 4100}},
         1,
         "Records of 4105 bytes do not fit leaves of 8192 bytes"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets a name of its own, so the checks for leftovers cannot be disturbed by the
        // case before.
        std::string name = dir / ("bad" + std::to_string(n++) + ".kqf");
        EXPECT_EQ(MessageOf([&] { CreateClustered(name, c.fields, c.key); }), c.message);
        // A refused Create leaves nothing behind.
        EXPECT_FALSE(
            std::filesystem::exists(PADFileBase::CompanionName(name.c_str(), ".kqs").GetCString()));
        EXPECT_FALSE(std::filesystem::exists(name));
    }
    // No file of that name exists, and the message speaks of the .kqs because the field
    // description is needed before the data can be read.
    EXPECT_EQ(MessageOf([&] { PADFileClustered missing((dir / "none.kqf").c_str()); }),
              ".KQS file \"" + dir / "none.kqs" + "\" not found");
}

TEST_F(PADFileClusteredTest, CreateLeavesExistingFilesAlone)
{
    std::unique_ptr<PADFileClustered> file = MakeWide();
    Add(*file, 1);
    file.reset();
    std::string data = Bytes("wide.kqf");
    // With the description gone the file looks half missing. Create must still notice the data
    // file, leave its bytes alone and not write a new .kqs next to it.
    std::filesystem::remove(dir / "wide.kqs");
    EXPECT_EQ(MessageOf([&] { MakeWide(); }),
              "Data file \"" + dir / "wide.kqf" + "\" already exists");
    EXPECT_EQ(Bytes("wide.kqf"), data);
    EXPECT_FALSE(std::filesystem::exists(dir / "wide.kqs"));
}

TEST_F(PADFileClusteredTest, RebuildsAMissingIndexFromTheLeaves)
{
    std::unique_ptr<PADFileClustered> file = MakeWide();
    // Adding from high to low puts the blocks out of key order: the first split sends keys 36 to
    // 40 to block 1, the next sends 31 to 35 to block 2. A rebuild that took the blocks as they
    // lie would give the wrong order.
    for (int i = 40; i >= 1; --i)
        Add(*file, i);
    file.reset();
    std::filesystem::remove(dir / "wide.kqx");
    PADFileClustered reopened((dir / "wide.kqf").c_str(), kReadWrite);
    EXPECT_EQ(Keys(reopened), Range(1, 40));
    // The leaf length is stored in the index header, which is gone, so it must have been worked
    // out from the data file.
    EXPECT_EQ(reopened.GetLeafStore()->GetLeafLength(), 8192);

    // An empty data file is a file of one empty leaf of 8192 bytes.
    std::unique_ptr<PADFileClustered> empty = MakeWide("empty.kqf");
    empty.reset();
    std::filesystem::remove(dir / "empty.kqx");
    WriteWholeFile(dir / "empty.kqf", "");
    PADFileClustered fromNothing((dir / "empty.kqf").c_str(), kReadWrite);
    EXPECT_EQ(fromNothing.GetNumRecords(), 0);
    EXPECT_EQ(fromNothing.GetLeafStore()->GetLeafLength(), 8192);
}

TEST_F(PADFileClusteredTest, GuessesTheLeafLengthOfAFileWithoutIndex)
{
    // Records of 5 bytes: an int key and the bitmap.
    std::unique_ptr<PADFileClustered> file =
        CreateClustered(dir / "small.kqf", {{"Id", 'I', 4}}, 1);
    file.reset();
    std::filesystem::remove(dir / "small.kqx");
    // Lays out a record by hand: the id in four bytes, then the bitmap with its high bit set for
    // the one field.
    auto record = [](int32_t id) {
        std::string bytes(5, '\0');
        std::memcpy(bytes.data(), &id, 4);
        bytes[4] = '\x80';
        return bytes;
    };
    // Three blocks of 4096 bytes. The total is no multiple of 8192, so the usual leaf length
    // cannot be right, while 4096 finds a tag at the start of each block.
    std::string blocks(12288, '\0');
    blocks.replace(0, 8, std::string("LEAF\2\0\0\0", 8));
    blocks.replace(8, 10, record(1) + record(2));
    // A free block between two leaves, with -1 as the end of the free list. The guess must step
    // over it and also put it back on the list, which is why block 1 is expected as the first free
    // one.
    blocks.replace(4096, 8, std::string("FREE\xFF\xFF\xFF\xFF", 8));
    blocks.replace(8192, 8, std::string("LEAF\1\0\0\0", 8));
    // Offset 8200 is the third block at 8192 plus its head of 8 bytes.
    blocks.replace(8200, 5, record(3));
    WriteWholeFile(dir / "small.kqf", blocks);
    PADFileClustered guessed((dir / "small.kqf").c_str(), kReadWrite);
    EXPECT_EQ(guessed.GetLeafStore()->GetLeafLength(), 4096);
    EXPECT_EQ(guessed.GetLeafStore()->GetFirstFreeBlock(), 1);
    ASSERT_EQ(guessed.GetNumRecords(), 3);
    std::unique_ptr<KqFileRecord> read(guessed.GetNewRecord());
    for (int32_t i = 1; i <= 3; ++i) {
        guessed.GotoRecord(i, read.get());
        EXPECT_EQ(read->GetLong(0), i);
    }
    // The file is closed before its index is deleted and its data replaced, so it cannot write
    // over them later.
    guessed.Close();

    std::filesystem::remove(dir / "small.kqx");
    // Four bytes are less than the head of a single block, so neither a leaf length nor a record
    // count can be taken from them.
    WriteWholeFile(dir / "small.kqf", "LEAF");
    EXPECT_EQ(
        MessageOf([&] { PADFileClustered tooShort((dir / "small.kqf").c_str(), kReadWrite); }),
        "The index file, \"" + dir / "small.kqx" +
            "\", does not exist and not enough information exists in the data file to "
            "regenerate it");
}

// A source that notes the order in which its records are read.
class LoggingSource : public CBFFile
{
public:
    using CBFFile::CBFFile;
    // Passes the call on after noting the number, so the reader gets the same record as from a
    // plain CBFFile.
    void GotoRecord(int32_t recordNumber, KqFileRecord *target) override
    {
        order.push_back(recordNumber);
        CBFFile::GotoRecord(recordNumber, target);
    }
    std::vector<int32_t> order;
};

TEST_F(PADFileClusteredTest, CreatesFromAnotherFileInKeyOrder)
{
    dir.Write("source.kqs",
              "[FileInfo]\r\nNumberOfFields=1\r\nRecordLength=4\r\nPrimaryKeyFields=1\r\n"
              "[Field1]\r\nFieldName=Id\r\nType=3\r\nLength=4\r\nByteOffset=0\r\n"
              "NumberOfBits=32\r\n");
    // Five records of one number each, high byte first: 50, 10, 40, 20 and 30. The length of 20 is
    // given because the text is full of null bytes.
    dir.Write("source.cbf", std::string("\0\0\0\x32\0\0\0\x0A\0\0\0\x28\0\0\0\x14\0\0\0\x1E", 20));
    LoggingSource source((dir / "source.cbf").c_str(), KQIO_READ);
    PADFileClustered copy;
    copy.CreateFrom((dir / "copy.kqf").c_str(), source, KqGlobalNullProgress, nullptr);
    EXPECT_EQ(source.order, (std::vector<int32_t>{1, 3, 5, 2, 4}));
    ASSERT_EQ(copy.GetNumRecords(), 5);
    std::unique_ptr<KqFileRecord> read(copy.GetNewRecord());
    for (int32_t i = 1; i <= 5; ++i) {
        copy.GotoRecord(i, read.get());
        // Whatever the source's own order, the copy numbers its records by key, so record i holds
        // 10 * i.
        EXPECT_EQ(read->GetNumber(0), 10.0 * i);
    }
}

class Canceling : public KqNullProgress
{
public:
    // Asks for a stop at the first chance, which makes packing give up while it is still copying.
    bool GetContinue() override { return false; }
};

TEST_F(PADFileClusteredTest, PacksIntoFewerBlocks)
{
    std::unique_ptr<PADFileClustered> file = MakeWide();
    for (int i = 1; i <= 100; ++i)
        Add(*file, i);
    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
    // Takes out keys 1, 4, 7 and so on up to 100. That is 34 of 100 records spread over all
    // leaves, so the 66 left over sit in loosely filled blocks.
    for (int i = 1; i <= 100; i += 3) {
        record->PutAlpha(0, Key(i).c_str());
        file->DataRemove(*record, nullptr);
    }
    std::vector<std::string> keys = Keys(*file);
    uint32_t before = KqIOInterface::GetFileSize((dir / "wide.kqf").c_str());
    file->PackData(KqGlobalNullProgress);
    // Read through the same object, which must go on working on the packed files.
    EXPECT_EQ(Keys(*file), keys);
    EXPECT_LT(KqIOInterface::GetFileSize((dir / "wide.kqf").c_str()), before);
    // The packed copies took the places of the files; none is left over.
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().stem(), "wide") << entry.path();
}

TEST_F(PADFileClusteredTest, PackingLeavesReadableFilesWhereverItStops)
{
    // Step 0 cancels the copying; 1 to 6 fail after the step of that number. Each round has its
    // own file, so one failure cannot hide the effect of another.
    for (int step = 0; step <= 6; ++step) {
        SCOPED_TRACE(step);
        std::string name = "pack" + std::to_string(step) + ".kqf";
        std::unique_ptr<PADFileClustered> file = MakeWide(name);
        for (int i = 30; i >= 1; --i)
            Add(*file, i);
        if (step == 0) {
            // Cancelled while copying.
            Canceling cancel;
            EXPECT_EQ(MessageOf([&] { file->PackData(cancel); }),
                      "File packing cancelled by user.");
        } else {
            // The hook is set on the class, not on this file, so it would act on every later
            // packing too. MessageOf catches the exception, and so the line that clears the hook
            // is reached.
            PADFileClustered::SetPackStepHook([step](int at) {
                if (at == step)
                    KqThrowException("failure after step %d", "Test", at);
            });
            EXPECT_EQ(MessageOf([&] { file->PackData(KqGlobalNullProgress); }),
                      "failure after step " + std::to_string(step));
            PADFileClustered::SetPackStepHook(nullptr);
        }
        // Checked twice: on the object that went through the failure, then on the files after
        // closing and opening them, since either could be left with a half-made change.
        EXPECT_EQ(Keys(*file), Range(1, 30));
        file.reset();
        PADFileClustered reopened((dir / name).c_str(), kReadWrite);
        EXPECT_EQ(Keys(reopened), Range(1, 30));
    }
    // No packed copy is left behind.
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path())) {
        std::string file = entry.path().filename().string();
        // A search from position 0 going backwards matches only at the start of the name, so this
        // checks for a prefix.
        EXPECT_EQ(file.rfind("pack", 0), 0u) << file;
    }
}

TEST_F(PADFileClusteredTest, PackingFreesExactlyTheBlobsNoRecordHolds)
{
    std::unique_ptr<PADFileClustered> file =
        CreateClustered(dir / "blobs.kqf", {{"Id", 'I', 4}, {"Data", 'B', 5}}, 1);
    // Each record brings a blob of its own, and these two must still be in use after packing.
    for (int32_t i = 1; i <= 2; ++i) {
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        record->PutLong(0, i);
        KqBlob blob("0123456789", 10);
        record->PutBLOB(1, blob);
        file->DataAdd(*record);
    }
    KqBlobFile &blobs = *file->GetBlobFile();
    // A blob counted as used that no record holds, as a crash between the
    // two steps of a change leaves it, and one already freed.
    int32_t freed = blobs.AddBlob(new KqBlob("ABCDEFGHIJ", 10));
    // Raising the count by hand makes the blob look held, although no record refers to it.
    blobs.IncrementReferenceCount(freed);
    int32_t orphan = blobs.AddBlob(new KqBlob("abcdefghij", 10));
    blobs.IncrementReferenceCount(orphan);
    blobs.WriteDescriptors();
    // Both blobs are first written as used and only then is this one freed, so the table on disk
    // has a real free entry and not one that was never used.
    blobs.FreeDescriptor(freed);
    blobs.WriteDescriptors();
    // (A table written past the one before it may add a free area.)
    ASSERT_GE(blobs.GetNumDescriptors(), 4);
    // Without this state the checks after packing would prove nothing: one blob must be wrongly in
    // use, the other already free.
    ASSERT_TRUE(blobs.GetDescriptor(orphan).GetIsInUse());
    ASSERT_FALSE(blobs.GetDescriptor(freed).GetIsInUse());
    file->PackData(KqGlobalNullProgress);
    // Fetched again from the file, because packing may have put another store in place of the one
    // used above. The check further down tests the table's size first, so it does not ask for a
    // descriptor that has been dropped.
    KqBlobFile &packed = *file->GetBlobFile();
    EXPECT_TRUE(packed.GetDescriptor(1).GetIsInUse());
    EXPECT_TRUE(packed.GetDescriptor(2).GetIsInUse());
    // The orphan is freed and the free one stays free (free descriptors at
    // the end of the table are dropped from it).
    for (int32_t n : {orphan, freed})
        EXPECT_TRUE(n > packed.GetNumDescriptors() || !packed.GetDescriptor(n).GetIsInUse()) << n;
    // Blobs that stay in use must also keep their bytes, not just their descriptors, so both are
    // read back through their records.
    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
    for (int32_t i = 1; i <= 2; ++i) {
        file->GotoRecord(i, record.get());
        KqBlob blob;
        record->GetBLOB(1, blob);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(blob.GetBytes()), blob.GetLength()),
                  "0123456789");
    }
    // The store still hands out space: its free lists are whole.
    int32_t again = packed.AddBlob(new KqBlob("klmnopqrst", 10));
    // The new blob gets its count and is written before it is fetched, the same order as for the
    // blobs above.
    packed.IncrementReferenceCount(again);
    packed.WriteDescriptors();
    KqBlob back;
    packed.GetBlob(again, back);
    EXPECT_EQ(back.GetLength(), 10u);
}

TEST_F(PADFileClusteredTest, CopiesTheBlobStoreWithTheData)
{
    {
        // The inner block closes the source file before it is copied.
        std::unique_ptr<PADFileClustered> file =
            CreateClustered(dir / "blobs.kqf", {{"Id", 'I', 4}, {"Data", 'B', 5}}, 1);
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        record->PutLong(0, 1);
        KqBlob blob("0123456789", 10);
        record->PutBLOB(1, blob);
        file->DataAdd(*record);
    }
    // The target comes first and the source second. The object doing the copying has no file open
    // itself.
    PADFileClustered().Copy((dir / "copy.kqf").c_str(), (dir / "blobs.kqf").c_str(), 0, true, true);
    PADFileClustered copy((dir / "copy.kqf").c_str(), kReadWrite);
    ASSERT_EQ(copy.GetNumRecords(), 1);
    std::unique_ptr<KqFileRecord> record(copy.GetNewRecord());
    copy.GotoRecord(1, record.get());
    KqBlob blob;
    record->GetBLOB(1, blob);
    // Opening the copy and counting its record would not show a missing blob store; reading the
    // blob's bytes does.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(blob.GetBytes()), blob.GetLength()),
              "0123456789");
}

// Keys whose low bytes, read two bytes early under the current layout, sort
// before the record in front of them: the mark of the older layout.
constexpr int32_t kOldBase = 0x10000000;

// Writes a file in the older record layout, whose records carry extra
// bytes after the bitmap, with its index.
void WriteOldLayout(const std::string &name, int count)
{
    std::initializer_list<clusteredtest::FieldDef> defs = {
        {"Id", 'I', 4}, {"a", 'L', 1}, {"b", 'L', 1}, {"c", 'L', 1},
        {"d", 'L', 1},  {"e", 'L', 1}, {"f", 'L', 1}, {"g", 'L', 1}};
    // The returned file is closed at once. It is made for its companion files; data and index are
    // written again below in the older layout.
    CreateClustered(name, defs, 1);
    KqPointerVector<KqField> fields;
    clusteredtest::AddFields(fields, defs);
    PADFileClustered().PackFields(fields);
    PADRecord record(fields, nullptr);
    // Four bytes of id, seven booleans and one bitmap byte make 12. The older layout adds two
    // more, which gives the record length of 14 expected later.
    record.AddUselessBytes(PADClusteredProvider::UselessBytes(8));
    KqVector<uint16_t> key;
    key.push_back(0);
    // Truncating throws away the empty leaf just created, so the data file is written from
    // nothing.
    PADClusteredProvider store(name.c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE,
                               key, record, 8192);
    // The version is set before the index is created over the store, so that records and header
    // agree on the older layout from the start.
    store.KeepVersion(PADClusteredProvider::kOldVersion);
    KqBTreeIndex index(0, store, PADFileBase::CompanionName(name.c_str(), ".kqx"),
                       KqGlobalNullProgress);
    for (int32_t i = 1; i <= count; ++i) {
        record.Clear();
        // Read as 12-byte records, the second key would start two bytes early. For id 2 the low
        // bytes 02 00 then land in the upper half and give 0x0002 followed by two other bytes, far
        // below 0x10000001 in front of it.
        record.PutLong(0, kOldBase + i);
        // Field 7 is the last one before the bitmap, so it shows whether the far end of the record
        // survives reading and packing.
        record.PutBoolean(7, true);
        index.Insert(record, 0);
    }
    // Nodes still in memory are written out here, before store and index go out of scope.
    index.CommitUpdates();
}

TEST_F(PADFileClusteredTest, ReadsAndPacksFilesOfTheOlderLayout)
{
    std::string name = dir / "old.kqf";
    WriteOldLayout(name, 30);
    // A failing ASSERT_EQ leaves only this lambda, not the test, so the steps after the call still
    // run.
    auto check = [&](PADFileClustered &file) {
        EXPECT_EQ(file.GetRecordLength(), 14);
        ASSERT_EQ(file.GetNumRecords(), 30);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        for (int32_t i = 1; i <= 30; ++i) {
            file.GotoRecord(i, record.get());
            EXPECT_EQ(record->GetLong(0), kOldBase + i);
            EXPECT_TRUE(record->GetBoolean(7));
        }
    };
    {
        PADFileClustered file(name.c_str(), kReadWrite);
        check(file);
        file.PackData(KqGlobalNullProgress);
        check(file);
        // Packing writes the records again but must keep the older version, because the record
        // length stays 14.
        EXPECT_EQ(file.GetLeafStore()->GetVersion(), 530);
    }
    PADFileClustered packed(name.c_str(), kReadWrite);
    check(packed);
    packed.Close();
    // Without its index the older layout is recognised from the records.
    std::filesystem::remove(dir / "old.kqx");
    // The version number went with the index, so only the keys that would run out of order under
    // the current layout give the older one away.
    PADFileClustered rebuilt(name.c_str(), kReadWrite);
    EXPECT_EQ(rebuilt.GetLeafStore()->GetVersion(), 530);
    check(rebuilt);
}

TEST(PADFileClusteredTypeTest, DescribesTheFormat)
{
    PADFileClusteredType &type = PADFileClusteredType::GetInstance();
    EXPECT_STREQ(type.GetDescription(), "PAD File - Clustered");
    EXPECT_STREQ(type.GetExtension(), ".kqf");
    EXPECT_TRUE(type.GetPropertyA());
    EXPECT_FALSE(type.GetPropertyB());
    KqVector<const KqFieldType *> types;
    type.GetSupportedFieldTypes(types);
    EXPECT_EQ(types.size(), 12u);
    // The caller owns the new object, which has no file open yet.
    std::unique_ptr<KqFile> file(type.Instantiate());
    // Compares addresses: files share the one type object instead of each having a copy.
    EXPECT_EQ(&file->GetFileType(), &type);
    EXPECT_EQ(MessageOf([&] { static_cast<PADFileClustered &>(*file).GetFractionUsed(); }),
              "Cannot retrieve fraction used without a file");
    // Both calls need an open file, and without one they must raise a clear error before they
    // touch index or leaves.
    EXPECT_EQ(MessageOf([&] { static_cast<PADFileClustered &>(*file).PackData(); }),
              "PackData() can only be called on an open file");
}

} // namespace
