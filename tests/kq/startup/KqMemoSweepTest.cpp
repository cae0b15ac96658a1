// Memo fields under every fault: for each file type with memo fields, each
// record change, each way of making it (directly, in an old-style and in a
// logged transaction) and each memo size, the device refuses a write once,
// fills up until the file object is gone, or the process is killed, at
// every write in turn; the file is then closed or only destroyed. With room
// again the file opens for reading and for writing, every record is its old
// or its new image with every memo it names whole, a caller told of a
// failure finds the old image, and one told nothing the new one. The
// compressed binary file, which has no memo fields, goes through the same
// changes that apply to it, on a short file and on one whose records move
// in many writes.
//
// A second sweep makes two changes in a row on one open file, every pair of
// modify, append, insert and delete with memos, the first reported done and
// the fault at each write of the second: the first change's memos read
// back whole whatever becomes of the second, also after a writer's close
// has freed what the store no longer counts.
//
// Another kills the writer of the first memo into an empty store (a new
// file, one just emptied, one whose store was deleted) at each write and
// truncation: every next open finds the file as before or with the record.
#include "IndexTestFiles.h"

#include "kq/clustered/CBFFile.h"
#include "kq/clustered/PADFileClustered.h"
#include "kq/core/KqNullProgress.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobDescriptor.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqDeleteAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqInsertAction.h"
#include "kq/file/KqModifyAction.h"
#include "kq/file/KqUpdateAction.h"
#include "kq/index/KqCommitFailure.h"
#include "kq/index/KqFileTransactionLog.h"
#include "kq/index/KqFileTransactionStatus.h"
#include "kq/index/KqRollbackFailure.h"
#include "kq/index/KqTransactionNew.h"
#include "kq/index/KqTransactionOld.h"
#include "platform/os/testing/OsFault.h"
#include "tests/kq/clustered/ClusteredTestFiles.h"
#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <sys/stat.h>

using indextest::Field;

namespace {
// The other tests of the library give their helpers the same short names
// (Type, Row, State, Sweep ...); in a unity build they all share one
// anonymous namespace, so this file's live in a namespace of their own.
namespace memosweep {

constexpr int kReadWrite = KQIO_READ | KQIO_WRITE;
// The normal build kills at every write; under the sanitizers the stride is
// wider. The first writes are killed at every step in both builds.
const bool kThin = ThinSweeps();
const int64_t kLoggedKillStride = kThin ? 12 : 3;
const int64_t kKillStride = kThin ? 5 : 1;
// A long compressed file moves its records in many like writes.
const int64_t kLongKillStride = kThin ? 24 : 2;
// The two-change sweep faults every write of the second change's first
// ones; past them every n-th.
const int64_t kPairKillStride = kThin ? 8 : 3;
const int64_t kPairLoggedKillStride = kThin ? 24 : 4;
const int64_t kPairStride = kThin ? 4 : 1;
const int64_t kPairLoggedStride = kThin ? 12 : 2;

enum class Type { kFixedColumn, kClustered, kCompressed };
// kLocked: made directly under a write lock the caller takes and lets go.
enum class Mode { kNone, kOldStyle, kLogged, kLocked };
enum class Fault { kOnce, kFullDisk, kKill };
enum class Ending { kClose, kDestroy };

using Row = indextest::MemoRow;
using Rows = std::vector<Row>;
using indextest::Memo;

// The fields of each type: key, text, memo.
const std::vector<Field> kTextFields = {
    {"k", 'A', 4, true}, {"v", 'A', 6, false}, {"m", 'B', 8, false}};
// The compressed file's records: a number and six letters, no memo.
constexpr const char *kCompressedStructure =
    "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=10\r\n"
    "[Field1]\r\nFieldName=Id\r\nType=3\r\nLength=4\r\nByteOffset=0\r\nNumberOfBits=32\r\n"
    "[Field2]\r\nFieldName=Name\r\nType=A\r\nLength=6\r\nByteOffset=4\r\nNumberOfBits=48\r\n";

// The compressed file's sweeps use the memo sizes for the length of the
// file instead: three records, or a file larger than its 64,000-byte buffer,
// whose records move in many writes.
int RecordCount(Type type, size_t size) { return type == Type::kCompressed && size > 5 ? 6500 : 3; }

std::string KeyOf(Type type, int id)
{
    if (type != Type::kFixedColumn)
        return std::to_string(id);
    std::string key = "000" + std::to_string(id);
    return key.substr(key.size() - 4);
}

void PutKey(Type type, KqFileRecord &record, int id)
{
    if (type != Type::kFixedColumn)
        record.PutLong(0, id);
    else
        record.PutAlpha(0, KeyOf(type, id).c_str());
}

// A file without memo fields is given no memo.
void PutMemo(KqFileRecord &record, const std::string &memo)
{
    if (memo.empty())
        return;
    KqBlob blob(memo.data(), static_cast<uint32_t>(memo.size()));
    record.PutBLOB(2, blob);
}

Row RowOf(Type type, KqFileRecord &record)
{
    return indextest::MemoRowOf(record, type != Type::kFixedColumn, type != Type::kCompressed);
}

std::unique_ptr<KqFile> OpenFile(Type type, const std::string &path, int flags)
{
    if (type == Type::kClustered)
        return std::make_unique<PADFileClustered>(path.c_str(), flags);
    if (type == Type::kCompressed)
        return std::make_unique<CBFFile>(path.c_str(), flags);
    return std::make_unique<TXDFile>(path.c_str(), flags);
}

// The records in file order, every memo read back, and every blob the store
// counts as used readable too.
Rows ReadRows(Type type, const std::string &path, int flags)
{
    std::unique_ptr<KqFile> file = OpenFile(type, path, flags);
    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
    Rows rows;
    rows.reserve(static_cast<size_t>(file->GetNumRecords()));
    for (int32_t n = 1; n <= file->GetNumRecords(); ++n) {
        file->GotoRecord(n, record.get());
        rows.push_back(RowOf(type, *record));
    }
    if (KqBlobFile *store = file->GetBlobFile()) {
        for (int32_t n = 1; n <= store->GetNumDescriptors(); ++n) {
            if (store->GetDescriptor(n).GetIsInUse()) {
                KqBlob blob;
                store->GetBlob(n, blob);
            }
        }
    }
    record.reset();
    file->Close();
    return rows;
}

// A record change: the action it makes on the open file, and the rows it
// leaves.
struct Change
{
    const char *name;
    std::function<std::unique_ptr<KqRecordAction>(Type, KqFile &, const std::string &memo)> make;
    std::function<void(Type, Rows &, const std::string &memo)> expect;
    // Changes of a memo, and updates by key, do not apply to the
    // compressed file.
    bool compressed = true;
};

// The record at position 2, read, with its text changed.
std::unique_ptr<KqFileRecord> Second(KqFile &file, const char *text)
{
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    file.GotoRecord(2, record.get());
    record->PutAlpha(1, text);
    return record;
}

const std::vector<Change> &Changes()
{
    static const std::vector<Change> changes = {
        {"add",
         [](Type type, KqFile &file, const std::string &memo) {
             std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
             PutKey(type, *record, 4);
             record->PutAlpha(1, "added");
             PutMemo(*record, memo);
             return std::make_unique<KqAppendAction>(*record);
         },
         [](Type type, Rows &rows, const std::string &memo) {
             rows.push_back({KeyOf(type, 4), "added", memo});
         }},
        {"insert",
         [](Type type, KqFile &file, const std::string &memo) {
             std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
             PutKey(type, *record, 9);
             record->PutAlpha(1, "put");
             PutMemo(*record, memo);
             return std::make_unique<KqInsertAction>(2, *record);
         },
         [](Type type, Rows &rows, const std::string &memo) {
             // A clustered file places the record by its key.
             Row row{KeyOf(type, 9), "put", memo};
             if (type == Type::kClustered)
                 rows.push_back(row);
             else
                 rows.insert(rows.begin() + 1, row);
         }},
        {"delete",
         [](Type, KqFile &, const std::string &) { return std::make_unique<KqDeleteAction>(2); },
         [](Type, Rows &rows, const std::string &) { rows.erase(rows.begin() + 1); }},
        {"modify keeping the memo",
         [](Type, KqFile &file, const std::string &) {
             return std::make_unique<KqModifyAction>(2, *Second(file, "kept"));
         },
         [](Type, Rows &rows, const std::string &) { rows[1].text = "kept"; }},
        {"modify with a new memo",
         [](Type, KqFile &file, const std::string &memo) {
             std::unique_ptr<KqFileRecord> record = Second(file, "new");
             PutMemo(*record, memo);
             return std::make_unique<KqModifyAction>(2, *record);
         },
         [](Type, Rows &rows, const std::string &memo) {
             rows[1].text = "new";
             rows[1].memo = memo;
         },
         false},
        {"modify moving the key",
         [](Type type, KqFile &file, const std::string &) {
             std::unique_ptr<KqFileRecord> record = Second(file, "moved");
             PutKey(type, *record, 7);
             return std::make_unique<KqModifyAction>(2, *record);
         },
         [](Type type, Rows &rows, const std::string &) {
             rows[1].key = KeyOf(type, 7);
             rows[1].text = "moved";
             if (type == Type::kClustered)
                 std::rotate(rows.begin() + 1, rows.begin() + 2, rows.end());
         }},
        {"update",
         [](Type type, KqFile &file, const std::string &memo) {
             std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
             PutKey(type, *record, 2);
             record->PutAlpha(1, "upd");
             PutMemo(*record, memo);
             return std::make_unique<KqUpdateAction>(*record);
         },
         [](Type, Rows &rows, const std::string &memo) {
             rows[1].text = "upd";
             rows[1].memo = memo;
         },
         false},
        {"modify to a blank memo",
         [](Type, KqFile &file, const std::string &) {
             std::unique_ptr<KqFileRecord> record = Second(file, "blank");
             record->PutBlank(2);
             return std::make_unique<KqModifyAction>(2, *record);
         },
         [](Type, Rows &rows, const std::string &) {
             rows[1].text = "blank";
             rows[1].memo.clear();
         },
         false},
    };
    return changes;
}

// Runs the body, then the end, which comes whatever the body does; a
// failure of the end alone is noted, not raised.
void ThenEnd(const std::function<void()> &body, const std::function<void()> &end, bool &endFailed)
{
    try {
        body();
    } catch (...) {
        try {
            end();
        } catch (...) {
        }
        throw;
    }
    try {
        end();
    } catch (const KqException &) {
        endFailed = true;
    }
}

// Runs the action on the file the way the mode makes changes. An old-style
// transaction cannot be undone: a failure to write what it applied when it
// ends is the failure of a write, like a failed close, not of the change;
// so is a failure to write what was changed under a lock when it goes.
void Apply(Mode mode, KqFile &file, KqRecordAction &action, bool &endFailed)
{
    switch (mode) {
    case Mode::kNone:
        action.PermanentCommit(file);
        return;
    case Mode::kOldStyle: {
        KqTransactionOld *transaction = file.BeginTransaction(true);
        ThenEnd([&] { transaction->AddAction(file, action); },
                [&] { file.EndTransaction(transaction); }, endFailed);
        return;
    }
    case Mode::kLocked:
        file.Lock(KQLOCK_WRITE);
        ThenEnd([&] { action.PermanentCommit(file); }, [&] { file.Unlock(KQLOCK_WRITE); },
                endFailed);
        return;
    case Mode::kLogged: {
        std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, "sweep"));
        transaction->AddAction(file, action);
        transaction->Commit();
        return;
    }
    }
}

