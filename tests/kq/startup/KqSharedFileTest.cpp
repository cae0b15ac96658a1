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
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using indextest::Field;
using indextest::InOldTransaction;

namespace {

using indextest::kOpenReadWrite;
using indextest::Record;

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
const std::vector<Field> kSharedFields = {{"k", 'A', 4, false}, {"v", 'A', 6, false}};
const std::vector<std::vector<std::string>> kSharedRows = {
    {"b005", "echo"}, {"b002", "delta"}, {"b001", "alpha"}, {"b004", "bravo"}, {"b003", "cat"}};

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
                 file.SaveRecord(&t, 2, *Record(file, "b002", "m"));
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
        indextest::WriteTextFile(*scratch, name + "/c", kSharedFields,
                                 {kSharedRows[0], kSharedRows[1]});
        return indextest::WriteTextFile(*scratch, name + "/t", kSharedFields, kSharedRows);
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
        return indextest::WorkFilesIn(folder);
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
        TXDFile file(path.c_str(), kOpenReadWrite);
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
            TXDFile file(reference.c_str(), kOpenReadWrite);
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
                TXDFile file(path.c_str(), kOpenReadWrite);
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
        TXDFile file(path.c_str(), kOpenReadWrite);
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
                TXDFile file(made.c_str(), kOpenReadWrite);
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

// ---- Processes at work together -------------------------------------------------------------

// What one process does to the shared file, again and again.
enum class Role { kInsert, kDelete, kModify, kAppend, kSort, kCopy, kOpenWriting, kOpenReading };
const char *const kRoleNames[] = {"insert", "delete", "modify",           "append",
                                  "sort",   "copy",   "open for writing", "open read-only"};

// What a process saw and kept: the records its reported changes left (key
// to value), its refusals, the states it read that no writer leaves, and the
// changes and reads it made.
struct Outcome
{
    std::map<std::string, std::string> kept;
    int refused = 0;
    int badStates = 0;
    int changes = 0;
    int reads = 0;
    std::string firstProblem;
};

// The lines of the file as a reader under its lock finds them: every line
// whole, every key once, every base record there.
bool SoundState(const std::string &bytes)
{
    const size_t length = 12;
    if (bytes.size() % length != 0)
        return false;
    std::set<std::string> keys;
    int base = 0;
    for (size_t at = 0; at < bytes.size(); at += length) {
        const std::string line = bytes.substr(at, length);
        if (line.compare(10, 2, "\r\n") != 0 || line[0] == ' ' || line[4] == ' ')
            return false;
        if (!keys.insert(line.substr(0, 4)).second)
            return false;
        base += line[0] == 'b';
    }
    return base == static_cast<int>(kSharedRows.size());
}

std::string LinesOf(TXDFile &file)
{
    std::string bytes(static_cast<size_t>(file.GetNumRecords()) * 12, ' ');
    if (file.GetNumRecords() > 0)
        file.ReadLines(1, file.GetNumRecords(), bytes.data());
    return bytes;
}

// The position of the record with the key, 0 when there is none.
int32_t Find(TXDFile &file, const std::string &key)
{
    const std::string bytes = LinesOf(file);
    for (size_t at = 0; at < bytes.size(); at += 12)
        if (bytes.compare(at, 4, key) == 0)
            return static_cast<int32_t>(at / 12) + 1;
    return 0;
}

void Note(Outcome &outcome, const std::string &problem)
{
    if (outcome.firstProblem.empty())
        outcome.firstProblem = problem;
}

// One process's loop.
Outcome Work(Role role, int who, int rounds, const std::string &path, const std::string &folder)
{
    Outcome outcome;
    std::unique_ptr<TXDFile> file;
    auto key = [&](int i) {
        char text[8];
        std::snprintf(text, sizeof text, "%c%03d", 'p' + who, i % 1000);
        return std::string(text);
    };
    auto step = [&](const std::function<void()> &body) {
        try {
            body();
        } catch (const KqException &error) {
            ++outcome.refused;
            Note(outcome, error.GetMessage());
        }
    };
    auto read = [&](TXDFile &on) {
        on.Lock(KQLOCK_READ);
        on.Refresh();
        const std::string bytes = LinesOf(on);
        on.Unlock(KQLOCK_READ);
        ++outcome.reads;
        if (!SoundState(bytes)) {
            ++outcome.badStates;
            Note(outcome, "read " + bytes);
        }
    };
    step([&] { file = std::make_unique<TXDFile>(path.c_str(), kOpenReadWrite); });
    if (file == nullptr)
        return outcome;
    if (role == Role::kModify) {
        step([&] {
            InOldTransaction(*file, [&](KqTransaction &t) {
                file->AppendRecord(&t, Record(*file, key(0).c_str(), "m0").get());
            });
            outcome.kept[key(0)] = "m0";
        });
    }
    for (int i = 1; i <= rounds; ++i) {
        switch (role) {
        case Role::kInsert:
        case Role::kAppend:
            step([&] {
                InOldTransaction(*file, [&](KqTransaction &t) {
                    if (role == Role::kInsert)
                        Insert(*file, t, 1, key(i).c_str());
                    else
                        file->AppendRecord(&t, Record(*file, key(i).c_str(), "put").get());
                });
                outcome.kept[key(i)] = "put";
            });
            break;
        case Role::kDelete:
            // Its own record goes in at line 1 and out again.
            step([&] {
                InOldTransaction(*file,
                                 [&](KqTransaction &t) { Insert(*file, t, 1, key(i).c_str()); });
                outcome.kept[key(i)] = "put";
                InOldTransaction(*file, [&](KqTransaction &t) {
                    const int32_t at = Find(*file, key(i));
                    if (at == 0)
                        KqThrowException("record %s reported inserted is gone", "test",
                                         key(i).c_str());
                    Delete(*file, t, at);
                });
                outcome.kept.erase(key(i));
            });
            break;
        case Role::kModify:
            step([&] {
                const std::string value = "m" + std::to_string(i);
                InOldTransaction(*file, [&](KqTransaction &t) {
                    const int32_t at = Find(*file, key(0));
                    if (at == 0)
                        KqThrowException("record %s reported added is gone", "test",
                                         key(0).c_str());
                    file->SaveRecord(&t, at, *Record(*file, key(0).c_str(), value.c_str()));
                });
                outcome.kept[key(0)] = value;
            });
            break;
        case Role::kSort:
            step([&] {
                KqVector<uint16_t> keys;
                keys.push_back(static_cast<uint16_t>(i % 2));
                file->Sort(keys, KqGlobalNullProgress, nullptr, 4, 0, false);
            });
            break;
        case Role::kCopy:
            step([&] {
                const std::string copy = folder + "/c" + std::to_string(who);
                file->Copy((copy + ".txd").c_str(), path.c_str(), 0, true, true);
                TXDFile copied((copy + ".txd").c_str(), KQIO_READ);
                read(copied);
            });
            break;
        case Role::kOpenWriting:
            step([&] { TXDFile(path.c_str(), kOpenReadWrite).Close(); });
            break;
        case Role::kOpenReading:
            step([&] {
                TXDFile reader(path.c_str(), KQIO_READ);
                read(reader);
            });
            break;
        }
        ++outcome.changes;
    }
    step([&] { file->Close(); });
    return outcome;
}

void WriteOutcome(const std::string &name, const Outcome &outcome)
{
    std::ostringstream text;
    text << outcome.refused << ' ' << outcome.badStates << ' ' << outcome.changes << ' '
         << outcome.reads << '\n'
         << outcome.firstProblem.size() << '\n'
         << outcome.firstProblem << '\n';
    for (const auto &[key, value] : outcome.kept)
        text << key << ' ' << value << '\n';
    WriteWholeFile(name, text.str());
}

Outcome ReadOutcome(const std::string &name)
{
    Outcome outcome;
    std::istringstream text(ReadWholeFile(name));
    size_t problem = 0;
    text >> outcome.refused >> outcome.badStates >> outcome.changes >> outcome.reads >> problem;
    text.get();
    outcome.firstProblem.resize(problem);
    text.read(outcome.firstProblem.data(), static_cast<std::streamsize>(problem));
    std::string key, value;
    while (text >> key >> value)
        outcome.kept[key] = value;
    return outcome;
}

// Two and three processes at once, the first in each role and the others
// inserting and deleting at line 1 and reading under their locks: every
// change reported done is in the file at the end, no reader finds a state
// that no writer leaves, and nothing is refused.
TEST_F(SharedFile, ProcessesAtWorkTogetherKeepEveryChangeAndSeeOnlyWholeStates)
{
    const int rounds = kStride > 1 ? 12 : 40;
    std::ostringstream table;
    int run = 0;
    for (int processes : {2, 3}) {
        for (int first = 0; first <= static_cast<int>(Role::kOpenReading); ++first) {
            std::vector<Role> roles = {static_cast<Role>(first), Role::kDelete, Role::kOpenReading};
            roles.resize(static_cast<size_t>(processes));
            const std::string path = Lay("w" + std::to_string(run++));
            const std::string folder = std::filesystem::path(path).parent_path();
            std::string label = std::to_string(processes) + " processes, " + kRoleNames[first];
            int start[2];
            ASSERT_EQ(::pipe(start), 0);
            std::cout.flush();
            std::vector<pid_t> children;
            for (int who = 0; who < processes; ++who) {
                pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    ::close(start[1]);
                    char c;
                    (void)!::read(start[0], &c, 1);
                    const Outcome outcome =
                        Work(roles[static_cast<size_t>(who)], who, rounds, path, folder);
                    WriteOutcome(folder + "/w" + std::to_string(who) + ".out", outcome);
                    ::_exit(0);
                }
                children.push_back(child);
            }
            ::close(start[0]);
            ::close(start[1]);
            for (pid_t child : children) {
                int status = 0;
                ::waitpid(child, &status, 0);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label;
            }
            // The file at the end: the base records and what every process
            // kept, each once.
            std::map<std::string, std::string> expected;
            for (const auto &row : kSharedRows)
                expected[row[0]] = row[1];
            int refused = 0, badStates = 0, changes = 0, reads = 0;
            for (int who = 0; who < processes; ++who) {
                const Outcome outcome = ReadOutcome(folder + "/w" + std::to_string(who) + ".out");
                refused += outcome.refused;
                badStates += outcome.badStates;
                changes += outcome.changes;
                reads += outcome.reads;
                EXPECT_EQ(outcome.refused, 0)
                    << label << ", process " << who << ": " << outcome.firstProblem;
                EXPECT_EQ(outcome.badStates, 0)
                    << label << ", process " << who << ": " << outcome.firstProblem;
                expected.insert(outcome.kept.begin(), outcome.kept.end());
            }
            std::map<std::string, std::string> found;
            const std::string bytes = ReadWholeFile(path);
            for (size_t at = 0; at + 12 <= bytes.size(); at += 12) {
                std::string value = bytes.substr(at + 4, 6);
                value.erase(value.find_last_not_of(' ') + 1);
                found[bytes.substr(at, 4)] = value;
            }
            EXPECT_EQ(found, expected) << label;
            EXPECT_EQ(bytes.size(), expected.size() * 12) << label;
            table << "| " << processes << " | " << kRoleNames[first] << " | " << changes << " | "
                  << reads << " | " << refused << " | " << badStates << " |\n";
            std::filesystem::remove_all(folder);
        }
    }
    // For the record: processes, the first one's role, rounds run, reads
    // checked, refusals, states no writer leaves.
    std::cout << table.str();
}

