// Clustered files whose index or data bytes are damaged are refused with an
// exception that names the file; nothing reads or writes outside the
// mapped files (the tests run under the address sanitizer).
#include "ClusteredTestFiles.h"

#include "kq/clustered/KqBTreeIndex.h"
#include "kq/clustered/PADClusteredProvider.h"
#include "kq/clustered/PADRecord.h"
#include "kq/clustered/PADFileClustered.h"
#include "kq/core/KqFileException.h"
#include "kq/file/KqFileRecord.h"

#include "tests/support/KqMessage.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using clusteredtest::Key;

namespace {

// Overwrites four bytes in the machine's byte order and checks no length, so the caller must keep
// at + 4 within the string.
void PutInt(std::string &bytes, size_t at, int32_t value) { std::memcpy(&bytes[at], &value, 4); }

class DamagedFileTest : public ::testing::Test
{
protected:
    // Builds the good file whose copies get spoilt. Only the even keys 2 to 80 go in, which leaves
    // the odd ones free for Attempt to add. The file object is destroyed when this method ends, so
    // the file is closed before Attempt reads its bytes.
    void SetUp() override
    {
        std::unique_ptr<PADFileClustered> file = clusteredtest::CreateClustered(
            dir / "good.kqf", {{"Key", 'A', 700}, {"Value", 'A', 99}}, 1);
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        for (int i = 1; i <= 40; ++i) {
            record->PutAlpha(0, Key(2 * i).c_str());
            file->DataAdd(*record);
        }
        // At height 0 the root stands directly over the leaves. A height of 1 or more gives
        // several node pages, so damage to node pages reaches more than a lone root.
        ASSERT_GE(file->GetBTreeIndex()->GetHeight(), 1);
    }

    // Copies the good file as "damaged", lets the change spoil its index or
    // data bytes, then opens it and works on it; the message of the first
    // failure, with the file names the exception carries.
    std::string Attempt(const std::function<void(std::string &index, std::string &data)> &spoil)
    {
        // Each attempt starts again from the good bytes, so the damage of one case cannot carry
        // over into the next.
        std::string index = ReadWholeFile(dir / "good.kqx");
        std::string data = ReadWholeFile(dir / "good.kqf");
        spoil(index, data);
        WriteWholeFile(dir / "damaged.kqx", index);
        WriteWholeFile(dir / "damaged.kqf", data);
        // The field description is copied unspoilt, since only index and data are put to the test.
        // Overwriting is needed because the attempt before left a copy of the same name.
        std::filesystem::copy_file(dir / "good.kqs", dir / "damaged.kqs",
                                   std::filesystem::copy_options::overwrite_existing);
        // Damage that opening does not notice has to show in one of the later steps: reading by
        // number, dumping the tree, then splitting and merging it. Adding the odd keys 3 to 81
        // makes 80 records with keys 2 to 81. Removing 2 to 61 by key leaves 20, which go one by
        // one from the front.
        try {
            PADFileClustered file((dir / "damaged.kqf").c_str(), KQIO_READ | KQIO_WRITE);
            std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
            int32_t count = file.GetNumRecords();
            for (int32_t i = 1; i <= count; ++i)
                file.GotoRecord(i, record.get());
            KqString text;
            file.GetBTreeIndex()->Dump(text);
            for (int i = 1; i <= 40; ++i) {
                record->PutAlpha(0, Key(2 * i + 1).c_str());
                file.DataAdd(*record);
            }
            for (int i = 2; i <= 61; ++i) {
                record->PutAlpha(0, Key(i).c_str());
                file.DataRemove(*record, nullptr);
            }
            while (file.GetNumRecords() > 0)
                file.DataDelete(1, nullptr);
        } catch (const KqFileException &error) {
            named = error.GetFileName();
            return error.GetMessage();
        } catch (const KqException &error) {
            // An exception without a file name leaves its call path here instead, so the callers'
            // search for the damaged file's name shows that the wrong kind was raised.
            named = error.GetCallpath();
            return error.GetMessage();
        }
        // No expected message is part of this text, so damage that goes unnoticed fails the search
        // in the calling test.
        return "(nothing raised)";
    }