const char *const kSuffixes[] = {".txd", ".kqf", ".kqx", ".kqs", ".kqb", ".cbf"};

// The files of a fixture: name suffix to bytes.
using Files = std::map<std::string, std::string>;

// Who else has the file: only the object that changes it; a second object
// of the same process; a second process; a second process that changes it
// and is killed or faulted, and a third that then writes.
enum class Company { kOne, kTwoObjects, kTwoProcesses, kThreeOneKilled };

struct Sweep
{
    Type type;
    Mode mode;
    Fault fault;
    Company company = Company::kOne;
};

std::string SweepName(const ::testing::TestParamInfo<Sweep> &info)
{
    const char *types[] = {"FixedColumn", "Clustered", "Compressed"};
    const char *modes[] = {"Direct", "OldStyle", "Logged", "Locked"};
    const char *faults[] = {"RefusedOnce", "FullDisk", "Killed"};
    return std::string(types[static_cast<int>(info.param.type)]) +
           modes[static_cast<int>(info.param.mode)] + faults[static_cast<int>(info.param.fault)];
}

class MemoSweep : public ::testing::TestWithParam<Sweep>
{
protected:
    std::string Path() const { return *dir / ("t" + Extension()); }
    std::string Extension() const
    {
        switch (GetParam().type) {
        case Type::kClustered:
            return ".kqf";
        case Type::kCompressed:
            return ".cbf";
        default:
            return ".txd";
        }
    }
    // The memo of a changed record: none where the file has no memo field.
    std::string NewMemo(size_t size) const
    {
        return GetParam().type == Type::kCompressed ? std::string() : Memo('N', size);
    }

    // Three records, each with a memo of the size, made through the
    // library once per size and written byte for byte for every run.
    const Files &Fixture(size_t size)
    {
        auto found = fixtures.find(size);
        if (found != fixtures.end())
            return found->second;
        Reset();
        const Type type = GetParam().type;
        std::unique_ptr<KqFile> file;
        if (type == Type::kClustered) {
            file = clusteredtest::CreateClustered(
                Path(), {{"Id", 'I', 4}, {"Name", 'A', 6}, {"Memo", 'B', 5}}, 1);
        } else if (type == Type::kCompressed) {
            dir->Write("t.kqs", kCompressedStructure);
            dir->Write("t.cbf", "");
            file = OpenFile(type, Path(), kReadWrite);
        } else {
            dir->Write("t.kqs", indextest::Structure(kTextFields));
            dir->Write("t.txd", "");
            file = OpenFile(type, Path(), kReadWrite);
        }
        Rows rows;
        for (int id = 1; id <= RecordCount(type, size); ++id) {
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            PutKey(type, *record, id);
            record->PutAlpha(1, "old");
            const std::string memo =
                type == Type::kCompressed ? "" : Memo(static_cast<char>('a' + id), size);
            PutMemo(*record, memo);
            file->DataAppend(*record);
            rows.push_back({KeyOf(type, id), "old", memo});
        }
        file->Close();
        file.reset();
        Files files;
        for (const char *suffix : kSuffixes)
            if (std::filesystem::exists(*dir / ("t" + std::string(suffix))))
                files[suffix] = ReadWholeFile(*dir / ("t" + std::string(suffix)));
        oldRows[size] = rows;
        return fixtures[size] = files;
    }

    void Reset()
    {
        std::filesystem::remove_all(dir->Path());
        std::filesystem::create_directories(dir->Path());
    }

    void Lay(size_t size)
    {
        const Files &files = Fixture(size);
        Reset();
        for (const auto &[suffix, bytes] : files)
            dir->Write("t" + suffix, bytes);
    }

    // The change and its ending on a fresh open of the file; notes whether
    // the change, and the close, reported a failure.
    bool Run(const Change &change, Ending ending, const std::string &memo,
             std::unique_ptr<KqFile> &file)
    {
        const Sweep &sweep = GetParam();
        try {
            file = OpenFile(sweep.type, Path(), kReadWrite);
        } catch (const KqException &) {
            toldOfChange = true;
            return true;
        }
        ChangeAndEnd(
            [&](KqFile &open) {
                std::unique_ptr<KqRecordAction> action = change.make(sweep.type, open, memo);
                Apply(sweep.mode, open, *action, closeFailed);
            },
            ending, *file);
        return toldOfChange || closeFailed;
    }

