// A raw record write (DataAppend and the rest, below the record actions)
// keeps no index: the file's indexes must not go to disk, or stay there, as
// current for records they do not know.
#include "IndexTestFiles.h"

#include "kq/clustered/CBFFile.h"
#include "kq/clustered/PADFileClustered.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqPointerVector.h"
#include "kq/core/KqSet.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqRecordAction.h"
#include "kq/index/KqTransactionNew.h"
#include "kq/text/KqSearch.h"
#include "kq/text/TXDFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using indextest::Field;

namespace rawwriteindex {

std::vector<int32_t> Find(KqFile &file, uint16_t field, const char *value)
{
    KqSet result(file.GetNumRecords(), false);
    file.Search(field, value, nullptr, result, 0, false);
    return indextest::Members(result);
}

// The reported case: an index built by a search under the write lock, a
// raw append under the same lock, then close; the next read searched.
TEST(RawWriteIndexTest, AnAppendAfterASearchUnderTheSameLockLeavesNoStaleIndex)
{
    ScratchDir scratch;
    const std::vector<Field> fields = {{"Name", 'A', 5}};
    const std::string path = indextest::WriteTextFile(scratch, "people", fields, {{"Ann"}});
    {
        std::unique_ptr<TXDFile> file = indextest::OpenForWriting(path);
        file->Lock(KQLOCK_WRITE);
        EXPECT_EQ(Find(*file, 0, "Ann"), (std::vector<int32_t>{1}));
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        record->PutAlpha(0, "Bob");
        file->DataAppend(*record);
        EXPECT_EQ(Find(*file, 0, "Bob"), (std::vector<int32_t>{2}));
        file->Unlock(KQLOCK_WRITE);
        file->Close();
    }
    TXDFile file(path.c_str());
    std::vector<int32_t> found;
    EXPECT_KQ_MESSAGE(found = Find(file, 0, "Bob"), "(nothing raised)");
    EXPECT_EQ(found, (std::vector<int32_t>{2}));
}

enum class Type { kFixedColumn, kCompressed, kClustered };
enum class Write {
    kAppend,
    kInsert,
    kDelete,
    kModify,
    kEmptyThenAppend,
    kAppendThenLoggedAppend,
    kAppendThenOldStyleAppend,
    kAppendWithIndexingOff
};
const char *const kTypeNames[] = {"fixed-column", "compressed", "clustered"};
const char *const kWriteNames[] = {"append",
                                   "insert",
                                   "delete",
                                   "modify",
                                   "Empty, then append",
                                   "append, then a logged append",
                                   "append, then an old-style append",
                                   "record action with indexing off"};

// A record as the sweep sees it: its key (field 0, not indexed; the
// clustered file's order) and its indexed name (field 1).
using Row = indextest::IdRow;
using Rows = indextest::IdRows;

std::unique_ptr<KqFile> NewFile(Type type, const std::string &path, int flags)
{
    const char *name = path.empty() ? nullptr : path.c_str();
    if (type == Type::kCompressed)
        return std::make_unique<CBFFile>(name, flags);
    if (type == Type::kClustered)
        return std::make_unique<PADFileClustered>(name, flags);
    return std::make_unique<TXDFile>(name, flags);
}

const char *Extension(Type type)
{
    return type == Type::kCompressed ? ".cbf" : type == Type::kClustered ? ".kqf" : ".txd";
}

std::unique_ptr<KqFileRecord> MakeRow(KqFile &file, const Row &row)
{
    return indextest::MakeIdRow(file, row);
}

Rows Scan(KqFile &file) { return indextest::ScanIdRows(file); }

// "" when every name's indexed search answers the records a scan finds
// with it, else what differs or what was refused.
std::string SearchesAgree(KqFile &file, const Rows &rows)
{
    std::string problems;
    std::vector<std::string> names = {"none"};
    for (const Row &row : rows)
        names.push_back(row.second);
    for (const std::string &name : names) {
        std::vector<int32_t> scanned;
        for (size_t n = 0; n < rows.size(); ++n)
            if (rows[n].second == name)
                scanned.push_back(static_cast<int32_t>(n + 1));
        std::vector<int32_t> found;
        const std::string refused = MessageOf([&] { found = Find(file, 1, name.c_str()); });
        if (refused != "(nothing raised)")
            return "search for " + name + " refused: " + refused;
        if (found != scanned)
            problems += "the index answers other records for " + name + "; ";
    }
    return problems;
}

Rows Sorted(Rows rows)
{
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Makes a family of three records, their key and an indexed name, with
// current index files (loaded) or none (built by the first search).
std::string Lay(const ScratchDir &dir, Type type, bool indexFiles)
{
    const std::string path = dir / (std::string("f") + Extension(type));
    {
        std::unique_ptr<KqFile> maker = NewFile(type, "", KQIO_READ);
        KqPointerVector<KqField> fields;
        const std::pair<const char *, char> defs[] = {{"Id", 'I'}, {"Name", 'A'}};
        for (uint16_t i = 0; i < 2; ++i) {
            KqField *field = maker->GetNewField();
            field->SetName(defs[i].first, nullptr, nullptr, -1);
            field->SetAttributes(i, defs[i].second, i == 0 ? 4 : 6, 0, -1);
            field->SetIndexCount(i == 1 ? 1 : 0);
            fields.push_back(field);
        }
        maker->PackFields(fields);
        maker->Create(path.c_str(), fields, type == Type::kClustered ? 1 : 0, false);
    }
    std::unique_ptr<KqFile> file = NewFile(type, path, indextest::kOpenReadWrite);
    for (const Row &row : Rows{{10, "ann"}, {20, "bob"}, {30, "ann"}})
        file->DataAppend(*MakeRow(*file, row));
    file->Close();
    KqFile::DeleteIndexesFor(path.c_str(), 2);
    if (indexFiles) {
        file = NewFile(type, path, KQIO_READ);
        file->LoadIndexes();
        file->Close();
    }
    return path;
}

// The write, made under the write lock after a search that built or
// loaded the index; answers the records it leaves.
Rows MakeWrite(Write write, KqFile &file, Rows rows)
{
    const Row added = {40, "new"};
    switch (write) {
    case Write::kAppend:
        file.DataAppend(*MakeRow(file, added));
        rows.push_back(added);
        break;
    case Write::kInsert:
        file.DataInsert(1, *MakeRow(file, {5, "ins"}));
        rows.push_back({5, "ins"});
        break;
    case Write::kDelete:
        file.DataDelete(1, nullptr);
        rows.erase(rows.begin());
        break;
    case Write::kModify:
        file.DataModify(2, *MakeRow(file, {20, "mod"}), nullptr);
        rows[1].second = "mod";
        break;
    case Write::kEmptyThenAppend:
        file.Empty();
        file.DataAppend(*MakeRow(file, added));
        rows = {added};
        break;
    case Write::kAppendThenLoggedAppend: {
        file.DataAppend(*MakeRow(file, added));
        // The record sets take in a raw write at a refresh.
        file.Refresh();
        std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, "more"));
        KqAppendAction action(*MakeRow(file, {50, "ann"}));
        transaction->AddAction(file, action);
        transaction->Commit();
        rows.push_back(added);
        rows.push_back({50, "ann"});
        break;
    }
    case Write::kAppendThenOldStyleAppend:
        file.DataAppend(*MakeRow(file, added));
        file.Refresh();
        indextest::InOldTransaction(file, [&](KqTransaction &transaction) {
            KqAppendAction action(*MakeRow(file, {50, "ann"}));
            transaction.AddAction(file, action);
        });
        rows.push_back(added);
        rows.push_back({50, "ann"});
        break;
    case Write::kAppendWithIndexingOff:
        file.SetIndexingState(false);
        KqRecordAction::AtomicAppend(file, *MakeRow(file, added));
        file.SetIndexingState(true);
        rows.push_back(added);
        break;
    }
    return rows;
}