    ScratchDir dir{"damaged"};
    std::string named;
};

TEST_F(DamagedFileTest, RefusesDamagedIndexHeaders)
{
    // Offset of the leaf provider's numbers in the header page. The tag takes 8 bytes and the
    // index name 24 with its null, then come version, root, height, degree and free node at 32 to
    // 48. The provider's name takes 28 bytes from 52 and its version 4 more, which ends at 84.
    const size_t kProvider = 84;
    struct Case
    {
        // Only a part of the message, since the full text may hold more around it.
        const char *expected;
        // Spoils the bytes in place. Filling the page with x from byte 8 on keeps the tag but
        // leaves the name without a terminating null, and that counts as no header at all. Cutting
        // the index to 4096 bytes keeps the header page and drops every node.
        std::function<void(std::string &, std::string &)> spoil;
    } cases[] = {
        {"Header not found; this is not a primary index", [](auto &x, auto &) { x[0] = 'X'; }},
        {"Header is for a \"b(+)-Tree Primary Index\" index, but we are loading a \"B(+)-Tree "
         "Primary Index\" index",
         [](auto &x, auto &) { x[8] = 'b'; }},
        {"Header is for a version 999 index, but we need a version 530 index",
         [](auto &x, auto &) { PutInt(x, 32, 999); }},
        {"Header not found; this is not a primary index",
         [](auto &x, auto &) { std::memset(&x[8], 'x', 4096 - 8); }},
        {"is damaged: no node 5000", [](auto &x, auto &) { PutInt(x, 36, 5000); }},
        {"is damaged: height 40", [](auto &x, auto &) { PutInt(x, 40, 40); }},
        {"is damaged: minimum degree 1", [](auto &x, auto &) { PutInt(x, 44, 1); }},
        {"is damaged: first free node 99", [](auto &x, auto &) { PutInt(x, 48, 99); }},
        {"Header is for a \"pAD Clustered Leaf Provider\" leaf provider, but we are loading a "
         "\"PAD Clustered Leaf Provider\" leaf provider",
         [](auto &x, auto &) { x[52] = 'p'; }},
        {"Calculated leaf degree is 5, but header indicates a degree of 6",
         [&](auto &x, auto &) { PutInt(x, kProvider, 6); }},
        {"Key has length 700, but index on disk thinks the key has length 10",
         [&](auto &x, auto &) { PutInt(x, kProvider + 4, 10); }},
        {"is damaged: leaf length 0", [&](auto &x, auto &) { PutInt(x, kProvider + 8, 0); }},
        {"is damaged: first free block 0", [&](auto &x, auto &) { PutInt(x, kProvider + 12, 0); }},
        {"is damaged: key field count 5000",
         [&](auto &x, auto &) { PutInt(x, kProvider + 16, 5000); }},
        {"is damaged: key field number 7", [&](auto &x, auto &) { x[kProvider + 20] = 7; }},
        {"is damaged: length in pages is 1", [](auto &x, auto &) { x.resize(4096); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        std::string message = Attempt(c.spoil);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        // The name is matched without its last letter, so that both damaged.kqx and damaged.kqf
        // pass.
        EXPECT_NE(named.find("damaged.kq"), std::string::npos) << named;
    }
}

TEST_F(DamagedFileTest, RefusesDamagedNodesAndLeaves)
{
    struct Case
    {
        const char *expected;
        // A leaf block starts with a four-byte tag and a four-byte record count, so offset 4 is
        // the count. Dropping 100 bytes from the data leaves a length that is no multiple of 8192.
        std::function<void(std::string &, std::string &)> spoil;
    } cases[] = {
        // Every node page: a count beyond what it can hold, a child that is
        // not there.
        {"key count out of range",
         [](auto &x, auto &) {
             // Page 0 is the header, so nodes start at 4096. All of them are spoilt, so it does
             // not matter which one is read first.
             for (size_t page = 4096; page < x.size(); page += 4096)
                 PutInt(x, page, 1000);
         }},
        {"damaged",
         [](auto &x, auto &) {
             for (size_t page = 4096; page < x.size(); page += 4096)
                 PutInt(x, page + 12, 999);
         }},
        {"damaged",
         [](auto &x, auto &) {
             // A negative child would pass a check that only compares with the upper limit, so it
             // gets a case of its own.
             for (size_t page = 4096; page < x.size(); page += 4096)
                 PutInt(x, page + 12, -5);
         }},
        // A free node list that names a node in use.
        {"free list names a node in use", [](auto &x, auto &) { PutInt(x, 48, 0); }},
        // Leaves: a lost tag, a count beyond the block, a free list naming
        // a leaf in use, a file that is not whole blocks.
        {"not a leaf: block 0", [](auto &, auto &d) { d[0] = 'X'; }},
        {"record count out of range",
         [](auto &, auto &d) {
             for (size_t block = 0; block < d.size(); block += 8192)
                 PutInt(d, block + 4, 1000);
         }},
        {"record count out of range",
         [](auto &, auto &d) {
             // As with children, a negative count must be refused as well as one that is too
             // large.
             for (size_t block = 0; block < d.size(); block += 8192)
                 PutInt(d, block + 4, -1);
         }},
        {"is damaged: leaf length 8192", [](auto &, auto &d) { d.resize(d.size() - 100); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        std::string message = Attempt(c.spoil);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_NE(named.find("damaged.kq"), std::string::npos) << named;
    }
}

TEST_F(DamagedFileTest, AnUndamagedCopyWorks)
{
    // The control for the cases above: the walk in Attempt raises nothing by itself, so a failure
    // there comes from the damage.
    EXPECT_EQ(Attempt([](auto &, auto &) {}), "(nothing raised)");
}

// A leaf store whose insert spoils the node the tree hands it before it
// fails, so that the tree's repair of the failed insert fails too.
class SpoilingProvider : public PADClusteredProvider
{
public:
    using PADClusteredProvider::PADClusteredProvider;
    int32_t InsertIntoLeaf(KqFileRecord &, KqLeafEntrySelector &selector) override
    {
        // The count is spoilt before the exception leaves, so the tree meets an impossible node
        // while it undoes the insert.
        selector.node->SetCount(-1);
        KqThrowException("refused", "SpoilingProvider");
    }
};

TEST(BTreeRepairTest, ATreeWhoseRepairFailsIsRefusedAndBuiltAgainFromTheLeaves)
{
    ScratchDir dir;
    const std::string path = dir / "ids.kqf";
    {
        std::unique_ptr<PADFileClustered> file =
            clusteredtest::CreateClustered(path, {{"Id", 'I', 4}, {"Value", 'I', 4}}, 1);
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        for (int32_t id = 1; id <= 5; ++id) {
            record->PutLong(0, id);
            record->PutLong(1, id * 10);
            file->DataAdd(*record);
        }
    }
    {
        KqPointerVector<KqField> fields;
        clusteredtest::AddFields(fields, {{"Id", 'I', 4}, {"Value", 'I', 4}});
        PADFileClustered().PackFields(fields);
        PADRecord record(fields, nullptr);
        KqVector<uint16_t> keyFields;
        keyFields.push_back(0);
        // Provider and index are put together by hand, because a PADFileClustered would bring its
        // own provider in place of the spoiling one.
        SpoilingProvider provider(path.c_str(), KQIO_READ | KQIO_WRITE, keyFields, record, 8192);
        KqBTreeIndex index(provider, (dir / "ids.kqx").c_str());
        // Id 9 is not among the stored 1 to 5, so the insert is not turned away as a duplicate and
        // gets as far as the leaf.
        record.PutLong(0, 9);
        // The caller sees the error that stopped the insert, not the one from the failed repair,
        // which shows only in the damaged flag.
        EXPECT_EQ(MessageOf([&] { index.Insert(record, 0); }), "refused");
        EXPECT_TRUE(index.GetDamaged());
        // Nothing reads the spoilt tree again.
        EXPECT_NE(MessageOf([&] {
                      // Counting records has to go through the tree, so it is refused with a
                      // message of its own.
                      index.CalculateNumberOfRecords();
                  }).find("is damaged: a failed change could not be undone"),
                  std::string::npos);
    }
    // The leaves are whole: the next opening builds the tree from them.
    EXPECT_FALSE(std::filesystem::exists(dir / "ids.kqx"));
    // With no index file present, opening has to read the leaves. The count of 5 also shows that
    // the refused id 9 left nothing in them.
    PADFileClustered file(path.c_str(), KQIO_READ | KQIO_WRITE);
    ASSERT_EQ(file.GetNumRecords(), 5);
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    for (int32_t id = 1; id <= 5; ++id) {
        record->PutLong(0, id);
        // Only the key is set before the call and the same record receives the result, so the
        // value read next must come from the leaf. Ids 1 to 5 lie in key order, so each record
        // number equals its id.
        EXPECT_EQ(file.GotoRecordByPrimaryKeys(*record, record.get()), id);
        EXPECT_EQ(record->GetLong(1), id * 10);
    }
}

} // namespace