    // Makes the change on the open file and ends as told.
    void ChangeAndEnd(const std::function<void(KqFile &)> &change, Ending ending, KqFile &file)
    {
        try {
            change(file);
        } catch (const KqException &) {
            toldOfChange = true;
        }
        if (ending == Ending::kClose && !toldOfChange) {
            try {
                file.Close();
            } catch (const KqException &) {
                closeFailed = true;
            }
        }
    }

    // What the files hold once there is room again: the same records for a
    // reader and a writer, each the old or the new image.
    void Check(const std::string &label, const Rows &before, const Rows &after, bool told,
               bool mustBeNew)
    {
        CheckAmong(label, {&before, &after}, told ? &before : mustBeNew ? &after : nullptr);
    }

    // The same for any set of states the files may be found in; when one is
    // named, the files hold that one. Returns whether they held up.
    bool CheckAmong(const std::string &label, const std::vector<const Rows *> &possible,
                    const Rows *expected)
    {
        ++cases;
        Rows reading;
        Rows writing;
        std::string readError =
            MessageOf([&] { reading = ReadRows(GetParam().type, Path(), KQIO_READ); });
        std::string writeError =
            MessageOf([&] { writing = ReadRows(GetParam().type, Path(), kReadWrite); });
        // A writer's close frees the blobs no record counts: the records
        // read the same after it.
        Rows again;
        std::string againError =
            MessageOf([&] { again = ReadRows(GetParam().type, Path(), KQIO_READ); });
        EXPECT_EQ(readError, "(nothing raised)") << label << ", read only";
        EXPECT_EQ(writeError, "(nothing raised)") << label << ", read and write";
        EXPECT_EQ(againError, "(nothing raised)") << label << ", read after a writer closed";
        EXPECT_TRUE(again == writing) << label << ": a writer's close changed the records";
        bool known = std::any_of(possible.begin(), possible.end(),
                                 [&](const Rows *rows) { return writing == *rows; });
        EXPECT_TRUE(known) << label << ": records neither before nor after a change";
        if (expected != nullptr) {
            EXPECT_TRUE(writing == *expected)
                << label << ": finds other records than it was told of";
        }
        bool sound = readError == "(nothing raised)" && writeError == "(nothing raised)" &&
                     againError == "(nothing raised)" && again == writing && known &&
                     (expected == nullptr || writing == *expected);
        if (!sound)
            ++bad;
        return sound;
    }

    // One change, size and ending under the sweep's fault at each write in
    // turn until the work runs through.
    void SweepOne(const Change &change, size_t size, Ending ending)
    {
        const Sweep &sweep = GetParam();
        const std::string memo = NewMemo(size);
        const Rows before = (Fixture(size), oldRows[size]);
        Rows after = before;
        change.expect(sweep.type, after, memo);
        const std::string name = std::string(change.name) + ", memo of " + std::to_string(size) +
                                 (ending == Ending::kClose ? ", closed" : ", destroyed");
        for (int64_t n = 1; n < 400; ++n) {
            // Killing a logged commit at every write forks hundreds of
            // processes: past the first writes every third one (every
            // twelfth under the sanitizers) shows the same steps (the copies,
            // the actions, the undo, the status).
            const int64_t stride = sweep.mode == Mode::kLogged         ? kLoggedKillStride
                                   : RecordCount(sweep.type, size) > 3 ? kLongKillStride
                                                                       : kKillStride;
            // Under the sanitizers a long file's and a logged commit's
            // refused and full-disk runs take every fourth write past the
            // first ones as well.
            const bool thinned =
                sweep.fault == Fault::kKill ||
                (kThin && (RecordCount(sweep.type, size) > 3 || sweep.mode == Mode::kLogged));
            const int64_t step = sweep.fault == Fault::kKill ? stride : 4;
            if (thinned && n > 6 && n % step != 0)
                continue;
            const std::string label = name + ", fault at write " + std::to_string(n);
            Lay(size);
            bool fired = false;
            bool mustBeNew = false;
            closeFailed = false;
            toldOfChange = false;
            if (sweep.fault == Fault::kKill) {
                std::cout.flush();
                pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    os::ArmCrash(os::kFaultAny, n);
                    std::unique_ptr<KqFile> file;
                    Run(change, ending, memo, file);
                    file.reset();
                    ::_exit(toldOfChange ? 1 : 0);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                fired = WIFSIGNALED(status);
                ASSERT_TRUE(!fired || WTERMSIG(status) == SIGKILL) << label;
                // A child that ran through says whether it was told of a
                // failure of the change.
                if (!fired) {
                    toldOfChange = WEXITSTATUS(status) != 0;
                    mustBeNew = !toldOfChange;
                }
            } else {
                std::unique_ptr<KqFile> file;
                {
                    os::FaultScope scope(os::kFaultAny, n, ENOSPC, sweep.fault == Fault::kFullDisk);
                    Run(change, ending, memo, file);
                    // A program quitting on a full disk: the object goes
                    // while the disk is still full.
                    if (ending == Ending::kDestroy)
                        file.reset();
                    fired = os::FaultFired();
                }
                if (closeFailed && file != nullptr) {
                    // Closing again once there is room keeps what the
                    // change did.
                    ASSERT_EQ(MessageOf([&] { file->Close(); }), "(nothing raised)") << label;
                }
                file.reset();
                // A change reported done is on disk once the file is closed;
                // a file destroyed on a refused write may keep the old image.
                mustBeNew = !toldOfChange && (!fired || ending == Ending::kClose);
            }
            Check(label, before, after, toldOfChange, mustBeNew);
            if (HasFatalFailure() || !fired)
                return;
        }
        ADD_FAILURE() << name << ": more writes than the sweep covers";
    }

    std::unique_ptr<ScratchDir> dir = SweepScratchDir();
    std::map<size_t, Files> fixtures;
    std::map<size_t, Rows> oldRows;
    bool closeFailed = false;
    bool toldOfChange = false;
    int cases = 0;
    int bad = 0;
};

TEST_P(MemoSweep, EveryRecordIsOldOrNewWithItsMemoWhole)
{
    const bool compressed = GetParam().type == Type::kCompressed;
    for (const Change &change : Changes()) {
        if (compressed && !change.compressed)
            continue;
        for (size_t size : {5, 20000}) {
            for (Ending ending : {Ending::kClose, Ending::kDestroy}) {
                // A killed process ends where it is killed: one ending shows
                // it, and one memo size, since a memo is written in one
                // piece; the compressed file's long records move in many.
                if (GetParam().fault == Fault::kKill &&
                    ((size != 5 && !compressed) || ending != Ending::kClose))
                    continue;
                // A logged commit copies the files before it changes them:
                // its writes are many, the memo's size changes none of its
                // steps, and the small memo keeps the runs short.
                if (GetParam().mode == Mode::kLogged && size != 5)
                    continue;
                // Under the sanitizers the large memo, and the compressed
                // file's long records, are closed only: a destroyed file
                // takes the same last steps as with the small memo, and the
                // long runs cost many times more there.
                if (kThin && size != 5 && ending != Ending::kClose)
                    continue;
                SweepOne(change, size, ending);
                if (HasFatalFailure())
                    return;
            }
        }
    }
    std::cout << SweepName({GetParam(), 0}) << ": " << cases << " cases, " << bad << " bad\n";
}

// ---- A second change after a first one reported done ----------------------

// The memo of each record of the two-change sweep: larger than a line, and
// than the store's minimum area, smaller than the file's buffer.
constexpr size_t kPairMemo = 9000;

// What one change of the two-change sweep puts in: the key of a record it
// adds, the text of the record it adds or modifies, and its memo.
struct Turn
{
    int id;
    const char *text;
    std::string memo;
};

struct Step
{
    const char *name;
    std::function<std::unique_ptr<KqRecordAction>(Type, KqFile &, const Turn &)> make;
    std::function<void(Rows &, const Turn &)> expect;
};

