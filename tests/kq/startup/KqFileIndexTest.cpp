#include "kq/file/KqFile.h"

#include "IndexTestFiles.h"

#include "kq/core/KqIOInterface.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqDeleteAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqModifyAction.h"
#include "kq/index/KqIndex.h"
#include "kq/index/KqIndexFileDamaged.h"
#include "kq/index/KqDatabaseTransactionOld.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

using indextest::Field;

namespace {

class FileIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = indextest::WriteTextFile(scratch, "people", fields,
                                        {{"Ann", "7"}, {"Bob", "3"}, {"ann", "7"}});
    }
    std::vector<int32_t> Find(KqFile &file, uint16_t field, const void *value)
    {
        KqSet result(file.GetNumRecords(), false);
        file.Search(field, value, nullptr, result, 0, false);
        std::vector<int32_t> records;
        for (int32_t r = result.GetNextInSet(0); r != 0; r = result.GetNextInSet(r))
            records.push_back(r);
        return records;
    }

    ScratchDir scratch;
    std::vector<Field> fields = {{"Name", 'A', 5}, {"Age", 'I', 3}, {"Note", 'A', 4, false}};
    std::string path;
};

TEST_F(FileIndexTest, AMissingIndexIsBuiltOnUseAndWrittenAtClose)
{
    {
        TXDFile file(path.c_str());
        EXPECT_EQ(Find(file, 0, "Ann"), (std::vector<int32_t>{1}));
        int32_t seven = 7;
        EXPECT_EQ(Find(file, 1, &seven), (std::vector<int32_t>{1, 3}));
        EXPECT_FALSE(std::filesystem::exists(scratch / "people.000"));
        EXPECT_KQ_MESSAGE(file.GetIndex(2, false),
                          "Index for field 2 of file \"" + path + "\" does not exist");
    }
    EXPECT_TRUE(std::filesystem::exists(scratch / "people.000"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "people.001"));
    // Read back from its file, the index has its inverse table.
    TXDFile file(path.c_str());
    EXPECT_NE(file.GetIndex(0, false)->GetInverseIndex(), nullptr);
    EXPECT_EQ(Find(file, 0, "ann"), (std::vector<int32_t>{3}));
    file.SetIndexingState(false);
    EXPECT_KQ_MESSAGE(Find(file, 0, "ann"), "Indexing must be enabled to perform a search.");
}

TEST_F(FileIndexTest, VerifyIndexExistsBuildsMissingAndDropsStaleFiles)
{
    scratch.Write("people.002", "stale");
    TXDFile file(path.c_str());
    file.VerifyIndexExists(false, KqGlobalNullProgress, 510);
    file.Close();
    EXPECT_TRUE(std::filesystem::exists(scratch / "people.000"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "people.001"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "people.002"));
}

// An index file no newer than its data or structure file was built for
// other records (a writer changed one and died before it wrote its
// indexes): it is built again, not trusted.
TEST_F(FileIndexTest, AnIndexFileNotNewerThanItsDataIsBuiltAgain)
{
    {
        TXDFile file(path.c_str());
        EXPECT_EQ(Find(file, 0, "Bob"), (std::vector<int32_t>{2}));
    }
    const std::filesystem::path index = scratch / "people.000";
    ASSERT_TRUE(std::filesystem::exists(index));
    // Record 2 renamed in place, the count the same; the data file, then
    // only the structure file, no older than the index.
    struct Case
    {
        const char *from, *to, *touched;
    };
    for (const Case &c :
         {Case{"Bob  ", "Cid  ", "people.txd"}, Case{"Cid  ", "Dan  ", "people.kqs"}}) {
        std::string data = ReadWholeFile(path);
        data.replace(data.find(c.from), 5, c.to);
        auto built = std::filesystem::last_write_time(index);
        WriteWholeFile(path, data);
        std::filesystem::last_write_time(path, built - std::chrono::seconds(1));
        std::filesystem::last_write_time(scratch / c.touched, built);
        TXDFile file(path.c_str());
        EXPECT_EQ(Find(file, 0, std::string(c.to, 3).c_str()), (std::vector<int32_t>{2}))
            << c.touched;
        EXPECT_EQ(Find(file, 0, std::string(c.from, 3).c_str()), (std::vector<int32_t>{}))
            << c.touched;
    }
}

