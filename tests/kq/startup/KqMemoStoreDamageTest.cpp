// A memo store that holds no table beside records that name memos: cut
// short (to no bytes or to part of its header), its header zeroed, or
// missing, as a copy cut short, a full disk or a zeroed block leaves it. It
// is not the empty store it seems: every read of a memo, every write that
// reaches the store (and an open for writing whose close would make a store
// of bytes but no table whole), is refused naming it, nothing is written to
// it, and no record ever reads another record's memo; the records and the
// store are left as they were. Emptying the file starts it again, whole.
#include "IndexTestFiles.h"

#include "kq/clustered/PADFileClustered.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqFileRecord.h"
#include "tests/kq/clustered/ClusteredTestFiles.h"
#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {
// Its own namespace: the library's tests share one unity build.
namespace memodamage {

constexpr int kReadWrite = KQIO_READ | KQIO_WRITE;

enum class Type { kFixedColumn, kClustered };
// What became of the store of three records, each naming a memo.
enum class Store { kCutTo0, kCutTo1, kCutTo2, kCutTo3, kEightZeros, kHeaderZeroed, kMissing };
// What a caller does next.
enum class Op {
    kRead,
    kAppend,
    kInsert,
    kModify,
    kDelete,
    kOpenAndClose,
    kEmptyThenAppend,
    kCopyThenRead
};

struct Case
{
    Type type;
    Store store;
    Op op;
};

std::string CaseName(const ::testing::TestParamInfo<Case> &info)
{
    const char *types[] = {"FixedColumn", "Clustered"};
    const char *stores[] = {"CutTo0",     "CutTo1",       "CutTo2", "CutTo3",
                            "EightZeros", "HeaderZeroed", "Missing"};
    const char *ops[] = {"Read",   "Append",       "Insert",          "Modify",
                         "Delete", "OpenAndClose", "EmptyThenAppend", "CopyThenRead"};
    return std::string(types[static_cast<int>(info.param.type)]) +
           stores[static_cast<int>(info.param.store)] + ops[static_cast<int>(info.param.op)];
}

// Record n's memo; the memo of a record added later is the fourth.
std::string MemoOf(int id) { return indextest::Memo(static_cast<char>('a' + id), 300); }

class DamagedMemoStore : public ::testing::TestWithParam<Case>
{
protected:
    Type GetType() const { return GetParam().type; }
    bool Clustered() const { return GetType() == Type::kClustered; }
    std::string Data(const std::string &name = "t") const
    {
        return *dir / (name + (Clustered() ? ".kqf" : ".txd"));
    }
    std::string StoreOf(const std::string &name = "t") const { return *dir / (name + ".kqb"); }

    std::unique_ptr<KqFile> OpenFile(const std::string &path, int flags) const
    {
        if (Clustered())
            return std::make_unique<PADFileClustered>(path.c_str(), flags);
        return std::make_unique<TXDFile>(path.c_str(), flags);
    }

    void PutKey(KqFileRecord &record, int id) const
    {
        if (Clustered())
            record.PutLong(0, id);
        else
            record.PutAlpha(0, ("000" + std::to_string(id)).c_str());
    }

    void PutMemo(KqFileRecord &record, int id) const
    {
        const std::string memo = MemoOf(id);
        KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
        record.PutBLOB(2, blob);
    }

    // The key the record holds, as the id it was given.
    int IdOf(KqFileRecord &record) const
    {
        if (Clustered())
            return record.GetLong(0);
        char text[16] = {};
        record.GetAlpha(0, text, sizeof text, true);
        return std::stoi(text);
    }