// A second change that is no record action: the fixed-column file's sort,
// which writes its lines to a new file that takes the data file's place.
const Step kSort = {"sort", nullptr, [](Rows &rows, const Turn &) {
                        std::stable_sort(rows.begin(), rows.end(),
                                         [](const Row &a, const Row &b) { return a.key < b.key; });
                    }};

void SortByKey(KqFile &file)
{
    KqVector<uint16_t> keys;
    keys.push_back(0);
    file.Sort(keys, KqGlobalNullProgress, nullptr, 4, 0, false);
}

const std::vector<Step> &Steps()
{
    static const std::vector<Step> steps = {
        {"modify",
         [](Type, KqFile &file, const Turn &turn) {
             std::unique_ptr<KqFileRecord> record = Second(file, turn.text);
             PutMemo(*record, turn.memo);
             return std::make_unique<KqModifyAction>(2, *record);
         },
         [](Rows &rows, const Turn &turn) {
             rows[1].text = turn.text;
             rows[1].memo = turn.memo;
         }},
        {"append",
         [](Type type, KqFile &file, const Turn &turn) {
             std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
             PutKey(type, *record, turn.id);
             record->PutAlpha(1, turn.text);
             PutMemo(*record, turn.memo);
             return std::make_unique<KqAppendAction>(*record);
         },
         [](Rows &rows, const Turn &turn) {
             rows.push_back({KeyOf(Type::kFixedColumn, turn.id), turn.text, turn.memo});
         }},
        {"insert",
         [](Type type, KqFile &file, const Turn &turn) {
             std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
             PutKey(type, *record, turn.id + 4);
             record->PutAlpha(1, turn.text);
             PutMemo(*record, turn.memo);
             return std::make_unique<KqInsertAction>(2, *record);
         },
         [](Rows &rows, const Turn &turn) {
             rows.insert(rows.begin() + 1,
                         {KeyOf(Type::kFixedColumn, turn.id + 4), turn.text, turn.memo});
         }},
        {"delete", [](Type, KqFile &, const Turn &) { return std::make_unique<KqDeleteAction>(2); },
         [](Rows &rows, const Turn &) { rows.erase(rows.begin() + 1); }},
    };
    return steps;
}

// The same types, ways and faults, with two changes in a row on one open
// file: the first runs through and is reported done, the fault comes at
// each write of the second in turn. A record the first change wrote keeps
// its memo whatever becomes of the second; a change reported done stays,
// and one reported failed leaves nothing.
class MemoSecondChangeSweep : public MemoSweep
{
protected:
    Rows After(const Step &step, const Rows &rows, const Turn &turn) const
    {
        Rows after = rows;
        step.expect(after, turn);
        const Type type = GetParam().type;
        for (Row &row : after)
            row.key = KeyOf(type, std::stoi(row.key));
        // A clustered file keeps its records in key order.
        if (type == Type::kClustered)
            std::stable_sort(after.begin(), after.end(), [](const Row &a, const Row &b) {
                return std::stoi(a.key) < std::stoi(b.key);
            });
        return after;
    }

    // Opens the file and makes the first change; whether it was done.
    bool RunFirst(const Step &step, const Turn &turn, std::unique_ptr<KqFile> &file)
    {
        const Type type = GetParam().type;
        bool endFailed = false;
        try {
            file = OpenFile(type, Path(), kReadWrite);
            std::unique_ptr<KqRecordAction> action = step.make(type, *file, turn);
            Apply(GetParam().mode, *file, *action, endFailed);
        } catch (const KqException &) {
            return false;
        }
        return !endFailed;
    }

    void RunSecond(const Step &step, const Turn &turn, Ending ending, KqFile &file)
    {
        ChangeAndEnd(
            [&](KqFile &open) {
                if (step.make == nullptr) {
                    SortByKey(open);
                    return;
                }
                std::unique_ptr<KqRecordAction> action = step.make(GetParam().type, open, turn);
                Apply(GetParam().mode, open, *action, closeFailed);
            },
            ending, file);
    }

    void SweepPair(const Step &first, const Step &second, Ending ending)
    {
        const Sweep &sweep = GetParam();
        const Turn one{4, "first", Memo('F', kPairMemo)};
        const Turn two{5, "second", Memo('S', kPairMemo)};
        const Rows before = (Fixture(kPairMemo), oldRows[kPairMemo]);
        const Rows afterFirst = After(first, before, one);
        const Rows afterBoth = After(second, afterFirst, two);
        const std::string name = std::string(first.name) + " then " + second.name +
                                 (ending == Ending::kClose ? ", closed" : ", destroyed");
        const bool logged = sweep.mode == Mode::kLogged;
        const bool killed = sweep.fault == Fault::kKill;
        // The first writes of the second change are faulted one by one;
        // past them, a run stands for its neighbours, whose steps are the
        // same (the moves, a logged commit's copies, undo and status).
        const int64_t every = killed && !kThin ? 8 : 6;
        const int64_t stride = killed ? (logged ? kPairLoggedKillStride : kPairKillStride)
                                      : (logged ? kPairLoggedStride : kPairStride);
        for (int64_t n = 1; n < 400; ++n) {
            if (n > every && n % stride != 0)
                continue;
            const std::string label = name + ", fault at write " + std::to_string(n);
            Lay(kPairMemo);
            bool fired = false;
            bool mustBeNew = false;
            closeFailed = false;
            toldOfChange = false;
            if (sweep.fault == Fault::kKill) {
                std::cout.flush();
                pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    std::unique_ptr<KqFile> file;
                    if (!RunFirst(first, one, file))
                        ::_exit(3);
                    os::ArmCrash(os::kFaultAny, n);
                    RunSecond(second, two, ending, *file);
                    file.reset();
                    ::_exit(toldOfChange ? 1 : 0);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                fired = WIFSIGNALED(status);
                ASSERT_TRUE(!fired || WTERMSIG(status) == SIGKILL) << label;
                ASSERT_TRUE(fired || WEXITSTATUS(status) != 3)
                    << label << ": the first change failed";
                if (!fired) {
                    toldOfChange = WEXITSTATUS(status) != 0;
                    mustBeNew = !toldOfChange;
                }
            } else {
                std::unique_ptr<KqFile> file;
                ASSERT_TRUE(RunFirst(first, one, file)) << label << ": the first change failed";
                {
                    os::FaultScope scope(os::kFaultAny, n, ENOSPC, sweep.fault == Fault::kFullDisk);
                    RunSecond(second, two, ending, *file);
                    if (ending == Ending::kDestroy)
                        file.reset();
                    fired = os::FaultFired();
                }
                if (closeFailed && file != nullptr) {
                    ASSERT_EQ(MessageOf([&] { file->Close(); }), "(nothing raised)") << label;
                }
                file.reset();
                mustBeNew = !toldOfChange && (!fired || ending == Ending::kClose);
            }
            // Changes made directly wait in the file's buffer until it is
            // written: a kill or a full disk may take the first with the
            // second; a single refused write may not.
            std::vector<const Rows *> possible = {&afterFirst};
            if (!toldOfChange)
                possible.push_back(&afterBoth);
            const bool firstKept = sweep.mode != Mode::kNone || sweep.fault == Fault::kOnce;
            if (!firstKept)
                possible.push_back(&before);
            const Rows *expected = mustBeNew                   ? &afterBoth
                                   : toldOfChange && firstKept ? &afterFirst
                                                               : nullptr;
            CheckAmong(label, possible, expected);
            if (HasFatalFailure() || !fired)
                return;
        }
        ADD_FAILURE() << name << ": more writes than the sweep covers";
    }
};