// One cell: the family laid, the write made under the write lock after a
// search, then the family read and searched again in two opens after it.
// With a second object, another object of the file in this process has
// searched it before the write, searches again after it and closes last.
void RunCell(Type type, Write write, bool loaded, bool secondObject)
{
    ScratchDir dir;
    const std::string path = Lay(dir, type, loaded);
    std::unique_ptr<KqFile> second;
    if (secondObject) {
        second = NewFile(type, path, KQIO_READ);
        second->Lock(KQLOCK_READ);
        EXPECT_EQ(SearchesAgree(*second, Scan(*second)), "") << "second object before";
        second->Unlock(KQLOCK_READ);
    }
    Rows expected;
    {
        std::unique_ptr<KqFile> file = NewFile(type, path, indextest::kOpenReadWrite);
        file->Lock(KQLOCK_WRITE);
        const Rows before = Scan(*file);
        EXPECT_EQ(SearchesAgree(*file, before), "");
        expected = MakeWrite(write, *file, before);
        const Rows after = Scan(*file);
        EXPECT_EQ(Sorted(after), Sorted(expected));
        EXPECT_EQ(SearchesAgree(*file, after), "") << "before close";
        file->Unlock(KQLOCK_WRITE);
        file->Close();
    }
    if (second != nullptr) {
        second->Lock(KQLOCK_READ);
        const Rows rows = Scan(*second);
        EXPECT_EQ(Sorted(rows), Sorted(expected)) << "second object after";
        EXPECT_EQ(SearchesAgree(*second, rows), "") << "second object after";
        second->Unlock(KQLOCK_READ);
        second->Close();
    }
    for (int open = 1; open <= 2; ++open) {
        std::unique_ptr<KqFile> file = NewFile(type, path, KQIO_READ);
        const Rows rows = Scan(*file);
        EXPECT_EQ(Sorted(rows), Sorted(expected)) << "open " << open;
        EXPECT_EQ(SearchesAgree(*file, rows), "") << "open " << open;
    }
}