    // Three records, each naming a memo of its own; then the store as the
    // case damages it.
    void Lay()
    {
        std::unique_ptr<KqFile> file;
        if (Clustered()) {
            file = clusteredtest::CreateClustered(
                Data(), {{"Id", 'I', 4}, {"Name", 'A', 6}, {"Memo", 'B', 5}}, 1);
        } else {
            dir->Write("t.kqs", indextest::Structure(kFields));
            dir->Write("t.txd", "");
            file = OpenFile(Data(), kReadWrite);
        }
        for (int id = 1; id <= 3; ++id) {
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            PutKey(*record, id);
            record->PutAlpha(1, "old");
            PutMemo(*record, id);
            file->DataAppend(*record);
        }
        file->Close();
        file.reset();
        std::string store = ReadWholeFile(StoreOf());
        ASSERT_GT(store.size(), 8u);
        switch (GetParam().store) {
        case Store::kCutTo0:
        case Store::kCutTo1:
        case Store::kCutTo2:
        case Store::kCutTo3:
            store.resize(static_cast<size_t>(GetParam().store) -
                         static_cast<size_t>(Store::kCutTo0));
            break;
        case Store::kEightZeros:
            store.assign(8, '\0');
            break;
        case Store::kHeaderZeroed:
            store.replace(0, 4, 4, '\0');
            break;
        case Store::kMissing:
            std::filesystem::remove(StoreOf());
            return;
        }
        WriteWholeFile(StoreOf(), store);
    }

    // The store's bytes, none when it is missing.
    std::optional<std::string> StoreBytes(const std::string &name = "t") const
    {
        if (!std::filesystem::exists(StoreOf(name)))
            return std::nullopt;
        return ReadWholeFile(StoreOf(name));
    }

    // Notes a refusal: it must name the store as damaged.
    void Refused(const std::string &message, const std::string &store, const std::string &what)
    {
        ++refusals;
        EXPECT_NE(message.find("\"" + store + "\" is damaged"), std::string::npos)
            << what << ": refused as \"" << message << "\"";
    }

    // Runs the step; a refusal is noted. True when it went through.
    template <class Body> bool Try(const std::string &what, Body &&body)
    {
        const std::string message = MessageOf(body);
        if (message == "(nothing raised)")
            return true;
        Refused(message, StoreOf(), what);
        return false;
    }

    // Every record of the file, opened for reading: its key and its memo,
    // whose read is either its own memo or refused naming the store.
    std::vector<int> ReadEach(const std::string &name, const std::string &what)
    {
        std::vector<int> ids;
        std::unique_ptr<KqFile> file = OpenFile(Data(name), KQIO_READ);
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        for (int32_t n = 1; n <= file->GetNumRecords(); ++n) {
            file->GotoRecord(n, record.get());
            const int id = IdOf(*record);
            ids.push_back(id);
            KqBlob blob;
            const std::string message = MessageOf([&] { record->GetBLOB(2, blob); });
            if (message != "(nothing raised)") {
                Refused(message, StoreOf(name), what + ", record " + std::to_string(n));
                continue;
            }
            const std::string memo(reinterpret_cast<const char *>(blob.GetBytes()),
                                   blob.GetLength());
            EXPECT_EQ(memo, MemoOf(id))
                << what << ": record " << n << " (id " << id << ") reads another memo";
        }
        record.reset();
        file->Close();
        return ids;
    }