TEST_P(MemoSecondChangeSweep, AChangeReportedDoneKeepsItsMemosWhateverTheNextDoes)
{
    for (const Step &first : Steps()) {
        // A logged commit ends with its lines and the store's table written:
        // the second change starts from a file as written whatever the first
        // was, and a first modify stands for them all.
        // Under the sanitizers, where a run costs many times more, so does
        // a first modify for every way: the normal build sweeps every pair.
        if ((GetParam().mode == Mode::kLogged || kThin) && &first != &Steps().front())
            continue;
        std::vector<const Step *> seconds;
        for (const Step &second : Steps())
            seconds.push_back(&second);
        // The sort writes the lines another way, under a lock of its own:
        // once after each first change made directly.
        if (GetParam().type == Type::kFixedColumn && GetParam().mode == Mode::kNone)
            seconds.push_back(&kSort);
        for (const Step *second : seconds) {
            for (Ending ending : {Ending::kClose, Ending::kDestroy}) {
                if (GetParam().fault == Fault::kKill && ending != Ending::kClose)
                    continue;
                SweepPair(first, *second, ending);
                if (HasFatalFailure())
                    return;
            }
        }
    }
    std::cout << SweepName({GetParam(), 0}) << " second change: " << cases << " cases, " << bad
              << " bad\n";
}

INSTANTIATE_TEST_SUITE_P(
    Memo, MemoSecondChangeSweep, ::testing::ValuesIn([] {
        std::vector<Sweep> all;
        // A lock the caller lets go writes the fixed-column file's lines on
        // its own way; the clustered file writes its records as it does
        // without one.
        for (Type type : {Type::kFixedColumn, Type::kClustered})
            for (Mode mode : {Mode::kNone, Mode::kOldStyle, Mode::kLocked, Mode::kLogged})
                for (Fault fault : {Fault::kOnce, Fault::kFullDisk, Fault::kKill})
                    if (type == Type::kFixedColumn || mode != Mode::kLocked)
                        all.push_back({type, mode, fault});
        return all;
    }()),
    SweepName);

// A logged commit told "nothing remains applied" (a commit failure) must
// leave the files so: a reader that opens them without undoing anything,
// with room again after the object went on a full disk, finds the old
// records and their memos. When the undo itself cannot be written, the
// caller hears of a rollback failure and the next writer's open puts the
// old files back.
TEST(MemoLoggedCommit, AFullDiskReportsARollbackFailureUnlessTheUndoIsWritten)
{
    std::unique_ptr<ScratchDir> dir = SweepScratchDir();
    const std::string path = *dir / "t.txd";
    const std::string memo = Memo('N', 300);
    auto lay = [&] {
        std::filesystem::remove_all(dir->Path());
        std::filesystem::create_directories(dir->Path());
        dir->Write("t.kqs", indextest::Structure(kTextFields));
        dir->Write("t.txd", "");
        TXDFile file(path.c_str(), kReadWrite);
        for (int id = 1; id <= 3; ++id) {
            std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
            PutKey(Type::kFixedColumn, *record, id);
            record->PutAlpha(1, "old");
            PutMemo(*record, Memo(static_cast<char>('a' + id), 300));
            file.DataAppend(*record);
        }
        file.Close();
    };
    lay();
    const Rows before = ReadRows(Type::kFixedColumn, path, KQIO_READ);
    int commitFailures = 0;
    int rollbackFailures = 0;
    for (int64_t n = 1; n < 400; ++n) {
        SCOPED_TRACE("disk full from write " + std::to_string(n));
        lay();
        auto file = std::make_unique<TXDFile>(path.c_str(), kReadWrite);
        std::unique_ptr<KqTransactionNew> transaction(file->StartTransaction(1, "full"));
        std::unique_ptr<KqFileRecord> record = Second(*file, "new");
        PutMemo(*record, memo);
        KqModifyAction modify(2, *record);
        transaction->AddAction(*file, modify);
        record.reset();
        bool fired = false;
        bool undoneAsTold = false;
        {
            os::FaultScope full(os::kFaultAny, n, ENOSPC, true);
            try {
                transaction->Commit();
            } catch (const KqCommitFailure &) {
                undoneAsTold = true;
            } catch (const KqRollbackFailure &) {
                ++rollbackFailures;
            } catch (const KqException &) {
            }
            transaction.reset();
            file.reset();
            fired = os::FaultFired();
        }
        if (undoneAsTold) {
            ++commitFailures;
            Rows reading;
            ASSERT_EQ(MessageOf([&] { reading = ReadRows(Type::kFixedColumn, path, KQIO_READ); }),
                      "(nothing raised)");
            EXPECT_TRUE(reading == before);
        }
        Rows writing;
        ASSERT_EQ(MessageOf([&] { writing = ReadRows(Type::kFixedColumn, path, kReadWrite); }),
                  "(nothing raised)");
        if (!fired)
            break;
    }
    // A disk full to the end leaves no room for the undo either.
    EXPECT_GT(rollbackFailures, 0);
    std::cout << commitFailures << " commit failures, " << rollbackFailures
              << " rollback failures\n";
}

// Two processes making transactions on one log at once: every id is made
// once, and each names the transaction its maker made.
TEST(MemoTransactionIds, TwoProcessesNeverMakeTheSameId)
{
    std::unique_ptr<ScratchDir> dir = SweepScratchDir();
    const std::string path = *dir / "t.txd";
    // A file with memos has one writer at a time: the two writers share a
    // file without them.
    dir->Write("t.kqs", indextest::Structure({kTextFields[0], kTextFields[1]}));
    dir->Write("t.txd", "");
    {
        TXDFile made(path.c_str(), kReadWrite);
    }
    constexpr uint32_t kEach = 100;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::cout.flush();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Each process its own open of the files, so that their locks meet.
    auto make = [&](uint32_t first, const std::string &out) {
        char start = 0;
        if (::read(go[0], &start, 1) != 1)
            return false;
        TXDFile file(path.c_str(), kReadWrite);
        std::string ids;
        for (uint32_t i = 0; i < kEach; ++i)
            ids += std::string(
                       file.GetTransactionLog()->CreateTransaction(first + i, "two").GetString()) +
                   "\n";
        WriteWholeFile(out, ids);
        return true;
    };
    if (child == 0) {
        bool made = false;
        try {
            made = make(1000, *dir / "child.ids");
        } catch (...) {
        }
        ::_exit(made ? 0 : 1);
    }
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    ASSERT_TRUE(make(0, *dir / "parent.ids"));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(go[0]);
    ::close(go[1]);
    TXDFile file(path.c_str(), kReadWrite);
    KqFileTransactionLog &log = *file.GetTransactionLog();
    std::map<std::string, uint32_t> made;
    for (auto [name, first] : {std::pair<const char *, uint32_t>{"parent.ids", 0},
                               std::pair<const char *, uint32_t>{"child.ids", 1000}}) {
        std::istringstream lines(ReadWholeFile(*dir / name));
        std::string id;
        for (uint32_t i = 0; std::getline(lines, id); ++i) {
            EXPECT_TRUE(made.emplace(id, first + i).second) << id << " made twice";
            KqTimestamp stamp;
            stamp.SetString(id.c_str());
            EXPECT_EQ(log.GetStatus(stamp).GetNumber(), first + i) << id;
        }
    }
    EXPECT_EQ(made.size(), 2 * kEach);
}

INSTANTIATE_TEST_SUITE_P(
    Memo, MemoSweep, ::testing::ValuesIn([] {
        std::vector<Sweep> all;
        for (Type type : {Type::kFixedColumn, Type::kClustered, Type::kCompressed})
            for (Mode mode : {Mode::kNone, Mode::kOldStyle, Mode::kLogged})
                for (Fault fault : {Fault::kOnce, Fault::kFullDisk, Fault::kKill})
                    all.push_back({type, mode, fault});
        return all;
    }()),
    SweepName);

// ---- One writer at a time, beside other objects and processes -------------

// Every record change of the fixed-column file with memos (append, insert,
// modify, delete, a record read and appended again, a logged commit, the
// sort, the close of a change made before), made with others beside it
// (Company) under a refused write, a full disk or a kill at each write in
// turn, the last run with no fault. A second open for writing, wherever it
// is, is refused at once; a reader opened before sees, under its lock, the
// records a fresh open reads; a third process opens for writing after the
// faulted one and writes. Every run is under an alarm: a hang fails. The
// store grows by no more than the new memo and one table.
constexpr unsigned kCompanyAlarm = 60;
constexpr size_t kCompanyMemo = 300;
const int64_t kCompanyStride = kThin ? 6 : 2;
const int64_t kCompanyLoggedStride = kThin ? 16 : 4;

