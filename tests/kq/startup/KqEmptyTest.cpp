// An emptied file holds no record: whatever was written to it before in the
// same open (raw writes, record actions, a search, a lock, a refresh), the
// object counts none, and the next open of the file finds none. A file
// type that cannot be emptied refuses, and keeps every record written.
#include "IndexTestFiles.h"

#include "kq/clustered/CBFFile.h"
#include "kq/clustered/PADFileClustered.h"
#include "kq/core/KqPointerVector.h"
#include "kq/core/KqSet.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqRecordAction.h"
#include "kq/index/KqTransactionNew.h"
#include "kq/text/GZipFile.h"
#include "kq/text/TXDFile.h"
#include "kq/text/TXVFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace emptyfile {

enum class Type { kFixedColumn, kVariableLine, kGzip, kCompressed, kClustered };
const Type kTypes[] = {Type::kFixedColumn, Type::kVariableLine, Type::kGzip, Type::kCompressed,
                       Type::kClustered};
const char *const kTypeNames[] = {"fixed-column", "variable-line", "gzip", "compressed",
                                  "clustered"};

enum class Write {
    kNone,
    kAppend,
    kInsert,
    kModify,
    kDelete,
    kActionAppend,
    kActionInsert,
    kActionModify,
    kActionDelete,
    kOldStyleAppend,
    kLoggedAppend,
    kSearchThenAppend,
    kAppendUnderLock,
    kAppendThenRefresh,
};
const Write kWrites[] = {Write::kNone,
                         Write::kAppend,
                         Write::kInsert,
                         Write::kModify,
                         Write::kDelete,
                         Write::kActionAppend,
                         Write::kActionInsert,
                         Write::kActionModify,
                         Write::kActionDelete,
                         Write::kSearchThenAppend,
                         Write::kAppendUnderLock,
                         Write::kAppendThenRefresh};
const char *const kWriteNames[] = {"nothing written",
                                   "a raw append",
                                   "a raw insert",
                                   "a raw modify",
                                   "a raw delete",
                                   "a record action's append",
                                   "a record action's insert",
                                   "a record action's modify",
                                   "a record action's delete",
                                   "an old-style transaction's append",
                                   "a logged commit's append",
                                   "a search, then a raw append",
                                   "a raw append under the write lock",
                                   "a raw append, then a refresh"};

// A record as the table sees it: its key and its name.
using Row = indextest::IdRow;
using Rows = indextest::IdRows;

const char *Extension(Type type)
{
    switch (type) {
    case Type::kVariableLine:
        return ".txv";
    case Type::kGzip:
        return ".gz";
    case Type::kCompressed:
        return ".cbf";
    case Type::kClustered:
        return ".kqf";
    default:
        return ".txd";
    }
}

std::unique_ptr<KqFile> NewFile(Type type, const std::string &path, int flags)
{
    const char *name = path.empty() ? nullptr : path.c_str();
    switch (type) {
    case Type::kVariableLine:
        return std::make_unique<TXVFile>(name, flags);
    case Type::kGzip:
        return std::make_unique<GZipFile>(name, flags);
    case Type::kCompressed:
        return std::make_unique<CBFFile>(name, flags);
    case Type::kClustered:
        return std::make_unique<PADFileClustered>(name, flags);
    default:
        return std::make_unique<TXDFile>(name, flags);
    }
}

// Whether the type takes the write at all: a variable-line file takes no
// write, a gzip file only appends (an insert appends) and reads nothing
// while it is written (a refresh reads the first record).
bool Takes(Type type, Write write)
{
    if (write == Write::kNone)
        return true;
    if (type == Type::kVariableLine)
        return false;
    if (type == Type::kGzip)
        return write == Write::kAppend || write == Write::kInsert ||
               write == Write::kActionAppend || write == Write::kActionInsert ||
               write == Write::kOldStyleAppend || write == Write::kLoggedAppend ||
               write == Write::kAppendUnderLock;
    return true;
}

// Whether the type can be emptied.
bool Empties(Type type) { return type != Type::kGzip && type != Type::kClustered; }

std::unique_ptr<KqFileRecord> MakeRow(KqFile &file, const Row &row)
{
    return indextest::MakeIdRow(file, row);
}

// Every record of the file, sorted.
Rows Scan(KqFile &file)
{
    Rows rows = indextest::ScanIdRows(file);
    std::sort(rows.begin(), rows.end());
    return rows;
}

const Rows kLaid = {{10, "ann"}, {20, "bob"}, {30, "cy"}};

// The data file's name in the family Lay makes.
std::string LaidName(Type type) { return std::string("f") + Extension(type); }

