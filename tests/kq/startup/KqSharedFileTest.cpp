// One data file used by several processes at once: a change reported done
// stays, a reader under its lock never sees a state no writer passes
// through, and nothing sound is refused, also when another process opens the
// file (and so recovers what a dead writer left and clears abandoned work
// files) at any step of the change.
#include "IndexTestFiles.h"

#include "kq/core/KqNullProgress.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobDescriptor.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqDeleteAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqInsertAction.h"
#include "kq/index/KqTransactionOld.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using indextest::Field;

namespace {

constexpr int kReadWrite = KQIO_READ | KQIO_WRITE;
// Under the sanitizers a fork copies the shadow memory too: past the first
// steps, every other one is taken there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t kStride = 2;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int64_t kStride = 2;
#else
constexpr int64_t kStride = 1;
#endif
#else
constexpr int64_t kStride = 1;
#endif
const std::vector<Field> kFields = {{"k", 'A', 4, false}, {"v", 'A', 6, false}};
const std::vector<std::vector<std::string>> kRows = {
    {"0005", "echo"}, {"0002", "delta"}, {"0001", "alpha"}, {"0004", "bravo"}, {"0003", "cat"}};

std::unique_ptr<KqFileRecord> Record(KqFile &file, const char *key, const char *value)
{
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    record->PutAlpha(0, key);
    record->PutAlpha(1, value);
    return record;
}

void InOldTransaction(TXDFile &file, const std::function<void(KqTransaction &)> &body)
{
    KqTransactionOld *transaction = file.BeginTransaction(true);
    try {
        body(*transaction);
    } catch (...) {
        file.EndTransaction(transaction);
        throw;
    }
    file.EndTransaction(transaction);
}

void Insert(TXDFile &file, KqTransaction &t, int32_t at, const char *key)
{
    KqInsertAction action(at, *Record(file, key, "put"));
    t.AddAction(file, action);
}

void Delete(TXDFile &file, KqTransaction &t, int32_t at)
{
    KqDeleteAction action(at);
    t.AddAction(file, action);
}

// ---- Another process at every step ----------------------------------------------------------

// A change made by one process; `watched` is the file the other process
// opens while it runs ("t" the data file itself, "c" the copy's target).
struct Change
{
    const char *name;
    std::function<void(TXDFile &file, const std::string &folder)> work;
    const char *watched = "t";
};

const std::vector<Change> &Changes()
{
    static const std::vector<Change> changes = {
        {"insert",
         [](TXDFile &file, const std::string &) {
             InOldTransaction(file, [&](KqTransaction &t) { Insert(file, t, 1, "0009"); });
         }},
        {"delete",
         [](TXDFile &file, const std::string &) {
             InOldTransaction(file, [&](KqTransaction &t) { Delete(file, t, 1); });
         }},
        // A line written first leaves the buffer to write back while the
        // journal of the insert or delete is made.
        {"append then insert",
         [](TXDFile &file, const std::string &) {
             InOldTransaction(file, [&](KqTransaction &t) {
                 file.AppendRecord(&t, Record(file, "0006", "new").get());
                 Insert(file, t, 2, "0009");
             });
         }},
        {"append then delete",
         [](TXDFile &file, const std::string &) {
             InOldTransaction(file, [&](KqTransaction &t) {
                 file.AppendRecord(&t, Record(file, "0006", "new").get());
                 Delete(file, t, 1);
             });
         }},
        {"modify",
         [](TXDFile &file, const std::string &) {
             InOldTransaction(file, [&](KqTransaction &t) {
                 file.SaveRecord(&t, 2, *Record(file, "0002", "m"));
             });
         }},
        {"sort",
         [](TXDFile &file, const std::string &) {
             KqVector<uint16_t> keys;
             keys.push_back(0);
             file.Sort(keys, KqGlobalNullProgress, nullptr, 4, 0, false);
         }},
        {"copy over another file",
         [](TXDFile &file, const std::string &folder) {
             file.Copy((folder + "/c.txd").c_str(), file.GetFileName(), 0, true, true);
         },
         "c"},
    };
    return changes;
}

class SharedFile : public ::testing::Test
{
protected:
    // The data file "t" with its rows and a smaller file "c" that a copy
    // replaces, in a folder of their own.
    std::string Lay(const std::string &name)
    {
        std::filesystem::create_directory(scratch->Path() / name);
        indextest::WriteTextFile(*scratch, name + "/c", kFields, {kRows[0], kRows[1]});
        return indextest::WriteTextFile(*scratch, name + "/t", kFields, kRows);
    }
    // The data file's bytes. (A copy puts the structure file and the data
    // file in place one after the other; either is read whole.)
    static std::string Bytes(const std::string &folder, const char *file)
    {
        return ReadWholeFile(folder + "/" + file + ".txd");
    }
    // What else lies in the folder: work files left behind.
    static std::set<std::string> Strays(const std::string &folder)
    {
        std::set<std::string> strays;
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if (name.find('~') != std::string::npos)
                strays.insert(name);
        }
        return strays;
    }