// Changes made while the index files are stale (older than the data, as a
// writer that died before writing its indexes leaves them) keep working,
// and the indexes then hold what the data holds.
TEST_F(FileIndexTest, ChangesOverStaleIndexFilesSucceed)
{
    struct Case
    {
        const char *what;
        std::function<KqRecordAction *(KqFile &)> make;
        std::vector<int32_t> sevens; // records of age 7 afterwards
    } cases[] = {
        {"append",
         [](KqFile &file) {
             std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
             record->PutAlpha(0, "Dan");
             record->PutLong(1, 7);
             return new KqAppendAction(*record);
         },
         {1, 3, 4}},
        {"delete", [](KqFile &) { return new KqDeleteAction(1); }, {2}},
        {"modify",
         [](KqFile &file) {
             std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
             record->PutAlpha(0, "Bob");
             record->PutLong(1, 7);
             return new KqModifyAction(2, *record);
         },
         {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        path = indextest::WriteTextFile(scratch, "people", fields,
                                        {{"Ann", "7"}, {"Bob", "3"}, {"ann", "7"}});
        KqFile::DeleteIndexesFor(path.c_str(), 3);
        {
            TXDFile file(path.c_str());
            file.LoadIndexes();
        }
        // The data no older than its index files.
        for (const char *index : {"people.000", "people.001"})
            std::filesystem::last_write_time(path,
                                             std::filesystem::last_write_time(scratch / index));
        {
            // A transaction over several files loads no index beforehand.
            std::unique_ptr<TXDFile> file = indextest::OpenForWriting(path);
            std::unique_ptr<KqRecordAction> action(c.make(*file));
            KqDatabaseTransactionOld transaction;
            file->RegisterTransaction(&transaction);
            EXPECT_KQ_MESSAGE(transaction.AddAction(*file, *action), "(nothing raised)");
            file->EndTransaction(&transaction);
            int32_t seven = 7;
            EXPECT_EQ(Find(*file, 1, &seven), c.sevens);
        }
        TXDFile file(path.c_str());
        int32_t seven = 7;
        EXPECT_EQ(Find(file, 1, &seven), c.sevens);
    }
}

// A damaged index file (written after its data) is refused as a
// KqIndexFileDamaged, and rebuilt once it is deleted.
TEST_F(FileIndexTest, ADamagedIndexFileIsRefused)
{
    std::string index = scratch.Write("people.000", std::string("\x03\0\0\0\xFE\x01", 6));
    std::filesystem::last_write_time(index, std::filesystem::last_write_time(path) +
                                                std::chrono::seconds(1));
    TXDFile file(path.c_str());
    std::string message = MessageOf([&] { file.GetIndex(0, false); });
    EXPECT_EQ(message.rfind("Index file ", 0), 0u) << message;
    EXPECT_THROW(file.GetIndex(0, false), KqIndexFileDamaged);
    file.ClearIndexes(true);
    EXPECT_EQ(Find(file, 0, "Bob"), (std::vector<int32_t>{2}));
}

TEST_F(FileIndexTest, EmptyIndexesAreWrittenForIndexedFields)
{
    TXDFile file(path.c_str());
    std::string other = scratch / "other.txd";
    file.BuildEmptyIndexes(other.c_str());
    EXPECT_TRUE(std::filesystem::exists(scratch / "other.000"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "other.001"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "other.002"));
    KqFile::DeleteIndexesFor(other.c_str(), 3);
    EXPECT_FALSE(std::filesystem::exists(scratch / "other.000"));
}

} // namespace