namespace {

// ---- A clean-up beside a writer's journal ---------------------------------------------------

// One byte over a pipe; 'e' when the other end is gone (its process ended),
// 0 when it says nothing for a long while (a test gone wrong, never a wait
// the test relies on).
char Hear(int fd)
{
    struct pollfd wait = {fd, POLLIN, 0};
    char c = 0;
    if (::poll(&wait, 1, 20000) != 1)
        return 0;
    const ssize_t got = ::read(fd, &c, 1);
    return got == 1 ? c : got == 0 ? 'e' : 0;
}

void Say(int fd, char c) { (void)!::write(fd, &c, 1); }

// The open file of this process, if any, whose name begins with `prefix`,
// as its descriptor and its file's inode.
bool OpenHere(const std::string &prefix, int &fd, ino_t &inode)
{
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (error || target.rfind(prefix, 0) != 0)
            continue;
        struct stat status;
        fd = std::stoi(entry.path().filename().string());
        if (::fstat(fd, &status) != 0)
            continue;
        inode = status.st_ino;
        return true;
    }
    return false;
}

// The other process's side: at the lock it tries on the `episode`th journal
// file of the writer it opens (a clean-up found it and is about to see
// whether its maker lives), it says 'p' and waits for 'g'; once that file is
// let go, at its next lock, it says 'm'.
struct Cleaner
{
    std::string journal;
    int episode = 1;
    int to = -1;
    int from = -1;
    int seen = 0;
    bool inEpisode = false;
    int stage = 0;
    int fd = -1;
    ino_t inode = 0;
};
Cleaner g_cleaner;