    std::unique_ptr<ScratchDir> scratch = SweepScratchDir();
};

// What the other process found: 0 a sound open and, where it could take a
// read lock, the old or the new file; 1 its open refused; 2 a state that is
// neither.
int OpenAndLook(const std::string &path, const std::string &old, const std::string &fresh,
                const std::function<std::string()> &bytes)
{
    try {
        TXDFile file(path.c_str(), kReadWrite);
        if (file.TryLock(KQLOCK_READ)) {
            const std::string seen = bytes();
            file.Unlock(KQLOCK_READ);
            if (seen != old && seen != fresh)
                return 2;
        }
        file.Close();
    } catch (const KqException &) {
        return 1;
    }
    return 0;
}

// Each change, with another process opening the file at each of its
// writes, syncs, renames and removals in turn: the change is done and
// stays, the other's open is not refused and sees the old or the new file,
// and no work file is left.
TEST_F(SharedFile, AnOpenAtAnyStepOfAChangeNeitherUndoesNorRefusesIt)
{
    std::ostringstream table;
    int run = 0;
    for (const Change &change : Changes()) {
        const std::string reference = Lay("ref" + std::to_string(run++));
        const std::string referenceFolder = std::filesystem::path(reference).parent_path();
        const std::string old = Bytes(referenceFolder, change.watched);
        {
            TXDFile file(reference.c_str(), kReadWrite);
            change.work(file, referenceFolder);
            file.Close();
        }
        const std::string fresh = Bytes(referenceFolder, change.watched);
        const std::string freshData = ReadWholeFile(reference);
        ASSERT_NE(old, fresh) << change.name;
        int steps = 0;
        bool fired = true;
        for (int64_t n = 1; fired && n<200; n += n> 6 ? kStride : 1) {
            const std::string path = Lay("s" + std::to_string(run++));
            const std::string folder = std::filesystem::path(path).parent_path();
            const std::string watched = folder + "/" + change.watched + ".txd";
            const std::string label =
                std::string(change.name) + ", opened at step " + std::to_string(n);
            int seen = 0;
            std::string refused;
            {
                TXDFile file(path.c_str(), kReadWrite);
                os::ArmCall(os::kFaultAny | os::kFaultRemove, n, [&] {
                    std::cout.flush();
                    pid_t child = ::fork();
                    if (child == 0) {
                        os::DisarmFault();
                        ::_exit(OpenAndLook(watched, old, fresh,
                                            [&] { return Bytes(folder, change.watched); }));
                    }
                    int status = 0;
                    ::waitpid(child, &status, 0);
                    seen = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
                });
                try {
                    change.work(file, folder);
                    file.Close();
                } catch (const KqException &error) {
                    refused = error.GetMessage();
                }
                fired = os::FaultFired();
                os::DisarmFault();
            }
            EXPECT_EQ(refused, "") << label;
            EXPECT_EQ(seen, 0) << label
                               << (seen == 1 ? ": the open was refused"
                                             : ": it saw a state no writer left");
            EXPECT_EQ(ReadWholeFile(path), freshData) << label << ": the change did not stay";
            EXPECT_EQ(Strays(folder), std::set<std::string>()) << label;
            std::filesystem::remove_all(folder);
            steps += fired;
        }
        EXPECT_FALSE(fired) << change.name << ": more steps than the test covers";
        table << "| " << change.name << " | " << steps << " |\n";
    }
    // For the record: each change and the steps another open was made at.
    std::cout << table.str();
}