struct CompanyChange
{
    const char *name;
    // Makes the change on the open file; true when it is a logged commit.
    std::function<void(KqFile &, const std::string &memo, bool &endFailed)> make;
    std::function<void(Rows &, const std::string &memo)> expect;
    // The change is made before the fault is armed: the fault meets its
    // close.
    bool faultAtClose = false;
    bool logged = false;
};

const std::vector<CompanyChange> &CompanyChanges()
{
    auto action = [](const char *name) -> const Change & {
        for (const Change &change : Changes())
            if (std::string(change.name) == name)
                return change;
        return Changes().front();
    };
    auto made = [action](const char *name, Mode mode) {
        return [name, mode, action](KqFile &file, const std::string &memo, bool &endFailed) {
            std::unique_ptr<KqRecordAction> made =
                action(name).make(Type::kFixedColumn, file, memo);
            Apply(mode, file, *made, endFailed);
        };
    };
    auto expected = [action](const char *name) {
        return [name, action](Rows &rows, const std::string &memo) {
            action(name).expect(Type::kFixedColumn, rows, memo);
        };
    };
    static const std::vector<CompanyChange> changes = {
        {"append", made("add", Mode::kNone), expected("add")},
        {"insert", made("insert", Mode::kNone), expected("insert")},
        {"modify", made("modify with a new memo", Mode::kNone), expected("modify with a new memo")},
        {"delete", made("delete", Mode::kNone), expected("delete")},
        {"append again",
         [](KqFile &file, const std::string &, bool &endFailed) {
             std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
             file.GotoRecord(1, record.get());
             KqAppendAction append(*record);
             Apply(Mode::kNone, file, append, endFailed);
         },
         [](Rows &rows, const std::string &) { rows.push_back(rows[0]); }},
        {"logged commit", made("modify with a new memo", Mode::kLogged),
         expected("modify with a new memo"), false, true},
        {"sort", [](KqFile &file, const std::string &, bool &) { SortByKey(file); },
         [](Rows &, const std::string &) {}},
        {"close", made("modify with a new memo", Mode::kNone), expected("modify with a new memo"),
         true},
    };
    return changes;
}

std::string CompanyName(const ::testing::TestParamInfo<Sweep> &info)
{
    const char *companies[] = {"OneObject", "TwoObjects", "TwoProcesses", "ThreeOneKilled"};
    const char *faults[] = {"RefusedOnce", "FullDisk", "Killed"};
    return std::string(companies[static_cast<int>(info.param.company)]) +
           faults[static_cast<int>(info.param.fault)];
}

class MemoCompanySweep : public MemoSweep
{
protected:
    // Runs the change with its fault at write n. Returns whether the fault
    // fired; notes whether the change or its close was told of a failure.
    bool Change(const CompanyChange &change, int64_t n, const std::string &memo)
    {
        const Sweep &sweep = GetParam();
        auto arm = [&] {
            if (sweep.fault == Fault::kKill)
                os::ArmCrash(os::kFaultAny, n);
            else
                os::ArmFault(os::kFaultAny, n, ENOSPC, sweep.fault == Fault::kFullDisk);
        };
        // Changes the file; told of a failure or not; closes it, once more
        // with room again when the close was refused.
        auto run = [&](bool &told, bool &fired) {
            std::unique_ptr<KqFile> other;
            if (sweep.company == Company::kTwoObjects)
                other = OpenFile(Type::kFixedColumn, Path(), KQIO_READ);
            std::unique_ptr<KqFile> file;
            bool endFailed = false;
            try {
                if (!change.faultAtClose)
                    arm();
                file = OpenFile(Type::kFixedColumn, Path(), kReadWrite);
                change.make(*file, memo, endFailed);
            } catch (const KqException &) {
                told = true;
            }
            // A change told of a failure is left to the object's end; one
            // reported done is closed, and closed again once there is room
            // when its close was refused.
            bool closeFailed = false;
            if (!told) {
                try {
                    if (change.faultAtClose)
                        arm();
                    file->Close();
                } catch (const KqException &) {
                    closeFailed = true;
                }
            }
            fired = os::FaultFired();
            os::DisarmFault();
            if (closeFailed) {
                try {
                    file->Close();
                } catch (const KqException &) {
                    told = true;
                }
            }
            file.reset();
            other.reset();
        };
        const bool inChild = sweep.fault == Fault::kKill ||
                             sweep.company == Company::kTwoProcesses ||
                             sweep.company == Company::kThreeOneKilled;
        if (!inChild) {
            ::alarm(kCompanyAlarm);
            bool told = false;
            bool fired = false;
            run(told, fired);
            ::alarm(0);
            toldOfChange = told;
            return fired;
        }
        std::cout.flush();
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(kCompanyAlarm);
            bool told = false;
            bool fired = false;
            run(told, fired);
            ::_exit((told ? 1 : 0) | (fired ? 2 : 0));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) {
            hung = WTERMSIG(status) == SIGALRM;
            return true;
        }
        toldOfChange = (WEXITSTATUS(status) & 1) != 0;
        return (WEXITSTATUS(status) & 2) != 0;
    }

    // A third process opens for writing and appends a record with a memo.
    bool Third()
    {
        std::cout.flush();
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(kCompanyAlarm);
            int code = 0;
            try {
                std::unique_ptr<KqFile> file = OpenFile(Type::kFixedColumn, Path(), kReadWrite);
                std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
                PutKey(Type::kFixedColumn, *record, 8);
                record->PutAlpha(1, "third");
                PutMemo(*record, Memo('T', 200));
                file->Lock(KQLOCK_WRITE);
                file->DataAppend(*record);
                file->Unlock(KQLOCK_WRITE);
                record.reset();
                file->Close();
            } catch (const KqException &error) {
                std::cerr << error.GetMessage() << "\n";
                code = 1;
            }
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    void SweepChange(const CompanyChange &change, int &runs, int &faulted, int &wrong)
    {
        const Sweep &sweep = GetParam();
        const std::string memo = NewMemo(kCompanyMemo);
        const Rows before = (Fixture(kCompanyMemo), oldRows[kCompanyMemo]);
        Rows after = before;
        change.expect(after, memo);
        const int64_t storeBefore = static_cast<int64_t>(Fixture(kCompanyMemo).at(".kqb").size());
        const int64_t stride = change.logged ? kCompanyLoggedStride : kCompanyStride;
        for (int64_t n = 1; n < 400; ++n) {
            if (n > 6 && n % stride != 0)
                continue;
            const std::string label =
                std::string(change.name) + ", fault at write " + std::to_string(n);
            Lay(kCompanyMemo);
            const int badBefore = bad;
            toldOfChange = false;
            hung = false;
            // A reader opened before, here or in the parent of the process
            // that changes the file.
            std::unique_ptr<KqFile> reader;
            if (sweep.company != Company::kOne)
                reader = OpenFile(Type::kFixedColumn, Path(), KQIO_READ);
            const bool fired = Change(change, n, memo);
            ++runs;
            faulted += fired;
            EXPECT_FALSE(hung) << label << ": a call hung";
            std::vector<const Rows *> possible = {&after};
            Rows third = before;
            Rows thirdAfter = after;
            if (fired || toldOfChange)
                possible.push_back(&before);
            const Rows *expected = toldOfChange ? &before : !fired ? &after : nullptr;
            if (sweep.company == Company::kThreeOneKilled) {
                EXPECT_TRUE(Third()) << label << ": the third process could not write";
                for (Rows *rows : {&third, &thirdAfter})
                    rows->push_back({KeyOf(Type::kFixedColumn, 8), "third", Memo('T', 200)});
                possible = {&thirdAfter};
                if (fired || toldOfChange)
                    possible.push_back(&third);
                expected = toldOfChange ? &third : !fired ? &thirdAfter : nullptr;
            }
            if (reader != nullptr) {
                // Under its lock the reader finds what a fresh open finds.
                Rows seen;
                std::unique_ptr<KqFileRecord> record(reader->GetNewRecord());
                std::string problem = MessageOf([&] {
                    reader->Lock(KQLOCK_READ);
                    for (int32_t r = 1; r <= reader->GetNumRecords(); ++r) {
                        reader->GotoRecord(r, record.get());
                        seen.push_back(RowOf(Type::kFixedColumn, *record));
                    }
                    reader->Unlock(KQLOCK_READ);
                });
                record.reset();
                reader.reset();
                Rows fresh;
                MessageOf([&] { fresh = ReadRows(Type::kFixedColumn, Path(), KQIO_READ); });
                EXPECT_EQ(problem, "(nothing raised)") << label << ": the reader opened before";
                EXPECT_TRUE(seen == fresh)
                    << label << ": the reader opened before read other records";
                if (problem != "(nothing raised)" || !(seen == fresh))
                    ++bad;
            }
            CheckAmong(label, possible, expected);
            // One new memo and one table more at the most.
            struct stat store
            {};
            if (::stat((*dir / "t.kqb").c_str(), &store) == 0) {
                const int64_t bound = storeBefore + static_cast<int64_t>(memo.size()) + 200 +
                                      KqBlobFile::kMinimumArea + 12 + 16 * 16;
                EXPECT_LE(static_cast<int64_t>(store.st_size), bound)
                    << label << ": the store grew";
                if (static_cast<int64_t>(store.st_size) > bound)
                    ++bad;
            }
            wrong += bad != badBefore;
            if (HasFatalFailure() || !fired)
                return;
        }
        ADD_FAILURE() << change.name << ": more writes than the sweep covers";
    }

    bool hung = false;
};