    // The caller's step, on one open of the file; the file is destroyed
    // whatever became of it. True when every call of the step went through.
    bool Step(Op op)
    {
        std::unique_ptr<KqFile> file;
        const bool reads = op == Op::kRead || op == Op::kCopyThenRead;
        if (!Try("the open", [&] { file = OpenFile(Data(), reads ? KQIO_READ : kReadWrite); }))
            return false;
        bool done = true;
        auto added = [&](int id) {
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            PutKey(*record, id);
            record->PutAlpha(1, "new");
            PutMemo(*record, id);
            return record;
        };
        switch (op) {
        case Op::kRead:
        case Op::kCopyThenRead:
        case Op::kOpenAndClose:
            break;
        case Op::kAppend:
            done = Try("the append", [&] { file->DataAppend(*added(4)); });
            break;
        case Op::kInsert:
            done = Try("the insert", [&] { file->DataInsert(1, *added(4)); });
            break;
        case Op::kModify:
            done = Try("the modify", [&] {
                std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
                file->GotoRecord(2, record.get());
                PutMemo(*record, 2);
                file->DataModify(2, *record, nullptr);
            });
            break;
        case Op::kDelete:
            done = Try("the delete", [&] { file->DataDelete(1, nullptr); });
            break;
        case Op::kEmptyThenAppend:
            done = Try("the emptying", [&] {
                file->Lock(KQLOCK_WRITE);
                file->Empty();
                file->Unlock(KQLOCK_WRITE);
                file->DataAppend(*added(4));
            });
            break;
        }
        if (op == Op::kCopyThenRead) {
            done = Try("the copy", [&] {
                file->Copy((*dir / "c").c_str(), (*dir / "t").c_str(), 0, true, true);
            });
        }
        done = Try("the close", [&] { file->Close(); }) && done;
        file.reset();
        return done;
    }