// ---- Memos of a refused change --------------------------------------------------------------

// The blob numbers the lines of the file name, and those its store holds in
// use.
void BlobsOf(const std::string &path, std::multiset<int32_t> &named, std::set<int32_t> &stored)
{
    TXDFile file(path.c_str(), KQIO_READ);
    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
    for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
        file.GotoRecord(n, record.get());
        if (!record->GetIsBlank(2))
            named.insert(record->GetBLOBIndex(2));
    }
    KqBlobFile &store = *file.GetBlobFile();
    for (int32_t n = 1; n <= store.GetNumDescriptors(); ++n)
        if (store.GetDescriptor(n).GetIsInUse())
            stored.insert(n);
}

// A fixed-column insert that the device refuses, at any of its writes,
// leaves no memo counted: once the file is closed with room again, the
// store holds exactly the memos its lines name.
TEST_F(SharedFile, ARefusedInsertLeavesNoMemoCounted)
{
    const std::vector<Field> fields = {
        {"k", 'A', 4, false}, {"v", 'A', 6, false}, {"m", 'B', 8, false}};
    auto withMemo = [](TXDFile &file, const char *key) {
        std::unique_ptr<KqFileRecord> record = Record(file, key, "memo");
        const std::string text = std::string("the memo of ") + key + ", longer than its field";
        KqBlob blob(text.data(), static_cast<uint32_t>(text.size()));
        record->PutBLOB(2, blob);
        return record;
    };
    const std::string made = [&] {
        std::filesystem::create_directory(scratch->Path() / "memo");
        scratch->Write("memo/t.kqs", indextest::Structure(fields));
        const std::string path = scratch->Write("memo/t.txd", "");
        TXDFile file(path.c_str(), kReadWrite);
        for (const char *key : {"0001", "0002", "0003"})
            file.DataAppend(*withMemo(file, key));
        file.Close();
        return path;
    }();
    const std::string data = ReadWholeFile(made),
                      store = ReadWholeFile(scratch->Path() / "memo/t.kqb");
    {
        int refusals = 0;
        bool fired = true;
        for (int64_t n = 1; fired && n < 100; ++n) {
            scratch->Write("memo/t.txd", data);
            scratch->Write("memo/t.kqb", store);
            bool refused = false;
            {
                TXDFile file(made.c_str(), kReadWrite);
                {
                    os::FaultScope fault(os::kFaultAny, n, ENOSPC);
                    try {
                        file.DataInsert(1, *withMemo(file, "0009"));
                    } catch (const KqException &) {
                        refused = true;
                    }
                    fired = os::FaultFired();
                }
                // Closed with room again: a refusal at the close itself is
                // not this test's.
                EXPECT_EQ(MessageOf([&] { file.Close(); }), "(nothing raised)");
            }
            if (!refused)
                continue;
            ++refusals;
            std::multiset<int32_t> named;
            std::set<int32_t> stored;
            BlobsOf(made, named, stored);
            EXPECT_EQ(std::set<int32_t>(named.begin(), named.end()), stored)
                << "refused at write " << n;
        }
        EXPECT_GT(refusals, 0);
    }
}

} // namespace