bool PauseAtTheJournal(os::FaultOn kind)
{
    if ((kind & os::kFaultLock) == 0)
        return false;
    Cleaner &c = g_cleaner;
    if (c.stage == 0) {
        int fd = -1;
        ino_t inode = 0;
        const bool open = OpenHere(c.journal, fd, inode);
        if (open && !c.inEpisode && ++c.seen == c.episode) {
            c.fd = fd;
            c.inode = inode;
            c.stage = 1;
            Say(c.to, 'p');
            Hear(c.from);
        }
        c.inEpisode = open;
    } else if (c.stage == 1) {
        struct stat status;
        if (::fstat(c.fd, &status) != 0 || status.st_ino != c.inode) {
            c.stage = 2;
            Say(c.to, 'm');
        }
    }
    return false;
}

// The writer's side: at the rename that puts its journal in place, `step`
// runs once.
std::string g_writerJournal;
std::function<void()> g_writerStep;

bool StepAtTheJournalsRename(os::FaultOn kind)
{
    int fd = -1;
    ino_t inode = 0;
    if ((kind & os::kFaultRename) == 0 || !g_writerStep || !OpenHere(g_writerJournal, fd, inode))
        return false;
    std::function<void()> step = std::move(g_writerStep);
    g_writerStep = nullptr;
    step();
    return false;
}

