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

#include "platform/os/OsFault.h"

#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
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

namespace {
// The folder whose abandoned index files another copy's open clears at
// each rename of a save, as it may at any moment.
std::string g_cleanedFolder;
bool g_cleaning = false;
bool CleanUpAtRename(os::FaultOn kind)
{
    if (kind != os::kFaultRename || g_cleaning || g_cleanedFolder.empty())
        return false;
    g_cleaning = true;
    KqIOInterface::RemoveAbandonedFiles(g_cleanedFolder.c_str(), "people.txd~index");
    g_cleaning = false;
    return false;
}
} // namespace

// An index file being written is held locked until it has its name: the
// clean-up of abandoned work files that another copy's open runs leaves it,
// even as it is renamed, and every index file is there once the file
// closes, with the permissions of any new file.
TEST_F(FileIndexTest, AnIndexFileIsHeldUntilItHasItsNameWhateverTheCleanUpsOfOthers)
{
    {
        TXDFile file(path.c_str());
        file.VerifyIndexExists(false, KqGlobalNullProgress, KqFile::kIndexVersion);
        g_cleanedFolder = scratch.Path().string();
        os::SetFaultHook(CleanUpAtRename);
        file.Close();
        os::SetFaultHook(nullptr);
        g_cleanedFolder.clear();
    }
    for (const char *name : {"people.000", "people.001"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::exists(scratch / name));
        EXPECT_EQ(std::filesystem::status(scratch / name).permissions(),
                  std::filesystem::status(path).permissions());
    }
    for (const auto &entry : std::filesystem::directory_iterator(scratch.Path()))
        EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << entry.path();
    TXDFile file(path.c_str());
    int32_t seven = 7;
    EXPECT_EQ(Find(file, 1, &seven), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(Find(file, 0, "Bob"), (std::vector<int32_t>{2}));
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

// The columns of a file whose indexes an open builds all at once, each
// field with the text of record i (from 0).
struct Column
{
    Field field;
    std::string (*text)(int32_t);
};

// A number right-aligned in a field of that width, as the define window
// writes a user's values.
std::string RightAligned(const std::string &text, size_t width)
{
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string Trimmed(std::string text)
{
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The index of a column made record by record, as the file's own changes
// keep it, written as an index file is.
std::vector<unsigned char> RecordByRecordIndexFile(const Column &column, int32_t count)
{
    const Field &field = column.field;
    KqIndex index(field.type, field.length, count);
    for (int32_t i = 0; i < count; ++i) {
        const std::string text = Trimmed(column.text(i));
        if (field.type == 'S') {
            auto value = static_cast<int16_t>(std::stoi(text));
            index.SetRecord(i + 1, &value);
        } else if (field.type == 'I') {
            int32_t value = std::stoi(text);
            index.SetRecord(i + 1, &value);
        } else if (field.type == 'U') {
            auto value = static_cast<uint16_t>(std::stoll(text));
            index.SetRecord(i + 1, &value);
        } else if (field.type == 'W') {
            auto value = static_cast<uint32_t>(std::stoll(text));
            index.SetRecord(i + 1, &value);
        } else if (field.type == 'N') {
            double value = std::stod(text);
            index.SetRecord(i + 1, &value);
        } else {
            index.SetRecord(i + 1, text.c_str());
        }
    }
    index.SetUseInverseIndex(true);
    MemoryStream stream;
    index.Write(stream, KqFile::kIndexVersion);
    return stream.Bytes();
}

// The indexes an open builds from one reading of the records write the
// index files that indexes made record by record write: numbers of every
// width and texts short and long, values in runs and scattered, equal
// values written differently ("07" and "7", "-0" and "0", "2.50" and
// "2.5"), few values and thousands; straight builds and builds block by
// block.
TEST(IndexesBuiltTogetherTest, WriteTheFilesARecordByRecordIndexWrites)
{
    const std::vector<Column> columns = {
        {{"Sex", 'S', 2}, [](int32_t i) { return std::to_string(i % 2 + 1); }},
        {{"Group", 'I', 5}, [](int32_t i) { return std::to_string(i / 18); }},
        {{"Age", 'S', 4},
         [](int32_t i) { return (i % 3 == 0 ? "0" : "") + std::to_string(i % 18 * 5); }},
        {{"Rate", 'N', 6},
         [](int32_t i) {
             const char *rates[] = {"-0", "0", "2.5", "2.50", "-1.25", "1e3", "7"};
             return std::string(rates[i * 7 % 13 % 7]);
         }},
        {{"Code", 'A', 4},
         [](int32_t i) {
             const char *codes[] = {"ab", "AB", "b", "", "ab  ", "zz"};
             return std::string(codes[i % 6]);
         }},
        {{"Name", 'A', 12}, [](int32_t i) { return "name " + std::to_string(i * 31 % 2500); }},
        {{"Count", 'I', 9}, [](int32_t i) { return std::to_string(i * 7919 % 3000 - 1500); }},
        {{"Born", 'D', 8},
         [](int32_t i) {
             return "19" + std::to_string(50 + i % 40) + "0" + std::to_string(1 + i % 9) + "15";
         }},
        // Mostly distinct values, which the build sorts rather than groups:
        // "-0" and "0" among them, and texts of both cases.
        {{"Level", 'N', 8},
         [](int32_t i) {
             if (i % 97 == 5)
                 return std::string(i % 2 == 0 ? "-0" : "0");
             return std::to_string(i * 37 % 20011) + ".5";
         }},
        {{"Key", 'A', 6},
         [](int32_t i) { return (i % 3 == 0 ? "k" : "K") + std::to_string(i * 13 % 40009); }},
        // Whole numbers of every width, mostly distinct, some beyond their
        // type (narrowed as the record's own reading narrows them).
        {{"Persons", 'S', 6}, [](int32_t i) { return std::to_string(i * 7 % 40000); }},
        {{"Cases", 'U', 6}, [](int32_t i) { return std::to_string(i * 11 % 70001); }},
        {{"People", 'I', 10}, [](int32_t i) { return std::to_string(i * 7919 % 3000017); }},
        {{"Total", 'W', 10}, [](int32_t i) { return std::to_string(4294967000u + i % 500); }},
        // Right-aligned numbers: counts of a few hundred values, which
        // differ only in an 8-byte field's last bytes, populations each
        // their own, ages, rates, and numbers that fill their field.
        {{"Deaths", 'I', 8},
         [](int32_t i) { return RightAligned(std::to_string(2 + i * 7919 % 500), 8); }},
        {{"Population", 'I', 8},
         [](int32_t i) { return RightAligned(std::to_string(6000 + 2 * i), 8); }},
        {{"Start", 'S', 5}, [](int32_t i) { return RightAligned(std::to_string(i % 18 * 5), 5); }},
        {{"Share", 'N', 8},
         [](int32_t i) {
             return RightAligned(
                 i % 5 == 0 ? std::to_string(i % 7) + ".25" : std::to_string(i * 37 % 20011), 8);
         }},
        {{"Full", 'U', 4}, [](int32_t i) { return RightAligned(std::to_string(i % 9999), 4); }},
        {{"Sign", 'I', 6},
         [](int32_t i) { return RightAligned(std::to_string(i * 13 % 401 - 200), 6); }},
        // Texts wider than 8 bytes, every one its own, some twice, and of
        // both cases.
        {{"Id", 'A', 12},
         [](int32_t i) {
             char id[16];
             std::snprintf(id, sizeof id, "ID%010d", i * 7919 % 1000003);
             return std::string(id);
         }},
        {{"Person", 'A', 20},
         [](int32_t i) {
             return (i % 2 == 0 ? "person " : "Person ") + std::to_string(i * 31 % 40009 / 2);
         }},
        {{"Short id", 'A', 9}, [](int32_t i) { return "s" + std::to_string(100000 + i % 30011); }},
        // Texts that differ in their first byte and again only 20 bytes on.
        {{"Remark", 'A', 30},
         [](int32_t i) {
             return (i % 3 == 0 ? "a" : "b") + std::string(20, 'x') + std::to_string(i * 7 % 901);
         }},
    };
    std::vector<Field> fields;
    for (const Column &column : columns)
        fields.push_back(column.field);
    for (int32_t count : {300, 33000}) {
        SCOPED_TRACE(count);
        ScratchDir scratch;
        std::vector<std::vector<std::string>> rows;
        for (int32_t i = 0; i < count; ++i) {
            rows.emplace_back();
            for (const Column &column : columns)
                rows.back().push_back(column.text(i));
        }
        const std::string path = indextest::WriteTextFile(scratch, "all", fields, rows);
        {
            TXDFile file(path.c_str());
            file.VerifyIndexExists(false, KqGlobalNullProgress, KqFile::kIndexVersion);
        }
        for (size_t f = 0; f < columns.size(); ++f) {
            SCOPED_TRACE(columns[f].field.name);
            char extension[8];
            std::snprintf(extension, sizeof extension, "all.%03d", static_cast<int>(f));
            const std::string written = ReadWholeFile(scratch / extension);
            const std::vector<unsigned char> expected = RecordByRecordIndexFile(columns[f], count);
            ASSERT_EQ(written.size(), expected.size());
            EXPECT_TRUE(std::memcmp(written.data(), expected.data(), expected.size()) == 0);
        }
    }
}

// What stops one index built with the others stops it as it stops that
// index built alone, with the same message, and leaves the others built: a
// value the field's type cannot take, and the data file shrinking beneath
// the record count the open read.
TEST(IndexesBuiltTogetherTest, FailuresAreThoseOfEachIndexBuiltAlone)
{
    const std::vector<Field> fields = {{"Name", 'A', 5}, {"Born", 'D', 8}, {"Code", 'S', 3}};
    struct Case
    {
        const char *what;
        std::string (*born)(int32_t);
        int32_t keptLines; // the data file cut to as many lines once open
    } cases[] = {
        {"not a date", [](int32_t i) { return std::string(i == 700 ? "2020x101" : "20200101"); },
         0},
        {"the file shrank", [](int32_t i) { return "202001" + std::to_string(10 + i % 19); },
         15000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        std::vector<std::vector<std::string>> rows;
        // More lines than a file reads ahead, so that the lost ones are not
        // at hand when the file shrinks.
        for (int32_t i = 0; i < 20000; ++i)
            rows.push_back({"n" + std::to_string(i % 9), c.born(i), std::to_string(i % 5)});
        const std::string path = indextest::WriteTextFile(scratch, "some", fields, rows);
        TXDFile together(path.c_str());
        TXDFile alone(path.c_str());
        if (c.keptLines > 0)
            std::filesystem::resize_file(path, static_cast<uintmax_t>(c.keptLines) * 18);
        std::string expected;
        std::vector<bool> built;
        for (uint16_t f = 0; f < fields.size(); ++f) {
            std::string message = MessageOf([&] {
                alone.AddIndex(f, 0, 0, nullptr, KqFile::kIndexVersion, KqGlobalNullProgress);
            });
            built.push_back(message == "(nothing raised)");
            if (!built.back())
                expected += std::string("Error in building index for ") + fields[f].name +
                            ", error = " + message + "\r\n";
        }
        ASSERT_FALSE(expected.empty());
        alone.ClearIndexes(true);
        EXPECT_EQ(MessageOf([&] {
                      together.VerifyIndexExists(false, KqGlobalNullProgress,
                                                 KqFile::kIndexVersion);
                  }),
                  expected);
        together.Close();
        for (uint16_t f = 0; f < fields.size(); ++f)
            EXPECT_EQ(std::filesystem::exists(scratch / ("some.00" + std::to_string(f))), built[f])
                << fields[f].name;
    }
}

} // namespace