TEST_P(MemoCompanySweep, OneWriterAtATimeAndEveryChangeDoneReadsAsWritten)
{
    // A second open for writing is refused at once, in this process and in
    // another, while a writer is open.
    Lay(kCompanyMemo);
    {
        std::unique_ptr<KqFile> writer = OpenFile(Type::kFixedColumn, Path(), kReadWrite);
        EXPECT_NE(MessageOf([&] {
                      OpenFile(Type::kFixedColumn, Path(), kReadWrite);
                  }).find("one writer at a time"),
                  std::string::npos);
        writer->Close();
    }
    std::ostringstream table;
    for (const CompanyChange &change : CompanyChanges()) {
        // Under the sanitizers, where a fork costs many times more, the
        // cells that fork (a kill, another process) take an append and a
        // logged commit, which write the store in their own ways; the
        // cells in one process take every change.
        const Sweep &sweep = GetParam();
        const bool forks = sweep.fault == Fault::kKill || sweep.company == Company::kTwoProcesses ||
                           sweep.company == Company::kThreeOneKilled;
        if (kThin && forks && std::string(change.name) != "append" && !change.logged)
            continue;
        int runs = 0;
        int faulted = 0;
        int wrong = 0;
        SweepChange(change, runs, faulted, wrong);
        table << "| " << CompanyName({GetParam(), 0}) << " | " << change.name << " | " << faulted
              << " | " << runs - faulted << " | " << wrong << " |\n";
        if (HasFatalFailure())
            break;
    }
    // For the record: who else, the change, the runs with the fault, the
    // run without, the bad ones.
    std::cout << table.str();
}

INSTANTIATE_TEST_SUITE_P(
    Memo, MemoCompanySweep, ::testing::ValuesIn([] {
        std::vector<Sweep> all;
        for (Company company : {Company::kOne, Company::kTwoObjects, Company::kTwoProcesses,
                                Company::kThreeOneKilled})
            for (Fault fault : {Fault::kOnce, Fault::kFullDisk, Fault::kKill})
                all.push_back({Type::kFixedColumn, Mode::kNone, fault, company});
        return all;
    }()),
    CompanyName);

// ---- The first memo into an empty store ------------------------------------

// A file whose store holds no memo, and holds no bytes at all, takes its
// first memo; the writer is killed at each of its writes and truncations in
// turn. Every next open, for reading and for writing, and a reader that had
// the file open before the kill and reads under its lock, find the file as
// it was before (or emptied) or with the whole record; a writer's close
// leaves the store whole, a writer then adds a memo of its own, and every
// memo reads back.

// Where the store stands: a new file, whose open makes the store; a file of
// records with memos that the writer empties under its write lock just
// before; a file of records with blank memos whose store was deleted; and,
// beside them, a store that holds memos.
enum class Start { kNew, kEmptied, kStoreDeleted, kHoldsMemos };
// How the record goes in: DataAppend alone, an old-style transaction under
// a write lock, a logged commit, a logged transaction rolled back.
enum class Way { kPlain, kOldStyle, kLogged, kRolledBack };

struct FirstMemo
{
    Type type;
    Start start;
    Way way;
};

std::string FirstMemoName(const ::testing::TestParamInfo<FirstMemo> &info)
{
    const char *types[] = {"FixedColumn", "Clustered", "Compressed"};
    const char *starts[] = {"New", "Emptied", "StoreDeleted", "HoldsMemos"};
    const char *ways[] = {"Plain", "OldStyle", "Logged", "RolledBack"};
    return std::string(types[static_cast<int>(info.param.type)]) +
           starts[static_cast<int>(info.param.start)] + ways[static_cast<int>(info.param.way)];
}

class FirstMemoSweep : public ::testing::TestWithParam<FirstMemo>
{
protected:
    Type GetType() const { return GetParam().type; }
    std::string Path() const { return *dir / (GetType() == Type::kClustered ? "t.kqf" : "t.txd"); }

    // The file before the writer's work, made through the library and kept
    // byte for byte for every run; its records.
    void MakeFixture()
    {
        std::filesystem::remove_all(dir->Path());
        std::filesystem::create_directories(dir->Path());
        std::unique_ptr<KqFile> file;
        if (GetType() == Type::kClustered) {
            file = clusteredtest::CreateClustered(
                Path(), {{"Id", 'I', 4}, {"Name", 'A', 6}, {"Memo", 'B', 5}}, 1);
        } else {
            dir->Write("t.kqs", indextest::Structure(kTextFields));
            dir->Write("t.txd", "");
            file = OpenFile(GetType(), Path(), kReadWrite);
        }
        const Start start = GetParam().start;
        const int records = start == Start::kNew ? 0 : 3;
        for (int id = 1; id <= records; ++id) {
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            PutKey(GetType(), *record, id);
            record->PutAlpha(1, "old");
            const std::string memo = start == Start::kEmptied || start == Start::kHoldsMemos
                                         ? Memo(static_cast<char>('a' + id), 300)
                                         : "";
            PutMemo(*record, memo);
            file->DataAppend(*record);
            before.push_back({KeyOf(GetType(), id), "old", memo});
        }
        file->Close();
        file.reset();
        if (start == Start::kNew || start == Start::kStoreDeleted)
            std::filesystem::remove(*dir / "t.kqb");
        for (const auto &entry : std::filesystem::directory_iterator(dir->Path()))
            fixture[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    }

    void Lay()
    {
        std::filesystem::remove_all(dir->Path());
        std::filesystem::create_directories(dir->Path());
        for (const auto &[name, bytes] : fixture)
            dir->Write(name, bytes);
    }

    void AddRecord(KqFile &file, int id, const char *text, const std::string &memo)
    {
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        PutKey(GetType(), *record, id);
        record->PutAlpha(1, text);
        PutMemo(*record, memo);
        KqAppendAction append(*record);
        switch (GetParam().way) {
        case Way::kPlain:
            file.DataAppend(*record);
            return;
        case Way::kOldStyle:
            file.Lock(KQLOCK_WRITE);
            try {
                indextest::InOldTransaction(
                    file, [&](KqTransaction &transaction) { transaction.AddAction(file, append); });
            } catch (...) {
                file.Unlock(KQLOCK_WRITE);
                throw;
            }
            file.Unlock(KQLOCK_WRITE);
            return;
        case Way::kLogged:
        case Way::kRolledBack: {
            std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, "first"));
            transaction->AddAction(file, append);
            if (GetParam().way == Way::kLogged)
                transaction->Commit();
            else
                transaction->Rollback();
            return;
        }
        }
    }

    // The writer's work: the emptying where the sweep starts with it, then
    // the record with its memo, then the close.
    void Work()
    {
        std::unique_ptr<KqFile> file = OpenFile(GetType(), Path(), kReadWrite);
        if (GetParam().start == Start::kEmptied) {
            file->Lock(KQLOCK_WRITE);
            file->Empty();
            file->Unlock(KQLOCK_WRITE);
        }
        AddRecord(*file, 7, "first", Memo('F', 100));
        file->Close();
    }

    std::unique_ptr<ScratchDir> dir = SweepScratchDir();
    std::map<std::string, std::string> fixture;
    Rows before;
};