    const std::vector<indextest::Field> kFields = {
        {"k", 'A', 4, true}, {"v", 'A', 6, false}, {"m", 'B', 8, false}};
    std::unique_ptr<ScratchDir> dir = SweepScratchDir();
    int refusals = 0;
};

TEST_P(DamagedMemoStore, IsRefusedNamingItAndNoRecordReadsAnotherRecordsMemo)
{
    Lay();
    if (HasFatalFailure())
        return;
    const Op op = GetParam().op;
    const std::optional<std::string> store = StoreBytes();
    const std::string data = ReadWholeFile(Data());
    const bool done = Step(op);
    // A writer's open is refused where its close would write the store: one
    // that holds bytes but no table, which it would make whole.
    const bool hasBytes = store.has_value() && !store->empty();
    const bool writerOpens = !hasBytes || op == Op::kRead || op == Op::kCopyThenRead;
    if (op == Op::kEmptyThenAppend && writerOpens) {
        // An emptied file holds no memo of before: its store starts again.
        EXPECT_TRUE(done);
        EXPECT_EQ(ReadEach("t", "after the emptying"), std::vector<int>{4});
        EXPECT_EQ(refusals, 0);
        return;
    }
    // What writes or lets go a memo is refused; reads are refused below.
    const bool writesMemo =
        op == Op::kAppend || op == Op::kInsert || op == Op::kModify || op == Op::kDelete;
    EXPECT_EQ(done, writerOpens && !writesMemo) << "refused or not as it should be";
    // Nothing reached the store; a missing one may be made, empty.
    const std::optional<std::string> after = StoreBytes();
    if (store.has_value()) {
        EXPECT_TRUE(after == store) << "the store changed";
    } else {
        EXPECT_TRUE(!after.has_value() || after->empty()) << "the store was written";
    }
    // The records are as they were, each memo read refused.
    if (!Clustered()) {
        EXPECT_EQ(ReadWholeFile(Data()), data) << "the data file changed";
    }
    refusals = 0;
    EXPECT_EQ(ReadEach("t", "a read after"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(refusals, 3);
    if (op == Op::kCopyThenRead) {
        refusals = 0;
        EXPECT_EQ(ReadEach("c", "a read of the copy"), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(refusals, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Memo, DamagedMemoStore, ::testing::ValuesIn([] {
        std::vector<Case> all;
        for (Type type : {Type::kFixedColumn, Type::kClustered})
            for (Store store : {Store::kCutTo0, Store::kCutTo1, Store::kCutTo2, Store::kCutTo3,
                                Store::kEightZeros, Store::kHeaderZeroed, Store::kMissing})
                for (Op op : {Op::kRead, Op::kAppend, Op::kInsert, Op::kModify, Op::kDelete,
                              Op::kOpenAndClose, Op::kEmptyThenAppend, Op::kCopyThenRead})
                    // The clustered file has no emptying.
                    if (type == Type::kFixedColumn || op != Op::kEmptyThenAppend)
                        all.push_back({type, store, op});
        return all;
    }()),
    CaseName);

} // namespace memodamage
namespace memoreaders {

// A store a writer starts is no damaged one to the programs that read the
// file beside it: one reader opens a new object for each look (open,
// Lock(READ), every record and memo, Unlock, close), another keeps its
// object open; a writer, from a file with no memo yet, appends records
// with memos and rewrites the first record's memo, one write lock each.
// Every look reads each record's own memo and nothing is refused.
TEST(MemoReadersBesideAWriter, NeverSeeDamageNorAnotherRecordsMemo)
{
    const std::unique_ptr<ScratchDir> dir = SweepScratchDir();
    const std::vector<indextest::Field> fields = {
        {"k", 'A', 4, true}, {"v", 'A', 6, false}, {"m", 'B', 8, false}};
    dir->Write("t.kqs", indextest::Structure(fields));
    dir->Write("t.txd", "");
    const std::string data = *dir / "t.txd";
    const auto memoOf = [](int id) {
        return indextest::Memo(static_cast<char>('a' + id % 26), 300);
    };
    const auto idOf = [](KqFileRecord &record) {
        char text[16] = {};
        record.GetAlpha(0, text, sizeof text, true);
        return std::stoi(text);
    };
    // One look: "" when every record reads its own memo.
    const auto look = [&](KqFile &file) {
        std::string problem;
        file.Lock(KQLOCK_READ);
        try {
            file.Refresh();
            std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
            for (int32_t n = 1; n <= file.GetNumRecords() && problem.empty(); ++n) {
                file.GotoRecord(n, record.get());
                KqBlob blob;
                record->GetBLOB(2, blob);
                const std::string memo(reinterpret_cast<const char *>(blob.GetBytes()),
                                       blob.GetLength());
                if (memo != memoOf(idOf(*record)))
                    problem = "record " + std::to_string(n) + " read another memo";
            }
        } catch (const KqException &error) {
            problem = std::string("refused: ") + error.GetMessage();
        }
        file.Unlock(KQLOCK_READ);
        return problem;
    };
    constexpr int kRecords = 300;
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::alarm(60);
        try {
            TXDFile file(data.c_str(), KQIO_READ | KQIO_WRITE);
            for (int id = 1; id <= kRecords; ++id) {
                file.Lock(KQLOCK_WRITE);
                std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
                record->PutAlpha(0, std::to_string(id).c_str());
                record->PutAlpha(1, "v");
                const std::string memo = memoOf(id);
                KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
                record->PutBLOB(2, blob);
                file.DataAppend(*record);
                if (id > 1) {
                    file.GotoRecord(1, record.get());
                    const std::string first = memoOf(1);
                    KqBlob again(first.data(), static_cast<uint32_t>(first.size()));
                    record->PutBLOB(2, again);
                    file.DataModify(1, *record, nullptr);
                }
                file.Unlock(KQLOCK_WRITE);
                // Room for the readers' looks between the writes.
                ::usleep(200);
            }
            file.Close();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    std::string problem;
    int looks = 0;
    std::unique_ptr<KqFile> kept;
    for (int status = 0; problem.empty();) {
        const bool done = ::waitpid(writer, &status, WNOHANG) == writer;
        if (done) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
        }
        {
            TXDFile fresh(data.c_str(), KQIO_READ);
            problem = look(fresh);
        }
        if (problem.empty()) {
            if (!kept)
                kept = std::make_unique<TXDFile>(data.c_str(), KQIO_READ);
            problem = look(*kept);
        }
        ++looks;
        if (done)
            break;
    }
    EXPECT_EQ(problem, "") << "after " << looks << " looks";
    EXPECT_GT(looks, 1) << "no look met the writer at work";
}

} // namespace memoreaders
} // namespace