// Every raw write (and a record action with indexing off), alone or
// followed by record actions, on every file type that keeps indexes, over
// an index a search built or loaded under the same write lock (and another
// object of the file open beside it, or none): the index
// answers the records as written, in the same session and after close and
// reopen, and no read or search is refused. (A gzip-compressed file keeps
// no index.)
TEST(RawWriteIndexTest, EveryWriteLeavesIndexesThatAnswerTheRecords)
{
    for (Type type : {Type::kFixedColumn, Type::kCompressed, Type::kClustered}) {
        for (int w = 0; w <= static_cast<int>(Write::kAppendWithIndexingOff); ++w) {
            // A clustered file cannot be emptied.
            if (type == Type::kClustered && w == static_cast<int>(Write::kEmptyThenAppend))
                continue;
            for (bool loaded : {false, true}) {
                for (bool second : {false, true}) {
                    // A clustered file object does not take in what another
                    // object changed, record actions' changes included.
                    if (second && type == Type::kClustered)
                        continue;
                    SCOPED_TRACE(std::string(kTypeNames[static_cast<int>(type)]) + ", " +
                                 kWriteNames[w] + ", index " + (loaded ? "loaded" : "built") +
                                 (second ? ", a second object open" : ""));
                    EXPECT_EQ(
                        MessageOf([&] { RunCell(type, static_cast<Write>(w), loaded, second); }),
                        "(nothing raised)");
                }
            }
        }
    }
}

// A family the stale-index fault of old left stuck: its index file was
// written for the records before a raw append, and is newer than the data,
// so it passes for current by its time alone. Every way to the index (a
// field's search, every index loaded at once, a search statement, a
// record added through a record action) answers the records, the file
// built again from them rather than refused, in this open and the next.
TEST(RawWriteIndexTest, AFamilyLeftWithANewerIndexFileOfAnotherCountIsSearchedFromItsRecords)
{
    enum class Way { kSearch, kLoadIndexes, kStatement, kRecordAction };
    const std::pair<Way, const char *> ways[] = {{Way::kSearch, "a search"},
                                                 {Way::kLoadIndexes, "every index loaded"},
                                                 {Way::kStatement, "a statement"},
                                                 {Way::kRecordAction, "a record action"}};
    for (Type type : {Type::kFixedColumn, Type::kCompressed, Type::kClustered}) {
        for (const auto &entry : ways) {
            const Way way = entry.first;
            SCOPED_TRACE(std::string(kTypeNames[static_cast<int>(type)]) + ", " + entry.second);
            ScratchDir dir;
            const std::string path = Lay(dir, type, true);
            KqString indexName;
            {
                std::unique_ptr<KqFile> file = NewFile(type, path, KQIO_READ);
                file->GetIndexFileName(1, indexName);
            }
            const std::string stale = ReadWholeFile(indexName.GetCString());
            {
                std::unique_ptr<KqFile> file = NewFile(type, path, indextest::kOpenReadWrite);
                file->DataAppend(*MakeRow(*file, {40, "ann"}));
                file->Close();
            }
            WriteWholeFile(indexName.GetCString(), stale);
            std::filesystem::last_write_time(indexName.GetCString(),
                                             std::filesystem::last_write_time(path) +
                                                 std::chrono::seconds(2));
            Rows expected = {{10, "ann"}, {20, "bob"}, {30, "ann"}, {40, "ann"}};
            const std::string message = MessageOf([&] {
                std::unique_ptr<KqFile> file = NewFile(
                    type, path, way == Way::kRecordAction ? indextest::kOpenReadWrite : KQIO_READ);
                EXPECT_EQ(Sorted(Scan(*file)), Sorted(expected));
                if (way == Way::kLoadIndexes)
                    file->LoadIndexes();
                if (way == Way::kStatement) {
                    file->GetSystemSet().AllRecords();
                    KqSearchFile(*file, "{Name}=ann", false, KqGlobalNullProgress);
                    std::vector<int32_t> found = indextest::Members(file->GetSystemSet());
                    std::vector<int32_t> scanned;
                    const Rows rows = Scan(*file);
                    for (size_t n = 0; n < rows.size(); ++n)
                        if (rows[n].second == "ann")
                            scanned.push_back(static_cast<int32_t>(n + 1));
                    EXPECT_EQ(found, scanned);
                }
                if (way == Way::kRecordAction) {
                    KqRecordAction::AtomicAppend(*file, *MakeRow(*file, {50, "cat"}));
                    expected.push_back({50, "cat"});
                }
                EXPECT_EQ(SearchesAgree(*file, Scan(*file)), "");
                file->Close();
            });
            EXPECT_EQ(message, "(nothing raised)");
            std::unique_ptr<KqFile> file = NewFile(type, path, KQIO_READ);
            const Rows rows = Scan(*file);
            EXPECT_EQ(Sorted(rows), Sorted(expected)) << "the next open";
            EXPECT_EQ(SearchesAgree(*file, rows), "") << "the next open";
        }
    }
}

} // namespace rawwriteindex