// The records a reader object reads under its read lock.
Rows ReadUnderLock(Type type, KqFile &reader)
{
    Rows rows;
    reader.Lock(KQLOCK_READ);
    try {
        std::unique_ptr<KqFileRecord> record(reader.GetNewRecord());
        for (int32_t n = 1; n <= reader.GetNumRecords(); ++n) {
            reader.GotoRecord(n, record.get());
            rows.push_back(RowOf(type, *record));
        }
    } catch (...) {
        reader.Unlock(KQLOCK_READ);
        throw;
    }
    reader.Unlock(KQLOCK_READ);
    return rows;
}

TEST_P(FirstMemoSweep, EveryNextOpenFindsTheFileAsBeforeOrWithTheWholeRecord)
{
    MakeFixture();
    const Type type = GetType();
    const bool rolledBack = GetParam().way == Way::kRolledBack;
    // What the work leaves when it runs through; a kill may also leave the
    // file as it was, or emptied.
    const Rows empty;
    const Rows start = GetParam().start == Start::kEmptied ? empty : before;
    Rows done = start;
    if (!rolledBack)
        done.push_back({KeyOf(type, 7), "first", Memo('F', 100)});
    const std::vector<const Rows *> possible = {&before, &start, &done};
    const Row later{KeyOf(type, 9), "later", Memo('L', 200)};
    // A clustered file takes no locks: only a fixed-column file's reader
    // that was open before the kill is asked what it reads under its lock.
    const bool locks = type == Type::kFixedColumn;
    int runs = 0;
    int bad = 0;
    // Every write is killed, but under the sanitizers, where a logged
    // commit's copies, undo and status (many like writes) are killed at
    // every few past the first ones.
    const bool logged = GetParam().way == Way::kLogged || rolledBack;
    const int64_t stride = kThin ? (logged ? kLoggedKillStride : kKillStride) : 1;
    for (int64_t n = 1; n < 400; ++n) {
        if (n > 8 && n % stride != 0)
            continue;
        const std::string label =
            FirstMemoName({GetParam(), 0}) + ", killed at write " + std::to_string(n);
        Lay();
        // Every other run, another process had the file open before the
        // writer started (its open makes a missing store); in the others
        // the writer's open makes it.
        std::unique_ptr<KqFile> reader;
        if (locks && n % 2 == 1)
            reader = OpenFile(type, Path(), KQIO_READ);
        std::cout.flush();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The truncations count too: the emptying is two of them.
            os::ArmCrash(os::kFaultAny | os::kFaultResize, n);
            int told = 0;
            try {
                Work();
            } catch (const KqException &) {
                told = 1;
            }
            ::_exit(told);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool killed = WIFSIGNALED(status);
        ASSERT_TRUE(!killed || WTERMSIG(status) == SIGKILL) << label;
        ASSERT_TRUE(killed || WEXITSTATUS(status) == 0) << label << ": the work failed";
        ++runs;
        Rows seen;
        const std::string readerError = MessageOf([&] {
            if (locks && reader == nullptr)
                reader = OpenFile(type, Path(), KQIO_READ);
            if (reader != nullptr)
                seen = ReadUnderLock(type, *reader);
        });
        Rows reading;
        Rows writing;
        const std::string readError =
            MessageOf([&] { reading = ReadRows(type, Path(), KQIO_READ); });
        const std::string writeError =
            MessageOf([&] { writing = ReadRows(type, Path(), kReadWrite); });
        // The writer's close left the store whole, as a program of an
        // earlier version reads it: no bytes, or a header that names a table.
        const std::string store =
            std::filesystem::exists(*dir / "t.kqb") ? ReadWholeFile(*dir / "t.kqb") : std::string();
        const bool storeWhole =
            store.empty() || (store.size() >= 4 && store.substr(0, 4) != std::string(4, '\0'));
        // A writer then adds a record with a memo of its own, the reader
        // still open in the same process: the store takes it, the reader
        // reads it under its next lock, and so does every later open.
        Rows expectedAdded = writing;
        expectedAdded.push_back(later);
        Rows seenAdded;
        Rows added;
        const std::string addError = MessageOf([&] {
            std::unique_ptr<KqFile> file = OpenFile(type, Path(), kReadWrite);
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            PutKey(type, *record, 9);
            record->PutAlpha(1, later.text.c_str());
            PutMemo(*record, later.memo);
            file->DataAppend(*record);
            record.reset();
            file->Close();
            file.reset();
            if (reader != nullptr) {
                seenAdded = ReadUnderLock(type, *reader);
                reader->Close();
            }
            added = ReadRows(type, Path(), KQIO_READ);
        });
        reader.reset();
        const bool known = std::any_of(possible.begin(), possible.end(),
                                       [&](const Rows *rows) { return writing == *rows; });
        const bool sound = readerError == "(nothing raised)" && readError == "(nothing raised)" &&
                           writeError == "(nothing raised)" && addError == "(nothing raised)" &&
                           known && reading == writing && (killed || writing == done) &&
                           storeWhole && added == expectedAdded &&
                           (!locks || (seen == writing && seenAdded == expectedAdded));
        if (!sound) {
            ++bad;
            ADD_FAILURE() << label << ":\n  reader open before: " << readerError << ", "
                          << seen.size() << " records\n  read only: " << readError << ", "
                          << reading.size() << " records\n  read and write: " << writeError << ", "
                          << writing.size() << " records, "
                          << (known ? "a state the work passes through" : "an unknown state")
                          << (storeWhole ? "" : ", the store left without its header")
                          << "\n  a later memo: " << addError << ", "
                          << (added == expectedAdded ? "read back" : "not read back")
                          << (seenAdded == expectedAdded ? ", by the reader too"
                                                         : ", not by the reader");
        }
        if (HasFatalFailure() || !killed)
            break;
        if (n == 399)
            ADD_FAILURE() << "more writes than the sweep covers";
    }
    std::cout << FirstMemoName({GetParam(), 0}) << ": " << runs << " runs, " << bad << " bad\n";
}

INSTANTIATE_TEST_SUITE_P(
    Memo, FirstMemoSweep, ::testing::ValuesIn([] {
        std::vector<FirstMemo> all;
        // The clustered file has no emptying. Under the sanitizers, where a
        // fork costs many times more, a new file and an emptied one stand
        // for the store deleted, and the store that holds memos is left to
        // the sweeps above.
        for (Type type : {Type::kFixedColumn, Type::kClustered})
            for (Start start :
                 {Start::kNew, Start::kEmptied, Start::kStoreDeleted, Start::kHoldsMemos})
                for (Way way : {Way::kPlain, Way::kOldStyle, Way::kLogged, Way::kRolledBack})
                    if ((type == Type::kFixedColumn || start != Start::kEmptied) &&
                        (!kThin || start == Start::kNew || start == Start::kEmptied))
                        all.push_back({type, start, way});
        return all;
    }()),
    FirstMemoName);

} // namespace memosweep
} // namespace