// What another process does beside the writer, cleaning up abandoned work
// files of the family on the way.
struct Cleanup
{
    const char *name;
    // Opened before the writer starts, where the clean-up is the work's own
    // and not the open's.
    bool openedBefore;
    std::function<void(std::unique_ptr<TXDFile> &file, const std::string &path)> work;
    // Which journal file it opens is the one it pauses at.
    int episode = 1;
    // A mark of family work that a process that died left: the open
    // finishes it.
    bool deadFamilyMark = false;
};

} // namespace

// A writer inserts a line (its journal written beside the file, held, and
// renamed into place), then a second one. Another process's clean-up finds
// the first journal while the writer holds it and, before it looks at it
// again, the writer puts that journal in place, lets it go and writes the
// second under the same name. The clean-up must leave the second alone: the
// insert goes through and both lines stay.
TEST_F(SharedFile, ACleanUpBesideAnInsertNeverTakesItsJournal)
{
    const std::vector<Cleanup> cleanups = {
        {"a sort", true,
         [](std::unique_ptr<TXDFile> &file, const std::string &) {
             KqVector<uint16_t> keys;
             keys.push_back(0);
             file->Sort(keys, KqGlobalNullProgress, nullptr, 4, 0, false);
         }},
        {"an open for reading", false,
         [](std::unique_ptr<TXDFile> &file, const std::string &path) {
             file = std::make_unique<TXDFile>(path.c_str(), KQIO_READ);
             file->Lock(KQLOCK_READ);
             file->Unlock(KQLOCK_READ);
         }},
        {"an open finishing a dead process's family work", false,
         [](std::unique_ptr<TXDFile> &file, const std::string &path) {
             file = std::make_unique<TXDFile>(path.c_str(), KQIO_READ);
         },
         2, true},
    };
    int run = 0;
    for (const Cleanup &cleanup : cleanups) {
        const std::string path = Lay("j" + std::to_string(run++));
        const std::string folder = std::filesystem::path(path).parent_path();
        const std::string journal =
            (std::filesystem::canonical(folder) / "t.txd~shifting").string();
        int toCleaner[2], fromCleaner[2];
        ASSERT_EQ(::pipe(toCleaner), 0);
        ASSERT_EQ(::pipe(fromCleaner), 0);
        std::cout.flush();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(toCleaner[1]);
            ::close(fromCleaner[0]);
            os::DisarmFault();
            int status = 0;
            try {
                std::unique_ptr<TXDFile> file;
                if (cleanup.openedBefore)
                    file = std::make_unique<TXDFile>(path.c_str(), kOpenReadWrite);
                Say(fromCleaner[1], 'r');
                if (Hear(toCleaner[0]) != 's')
                    ::_exit(3);
                g_cleaner = Cleaner{journal, cleanup.episode, fromCleaner[1], toCleaner[0]};
                os::SetFaultHook(PauseAtTheJournal);
                cleanup.work(file, path);
                os::SetFaultHook(nullptr);
                file->Close();
            } catch (const KqException &error) {
                std::cerr << cleanup.name << ": " << error.GetMessage() << '\n';
                status = 1;
            }
            ::_exit(status);
        }
        ::close(toCleaner[0]);
        ::close(fromCleaner[1]);
        const std::string label = cleanup.name;
        EXPECT_EQ(Hear(fromCleaner[0]), 'r') << label;
        char paused = 0, movedOn = 0;
        std::string refused;
        {
            TXDFile file(path.c_str(), kOpenReadWrite);
            g_writerJournal = journal;
            os::SetFaultHook(StepAtTheJournalsRename);
            g_writerStep = [&] {
                if (cleanup.deadFamilyMark)
                    WriteWholeFile(path + "~family", "");
                Say(toCleaner[1], 's');
                paused = Hear(fromCleaner[0]);
            };
            try {
                InOldTransaction(file, [&](KqTransaction &t) { Insert(file, t, 1, "0009"); });
                g_writerStep = [&] {
                    Say(toCleaner[1], 'g');
                    movedOn = Hear(fromCleaner[0]);
                };
                InOldTransaction(file, [&](KqTransaction &t) { Insert(file, t, 1, "0008"); });
            } catch (const KqException &error) {
                refused = error.GetMessage();
            }
            os::SetFaultHook(nullptr);
            g_writerStep = nullptr;
            ::close(toCleaner[1]);
            file.Close();
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fromCleaner[0]);
        EXPECT_EQ(paused, 'p') << label << ": the clean-up never found the journal";
        EXPECT_NE(movedOn, 0) << label << ": the clean-up did not go on";
        EXPECT_EQ(refused, "") << label;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label;
        const std::string bytes = ReadWholeFile(path);
        EXPECT_TRUE(SoundState(bytes)) << label << ": " << bytes;
        EXPECT_NE(bytes.find("0008put"), std::string::npos) << label;
        EXPECT_NE(bytes.find("0009put"), std::string::npos) << label;
        EXPECT_EQ(Strays(folder), std::set<std::string>()) << label;
        std::filesystem::remove_all(folder);
    }
}