// Makes the file of three records, ids 10, 20 and 30, its name indexed.
std::string Lay(const ScratchDir &dir, Type type)
{
    // A variable-line file is a fixed-column file's lines under its name.
    const Type made = type == Type::kVariableLine ? Type::kFixedColumn : type;
    const std::string path = dir / (std::string("f") + Extension(made));
    {
        std::unique_ptr<KqFile> maker = NewFile(made, "", KQIO_READ);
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
    std::unique_ptr<KqFile> file = NewFile(made, path, indextest::kOpenReadWrite);
    for (const Row &row : kLaid)
        file->DataAppend(*MakeRow(*file, row));
    file->Close();
    if (type != Type::kVariableLine)
        return path;
    const std::string renamed = dir / LaidName(type);
    std::filesystem::rename(path, renamed);
    return renamed;
}

// Makes the write; answers the records it leaves.
Rows MakeWrite(Write write, KqFile &file)
{
    Rows rows = kLaid;
    const Row added = {99, "new"};
    switch (write) {
    case Write::kNone:
        break;
    case Write::kAppend:
        file.DataAppend(*MakeRow(file, added));
        rows.push_back(added);
        break;
    case Write::kInsert:
        file.DataInsert(1, *MakeRow(file, added));
        rows.push_back(added);
        break;
    case Write::kModify:
        file.DataModify(2, *MakeRow(file, {20, "mod"}), nullptr);
        rows[1].second = "mod";
        break;
    case Write::kDelete:
        file.DataDelete(1, nullptr);
        rows.erase(rows.begin());
        break;
    case Write::kActionAppend:
        KqRecordAction::AtomicAppend(file, *MakeRow(file, added));
        rows.push_back(added);
        break;
    case Write::kActionInsert:
        KqRecordAction::AtomicInsert(file, 1, *MakeRow(file, added));
        rows.push_back(added);
        break;
    case Write::kActionModify:
        KqRecordAction::AtomicModify(file, 2, *MakeRow(file, {20, "mod"}), nullptr);
        rows[1].second = "mod";
        break;
    case Write::kActionDelete:
        KqRecordAction::AtomicDelete(file, 1, nullptr);
        rows.erase(rows.begin());
        break;
    case Write::kOldStyleAppend:
        indextest::InOldTransaction(
            file, [&](KqTransaction &t) { file.AppendRecord(&t, MakeRow(file, added).get()); });
        rows.push_back(added);
        break;
    case Write::kLoggedAppend: {
        std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, "before"));
        KqAppendAction action(*MakeRow(file, added));
        transaction->AddAction(file, action);
        transaction->Commit();
        rows.push_back(added);
        break;
    }
    case Write::kSearchThenAppend: {
        KqSet found(file.GetNumRecords(), false);
        file.Search(1, "bob", nullptr, found, 0, false);
        EXPECT_EQ(indextest::Members(found), (std::vector<int32_t>{2}));
        file.DataAppend(*MakeRow(file, added));
        rows.push_back(added);
        break;
    }
    case Write::kAppendUnderLock:
        file.DataAppend(*MakeRow(file, added));
        rows.push_back(added);
        break;
    case Write::kAppendThenRefresh:
        file.DataAppend(*MakeRow(file, added));
        file.Refresh();
        rows.push_back(added);
        break;
    }
    return rows;
}

// One cell: the file laid, opened for writing, written, emptied (and a
// record appended after it, when asked), closed; then opened again by a
// new object.
void RunCell(const std::string &laid, Type type, Write write, bool appendAfter)
{
    // A copy of the family laid once for the type.
    ScratchDir dir;
    for (const auto &entry : std::filesystem::directory_iterator(laid))
        std::filesystem::copy(entry.path(), dir.Path() / entry.path().filename());
    const std::string path = dir / std::filesystem::path(LaidName(type)).string();
    // A gzip file opened for writing is written anew: it holds what this
    // open writes.
    Rows expected = type == Type::kGzip ? Rows{} : kLaid;
    {
        std::unique_ptr<KqFile> file = NewFile(type, path, indextest::kOpenReadWrite);
        const bool locked = write == Write::kAppendUnderLock;
        if (locked)
            file->Lock(KQLOCK_WRITE);
        Rows written = MakeWrite(write, *file);
        if (type == Type::kGzip)
            written.erase(written.begin(), written.begin() + static_cast<ptrdiff_t>(kLaid.size()));
        const std::string emptied = MessageOf([&] { file->Empty(); });
        if (Empties(type)) {
            EXPECT_EQ(emptied, "(nothing raised)");
            EXPECT_EQ(file->GetNumRecords(), 0);
            expected.clear();
        } else {
            EXPECT_EQ(emptied, "Empty function not supported");
            expected = written;
        }
        if (appendAfter && type != Type::kVariableLine) {
            file->DataAppend(*MakeRow(*file, {77, "after"}));
            expected.push_back({77, "after"});
            std::sort(expected.begin(), expected.end());
        }
        if (locked)
            file->Unlock(KQLOCK_WRITE);
        file->Close();
    }
    for (int open = 1; open <= 2; ++open) {
        std::unique_ptr<KqFile> file = NewFile(type, path, KQIO_READ);
        EXPECT_EQ(Scan(*file), expected) << "open " << open;
    }
}

// Every write kind before Empty, on every file type, then closed and
// opened again: no record comes back.
TEST(EmptyTest, AnEmptiedFileHoldsNoRecordWhateverWasWrittenBeforeInTheSameOpen)
{
    for (Type type : kTypes) {
        ScratchDir laid;
        Lay(laid, type);
        for (Write write : kWrites) {
            if (!Takes(type, write))
                continue;
            for (bool appendAfter : {false, true}) {
                SCOPED_TRACE(std::string(kTypeNames[static_cast<int>(type)]) + ", " +
                             kWriteNames[static_cast<int>(write)] +
                             (appendAfter ? ", a record appended after Empty" : ""));
                EXPECT_EQ(
                    MessageOf([&] { RunCell(laid.Path().string(), type, write, appendAfter); }),
                    "(nothing raised)");
            }
        }
    }
}

} // namespace emptyfile
