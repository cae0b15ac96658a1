#include "tests/kq/core/IOTestFiles.h"
#include "tests/support/FaultSweep.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqWriteBeside.h"
#include "platform/os/testing/OsFault.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Snapshot(const fs::path &dir)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    return files;
}

size_t OpenDescriptors()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// The writer of a file whose bytes span several buffers, so that the fault
// can come in the middle.
std::function<void(KqIO &)> Writer(const std::string &bytes)
{
    return [bytes](KqIO &out) {
        for (size_t at = 0; at < bytes.size(); at += 3000)
            out.Write(bytes.data() + at,
                      static_cast<uint32_t>(std::min<size_t>(3000, bytes.size() - at)));
    };
}

struct FaultKind
{
    const char *name;
    int error;
    bool sticky;
};

const FaultKind kFaults[] = {
    {"full disk", ENOSPC, true}, {"one refused call", ENOSPC, false}, {"read-only", EROFS, false}};

} // namespace

// Each file of a set, at every failing write, flush or rename: the folder
// holds the old set or the new one, never a mix and never a temporary file,
// and the caller hears of every failure.
TEST(KqWriteBeside, EveryFaultLeavesTheOldSetOrTheNew)
{
    for (const FaultKind &fault : kFaults) {
        for (size_t count : {1u, 3u}) {
            SCOPED_TRACE(std::string(fault.name) + ", files: " + std::to_string(count));
            auto scratch = SweepScratchDir();
            ScratchDir &dir = *scratch;
            std::map<std::string, std::string> before, after;
            std::vector<KqFileToWrite> files;
            for (size_t i = 0; i < count; ++i) {
                std::string name = "f" + std::to_string(i) + ".txt";
                // The last of three is new: it has no old file.
                if (count == 1 || i < 2)
                    before[name] = Pattern(100 + i, 1);
                after[name] = Pattern(9000 + i, 2);
                files.push_back({KqString((dir / name).c_str()), Writer(after[name]), KqString()});
            }
            auto prepare = [&] {
                for (const auto &entry : fs::directory_iterator(dir.Path()))
                    fs::remove(entry.path());
                for (const auto &[name, bytes] : before)
                    dir.Write(name, bytes);
            };
            size_t descriptors = OpenDescriptors();
            FaultSweepResult result = SweepFaults(
                fault.error, fault.sticky, prepare,
                [&] {
                    if (count == 1)
                        KqWriteBeside(files[0].path, files[0].write);
                    else
                        KqWriteAllBeside(files);
                },
                [&](int64_t n, bool fired, bool threw) {
                    SCOPED_TRACE(n);
                    EXPECT_EQ(fired, threw);
                    auto now = Snapshot(dir.Path());
                    EXPECT_TRUE(now == (threw ? before : after));
                    EXPECT_EQ(OpenDescriptors(), descriptors);
                });
            EXPECT_TRUE(result.completed);
            EXPECT_GT(result.faulted, 3);
        }
    }
}

// A set killed at each of its writes, flushes and renames (a child process
// that kills itself there): the next save into the folder, of another file,
// finds the old set or the new one and nothing that the killed save made.
// A single file killed at each step is old or new all along.
TEST(KqWriteBeside, AKilledSaveIsOldOrNewAfterTheNextSaveIntoItsFolder)
{
    for (size_t count : {1u, 3u}) {
        SCOPED_TRACE("files: " + std::to_string(count));
        ScratchDir dir("killed-set");
        std::map<std::string, std::string> before, after;
        std::vector<KqFileToWrite> files;
        for (size_t i = 0; i < count; ++i) {
            std::string name = "f" + std::to_string(i) + ".txt";
            if (count == 1 || i < 2)
                before[name] = Pattern(100 + i, 1);
            after[name] = Pattern(9000 + i, 2);
            files.push_back({KqString((dir / name).c_str()), Writer(after[name]), KqString()});
        }
        bool finished = false;
        int killed = 0;
        for (int64_t n = 1; n < 200 && !finished; ++n) {
            SCOPED_TRACE(n);
            for (const auto &entry : fs::directory_iterator(dir.Path()))
                fs::remove(entry.path());
            for (const auto &[name, bytes] : before)
                dir.Write(name, bytes);
            std::cout.flush();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                os::ArmCrash(os::kFaultAny, n);
                try {
                    KqWriteAllBeside(files);
                } catch (...) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            if (WIFEXITED(status)) {
                ASSERT_EQ(WEXITSTATUS(status), 0);
                finished = true;
            } else {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
                ++killed;
            }
            auto mid = Snapshot(dir.Path());
            if (count == 1) {
                EXPECT_EQ(mid["f0.txt"], finished ? after["f0.txt"] : before["f0.txt"]);
            }
            KqWriteBeside((dir / "other.txt").c_str(), Writer("next"));
            auto now = Snapshot(dir.Path());
            EXPECT_EQ(now["other.txt"], "next");
            now.erase("other.txt");
            EXPECT_TRUE(now == before || now == after) << ::testing::PrintToString(now);
            if (finished) {
                EXPECT_EQ(now, after);
            }
        }
        EXPECT_TRUE(finished);
        EXPECT_GT(killed, count == 1 ? 2 : 8);
    }
}

// Each save first clears what dead saves left in its folder. Two copies
// saving into one folder at once must not take each other's written file
// between its making and its lock.
TEST(KqWriteBeside, TwoProcessesSavingIntoOneFolderKeepEachOthersFiles)
{
    ScratchDir dir("two-savers");
    constexpr int kSaves = 400;
    std::vector<pid_t> children;
    for (int copy = 0; copy < 2; ++copy) {
        std::cout.flush();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 0;
            const std::string name = "copy" + std::to_string(copy) + ".txt";
            try {
                for (int n = 0; n < kSaves; ++n)
                    KqWriteBeside((dir / name).c_str(), Writer(Pattern(64, n)));
            } catch (KqException &error) {
                std::cerr << "copy " << copy << ": " << error.GetMessage() << "\n";
                status = 1;
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto files = Snapshot(dir.Path());
    EXPECT_EQ(files.size(), 2u) << ::testing::PrintToString(files);
    EXPECT_EQ(files["copy0.txt"], Pattern(64, kSaves - 1));
    EXPECT_EQ(files["copy1.txt"], Pattern(64, kSaves - 1));
}

TEST(KqWriteBeside, ErrorsNameTheFileTheCallerGave)
{
    ScratchDir dir;
    std::string missing = dir / "no-such-folder/out.txt";
    try {
        KqWriteBeside(missing.c_str(), Writer("x"));
        FAIL() << "no exception";
    } catch (KqException &e) {
        std::string message = e.GetMessage();
        EXPECT_NE(message.find("Cannot save \"" + missing + "\": the folder \""), std::string::npos)
            << message;
        EXPECT_EQ(message.find("may already be open"), std::string::npos);
    }

    std::string path = dir / "out.txt";
    os::ArmFault(os::kFaultAny, 1, ENOSPC, true);
    try {
        KqWriteBeside(path.c_str(), Writer(Pattern(20000, 3)));
        os::DisarmFault();
        FAIL() << "no exception";
    } catch (KqException &e) {
        os::DisarmFault();
        std::string message = e.GetMessage();
        // The target, and the system's reason.
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("space"), std::string::npos) << message;
    }
    EXPECT_TRUE(Snapshot(dir.Path()).empty());
}

// A descriptor save that fails at any call leaves the old file, no
// temporary file and no descriptor open, and the object can still save.
TEST(KqWriteBeside, FailedIniSaveLeavesNoTemporaryFileOrHandle)
{
    constexpr int kFlags = KQIO_READ | KQIO_SHARE_READ | KQIO_SHARE_WRITE;
    auto scratch = SweepScratchDir();
    ScratchDir &dir = *scratch;
    std::string path = dir / "user.des";
    const std::string old = "[A]\r\na=1\r\n\r\n";
    dir.Write("user.des", old);
    KqIniFile ini(path.c_str(), true, false, kFlags);
    ini.GetSection("A")->SetString("a", std::string(20000, 'v').c_str());
    size_t descriptors = OpenDescriptors();
    FaultSweepResult result = SweepFaults(
        ENOSPC, true, [] {}, [&] { ini.Write(true, kFlags); },
        [&](int64_t n, bool fired, bool threw) {
            SCOPED_TRACE(n);
            EXPECT_EQ(fired, threw);
            auto now = Snapshot(dir.Path());
            EXPECT_EQ(now.size(), 1u);
            if (threw) {
                EXPECT_EQ(now["user.des"], old);
            }
            EXPECT_EQ(OpenDescriptors(), descriptors);
        });
    EXPECT_TRUE(result.completed);
    EXPECT_GT(result.faulted, 2);
    KqIniFile again(path.c_str(), true, false, kFlags);
    EXPECT_EQ(std::string(again.GetSection("A")->GetString("a", "")).size(), 20000u);
}

namespace {

// The files of the folders, each by folder and name, without those named
// in `leave`.
std::map<std::string, std::string> Files(const std::vector<const ScratchDir *> &dirs,
                                         const std::set<std::string> &leave = {})
{
    std::map<std::string, std::string> files;
    for (size_t d = 0; d < dirs.size(); ++d)
        for (const auto &[name, bytes] : Snapshot(dirs[d]->Path()))
            if (leave.count(name) == 0)
                files[std::to_string(d) + "/" + name] = bytes;
    return files;
}

// The names and sizes of the files, for a failure's message.
std::string Described(const std::map<std::string, std::string> &files)
{
    std::string text;
    for (const auto &[name, bytes] : files)
        text += name + " (" + std::to_string(bytes.size()) + ") ";
    return text;
}

// Runs the work in a child that kills itself at the n-th disk call; true
// when it was killed there, false when it finished first.
bool KilledAt(int64_t n, const std::function<void()> &work)
{
    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
        os::ArmCrash(os::kFaultAny, n);
        try {
            work();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return false;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return true;
}

// A set of two files, a dictionary in one folder and its data in another,
// with their old and new bytes as Files() gives them.
struct TwoFolderSet
{
    std::unique_ptr<ScratchDir> one = SweepScratchDir();
    std::unique_ptr<ScratchDir> two = SweepScratchDir();
    std::vector<const ScratchDir *> dirs = {one.get(), two.get()};
    std::vector<std::string> names = {"export.dic", "export.txt"};
    std::map<std::string, std::string> before, after;
    std::vector<KqFileToWrite> files;

    TwoFolderSet()
    {
        for (size_t d = 0; d < 2; ++d) {
            before[std::to_string(d) + "/" + names[d]] = Pattern(200 + d, 1);
            after[std::to_string(d) + "/" + names[d]] = Pattern(7000 + d, 2);
            files.push_back({KqString((*dirs[d] / names[d]).c_str()), Writer(Pattern(7000 + d, 2)),
                             KqString()});
        }
    }

    // Each folder holds its old file and nothing else.
    void Reset() const
    {
        for (size_t d = 0; d < 2; ++d) {
            for (const auto &entry : fs::directory_iterator(dirs[d]->Path()))
                fs::remove(entry.path());
            dirs[d]->Write(names[d], Pattern(200 + d, 1));
        }
    }
};

} // namespace

// A set over two folders (a dictionary in one, its data in another) killed
// at each of its disk calls, then the next save goes into one of its
// folders: the set is old or new from that save on, whichever folder it
// goes into first, and once both folders have been saved into nothing the
// killed save made is left.
TEST(KqWriteBeside, AKilledSetOverTwoFoldersIsOldOrNewWhicheverFolderIsSavedIntoFirst)
{
    for (const size_t first : {1u, 0u}) {
        SCOPED_TRACE("saved into first: folder " + std::to_string(first));
        const TwoFolderSet set;
        int killed = 0, mixed = 0, left = 0;
        bool finished = false;
        for (int64_t n = 1; n < 200 && !finished; ++n) {
            SCOPED_TRACE(n);
            set.Reset();
            finished = !KilledAt(n, [&] { KqWriteAllBeside(set.files); });
            killed += finished ? 0 : 1;
            KqWriteBeside((*set.dirs[first] / "other.txt").c_str(), Writer("next"));
            auto now = Files(set.dirs, {"other.txt"});
            // The folder not yet saved into may still hold what the killed
            // save made there.
            for (auto it = now.begin(); it != now.end();)
                it = it->first.find("/~") != std::string::npos ? now.erase(it) : std::next(it);
            const bool whole = now == set.before || now == set.after;
            mixed += whole ? 0 : 1;
            EXPECT_TRUE(whole) << Described(now);
            KqWriteBeside((*set.dirs[1 - first] / "other.txt").c_str(), Writer("next"));
            now = Files(set.dirs, {"other.txt"});
            left += now == set.before || now == set.after ? 0 : 1;
            EXPECT_TRUE(now == set.before || now == set.after) << Described(now);
            if (finished) {
                EXPECT_EQ(now, set.after);
            }
        }
        EXPECT_TRUE(finished);
        EXPECT_GT(killed, 8);
        RecordProperty(std::string("kill_points_first_") + std::to_string(first), killed);
        RecordProperty(std::string("mixed_first_") + std::to_string(first), mixed);
        RecordProperty(std::string("left_first_") + std::to_string(first), left);
        EXPECT_EQ(mixed, 0) << "of " << killed << " kill points";
        EXPECT_EQ(left, 0) << "of " << killed << " kill points";
    }
}

// The same, with the save into the second folder, which finishes the set,
// itself killed at each of its disk calls: the saves after it still find
// the set old or new.
TEST(KqWriteBeside, AKilledRecoveryOfASetOverTwoFoldersLeavesItOldOrNew)
{
    const TwoFolderSet set;
    int pairs = 0, mixed = 0;
    bool finished = false;
    for (int64_t n = 1; n < 200 && !finished; ++n) {
        bool recovered = false;
        for (int64_t m = 1; m < 100 && !recovered; ++m) {
            SCOPED_TRACE("set killed at " + std::to_string(n) + ", recovery at " +
                         std::to_string(m));
            set.Reset();
            finished = !KilledAt(n, [&] { KqWriteAllBeside(set.files); });
            recovered = !KilledAt(
                m, [&] { KqWriteBeside((*set.dirs[1] / "other.txt").c_str(), Writer("next")); });
            pairs += recovered ? 0 : 1;
            KqWriteBeside((*set.dirs[1] / "other.txt").c_str(), Writer("next"));
            KqWriteBeside((*set.dirs[0] / "other.txt").c_str(), Writer("next"));
            auto now = Files(set.dirs, {"other.txt"});
            const bool whole = now == set.before || now == set.after;
            mixed += whole ? 0 : 1;
            EXPECT_TRUE(whole) << Described(now);
            if (finished)
                break;
        }
    }
    RecordProperty("kill_pairs", pairs);
    RecordProperty("mixed", mixed);
    EXPECT_TRUE(finished);
    EXPECT_GT(pairs, 30);
    EXPECT_EQ(mixed, 0) << "of " << pairs << " kill pairs";
}

// Three copies saving at once, each its own files, into one folder or over
// two: none is refused, and each copy's last save is what the folders hold,
// with nothing else beside it.
TEST(KqWriteBeside, ThreeProcessesSavingSetsAtOnceAreNeverRefused)
{
    struct Case
    {
        const char *name;
        // Which folder each file of a set goes into.
        std::vector<size_t> folders;
    };
    const Case cases[] = {
        {"one file", {0}}, {"a set in one folder", {0, 0}}, {"a set over two folders", {0, 1}}};
    constexpr int kCopies = 3;
    constexpr int kSaves = 250;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto one = SweepScratchDir();
        auto two = SweepScratchDir();
        const std::vector<const ScratchDir *> dirs = {one.get(), two.get()};
        std::vector<pid_t> children;
        for (int copy = 0; copy < kCopies; ++copy) {
            std::cout.flush();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int refused = 0;
                for (int n = 0; n < kSaves; ++n) {
                    std::vector<KqFileToWrite> files;
                    for (size_t f = 0; f < c.folders.size(); ++f) {
                        const std::string name =
                            "copy" + std::to_string(copy) + "-" + std::to_string(f) + ".txt";
                        files.push_back({KqString((*dirs[c.folders[f]] / name).c_str()),
                                         Writer(Pattern(64, n)), KqString()});
                    }
                    try {
                        KqWriteAllBeside(files);
                    } catch (KqException &error) {
                        if (refused++ == 0)
                            std::cerr << "copy " << copy << ": " << error.GetMessage() << "\n";
                    }
                }
                ::_exit(std::min(refused, 100));
            }
            children.push_back(child);
        }
        int refused = 0;
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            refused += WEXITSTATUS(status);
        }
        RecordProperty(std::string("refused ") + c.name, refused);
        EXPECT_EQ(refused, 0) << "of " << kCopies * kSaves << " saves";
        std::map<std::string, std::string> expected;
        for (int copy = 0; copy < kCopies; ++copy)
            for (size_t f = 0; f < c.folders.size(); ++f)
                expected[std::to_string(c.folders[f]) + "/copy" + std::to_string(copy) + "-" +
                         std::to_string(f) + ".txt"] = Pattern(64, kSaves - 1);
        EXPECT_EQ(Files(dirs), expected);
    }
}

// A journal planted in a folder that is saved into, naming a file of another
// folder: the save goes ahead, the other file and the journal stay, and the
// clean-up of the folder names the journal it refused.
TEST(KqWriteBeside, ASaveBesideAPlantedJournalTouchesNothingElsewhere)
{
    ScratchDir shared("planted-journal");
    ScratchDir outside("planted-victim");
    const std::string victim = fs::canonical(outside.Path()).string() + "/victim.txt";
    WriteWholeFile(victim, "precious");
    const auto field = [](const std::string &text) {
        return std::to_string(text.size()) + ":" + text;
    };
    const std::string journal = shared / "~undoing-AbC123";
    WriteWholeFile(
        journal, "perlix set 1\nn " + field(victim) + " " + field(victim + ".t") + " " +
                     field(victim.substr(0, victim.rfind('/') + 1) + "~replaced-AbC123-0") + "\n");
    KqWriteBeside((shared / "saved.txt").c_str(), Writer("saved"));
    EXPECT_EQ(ReadWholeFile(victim), "precious");
    EXPECT_TRUE(fs::exists(journal));
    EXPECT_EQ(ReadWholeFile(shared / "saved.txt"), "saved");
    const std::vector<KqUnfinishedSave> unfinished =
        KqRemoveAbandonedSaves((shared.Path().string() + "/").c_str());
    ASSERT_EQ(unfinished.size(), 1u);
    EXPECT_EQ(unfinished[0].journal, shared.Path().string() + "/~undoing-AbC123");
    EXPECT_TRUE(unfinished[0].refused);
}

// A set whose saver died, with its journal in one folder, and whose
// recovery from the other folder is cut short by a refused rename: the
// clean-up of that folder spares the written file the set still needs, and
// a later clean-up finishes the set.
TEST(KqWriteBeside, TheCleanUpSparesWhatAnUnfinishedSetStillNeeds)
{
    ScratchDir one("spare-journal");
    ScratchDir two("spare-pointer");
    const std::string first = fs::canonical(one.Path()).string() + "/";
    const std::string second = fs::canonical(two.Path()).string() + "/";
    const auto field = [](const std::string &text) {
        return std::to_string(text.size()) + ":" + text;
    };
    WriteWholeFile(first + "a.txt", "old a");
    WriteWholeFile(first + "~saving-a", "new a");
    WriteWholeFile(second + "b.txt", "old b");
    WriteWholeFile(second + "~saving-b", "new b");
    // The other folder's file first, so that the refused rename is its own.
    WriteWholeFile(first + "~replacing-AbC123", "perlix set 1\no " + field(second + "b.txt") + " " +
                                                    field(second + "~saving-b") + " " +
                                                    field(second + "~replaced-AbC123-0") + "\no " +
                                                    field("a.txt") + " " + field("~saving-a") +
                                                    " " + field("~replaced-AbC123-1") + "\n");
    WriteWholeFile(second + "~partof-Q1w2E3", "perlix set pointer 1\n" + field(first) + " " +
                                                  field("AbC123") + "\n" + field("b.txt") + "\n" +
                                                  field("~saving-b") + "\n" +
                                                  field("~replaced-AbC123-0") + "\n");
    {
        os::FaultScope refused(os::kFaultRename, 1, EROFS);
        KqRemoveAbandonedSaves(second.c_str());
    }
    EXPECT_EQ(ReadWholeFile(second + "~saving-b"), "new b");
    KqRemoveAbandonedSaves(second.c_str());
    KqRemoveAbandonedSaves(first.c_str());
    EXPECT_EQ(Snapshot(one.Path()), (std::map<std::string, std::string>{{"a.txt", "new a"}}));
    EXPECT_EQ(Snapshot(two.Path()), (std::map<std::string, std::string>{{"b.txt", "new b"}}));
}

namespace {

// Fails the n-th removal of a file, and where renameNth is set, the rename
// or link of that count, as a device that refuses them does.
struct Refusals
{
    int64_t removeNth = 0;
    int64_t renameNth = 0;
    int64_t removes = 0;
    int64_t renames = 0;
};
Refusals g_refusals;

bool Refuse(os::FaultOn kind)
{
    const bool refused =
        (kind & os::kFaultRemove) != 0   ? ++g_refusals.removes == g_refusals.removeNth
        : (kind & os::kFaultRename) != 0 ? ++g_refusals.renames == g_refusals.renameNth
                                         : false;
    if (refused)
        errno = EIO;
    return refused;
}

} // namespace

// Every saver, saved or refused at its last rename, with each removal of a
// file it no longer needs (an old file kept aside, a written file, its
// journal) refused in turn: the next open's clean-up of its folders leaves
// the old files or the new ones, and nothing that the save made.
TEST(KqWriteBeside, WhatASaveCouldNotRemoveGoesWithTheNextCleanUp)
{
    struct Case
    {
        const char *name;
        std::vector<size_t> folders;
    };
    const Case cases[] = {
        {"one file", {0}}, {"a set in one folder", {0, 0}}, {"a set over two folders", {0, 1}}};
    for (const Case &c : cases) {
        for (const bool refusedAtLastRename : {false, true}) {
            auto one = SweepScratchDir();
            auto two = SweepScratchDir();
            const std::vector<const ScratchDir *> dirs = {one.get(), two.get()};
            std::map<std::string, std::string> before, after;
            std::vector<KqFileToWrite> files;
            for (size_t i = 0; i < c.folders.size(); ++i) {
                const std::string name = "f" + std::to_string(i) + ".txt";
                const std::string key = std::to_string(c.folders[i]) + "/" + name;
                before[key] = "old " + name;
                after[key] = "new " + name;
                files.push_back({KqString((*dirs[c.folders[i]] / name).c_str()), Writer(after[key]),
                                 KqString()});
            }
            // The journal takes its name, then each file is kept and placed.
            const int64_t lastRename = c.folders.size() == 1 ? 1 : 1 + 2 * c.folders.size();
            bool refusedOne = true;
            int refusals = 0;
            for (int64_t n = 1; refusedOne; ++n) {
                SCOPED_TRACE(std::string(c.name) + (refusedAtLastRename ? ", refused" : ", saved") +
                             ", removal " + std::to_string(n) + " refused");
                for (const ScratchDir *dir : dirs)
                    for (const auto &entry : fs::directory_iterator(dir->Path()))
                        fs::remove(entry.path());
                for (size_t i = 0; i < c.folders.size(); ++i)
                    dirs[c.folders[i]]->Write(
                        "f" + std::to_string(i) + ".txt",
                        before[std::to_string(c.folders[i]) + "/f" + std::to_string(i) + ".txt"]);
                g_refusals = Refusals{n, refusedAtLastRename ? lastRename : 0};
                os::SetFaultHook(Refuse);
                bool threw = false;
                try {
                    KqWriteAllBeside(files);
                } catch (KqException &) {
                    threw = true;
                }
                os::SetFaultHook(nullptr);
                refusedOne = g_refusals.removes >= n;
                refusals += refusedOne ? 1 : 0;
                EXPECT_EQ(threw, refusedAtLastRename);
                for (const ScratchDir *dir : dirs)
                    KqRemoveAbandonedSaves((dir->Path().string() + "/").c_str());
                EXPECT_EQ(Files(dirs), refusedAtLastRename ? before : after);
            }
            // One file saved removes nothing.
            if (c.folders.size() > 1 || refusedAtLastRename) {
                EXPECT_GT(refusals, 0);
            }
        }
    }
}

// A name that holds the byte '\' (as the second byte of a double-byte
// character does) is one name here, not a folder and a name: each saver
// saves it beside itself, and a save into a folder that is not there names
// that folder.
TEST(KqWriteBeside, ANameHoldingABackslashIsSavedWhereItIsNamed)
{
    struct Case
    {
        const char *name;
        std::function<void(const std::string &path, const std::string &bytes)> save;
    };
    const Case cases[] = {
        {"one file", [](const std::string &path,
                        const std::string &bytes) { KqWriteBeside(path.c_str(), Writer(bytes)); }},
        {"a set",
         [](const std::string &path, const std::string &bytes) {
             KqWriteAllBeside({{path.c_str(), Writer(bytes), KqString()},
                               {(path + ".2").c_str(), Writer(bytes), KqString()}});
         }},
        {"a file written in sequence",
         [](const std::string &path, const std::string &bytes) {
             KqWriteBesideHeld(path.c_str(), "~held-", true, [&](KqOutputStreamInterface &out) {
                 out.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
             });
         }},
        {"a file written by name",
         [](const std::string &path, const std::string &bytes) {
             KqWriteBesideNamed(path.c_str(), "~named-", true,
                                [&](const char *written) { WriteWholeFile(written, bytes); });
         }},
    };
    for (const Case &c : cases) {
        for (const std::string &name : {std::string("\x95\x5C.txt"), std::string("a\\b.txt")}) {
            SCOPED_TRACE(std::string(c.name) + " " + name);
            ScratchDir dir("backslash");
            fs::create_directories(dir / "a");
            const std::string path = dir / "a/" + name;
            c.save(path, "saved");
            c.save(path, "saved again");
            EXPECT_EQ(ReadWholeFile(path), "saved again");
            const std::string missing = dir / "none/";
            try {
                c.save(missing + name, "lost");
                ADD_FAILURE() << "saved into a folder that is not there";
            } catch (KqException &error) {
                EXPECT_NE(
                    std::string(error.GetMessage()).find("\"" + missing + "\" does not exist"),
                    std::string::npos)
                    << error.GetMessage();
            }
        }
    }
}

// A set over two folders killed at each of its disk calls, then one of its
// folders moved away (the other one, or the journal's own): saves into both
// folders, the moved one at its new place, go ahead, take nothing the set
// needs, and whenever the set stays unfinished tell the user so, naming the
// folder it needs back. Once the folder is back, the next saves leave the
// set old or new and nothing else.
TEST(KqWriteBeside, AKilledSetWhoseFolderMovedIsToldOfAndFinishedOnceItIsBack)
{
    std::vector<std::string> told;
    KqSetUnfinishedSaveNotice(
        [&told](const KqString &message) { told.push_back(message.GetCString()); });
    for (const size_t moved : {1u, 0u}) {
        SCOPED_TRACE(moved == 1 ? "the other folder moved" : "the journal's folder moved");
        const TwoFolderSet set;
        const std::string away = set.dirs[moved]->Path().string() + "-moved";
        int unfinished = 0, untold = 0, wrong = 0;
        bool finished = false;
        for (int64_t n = 1; n < 200 && !finished; ++n) {
            SCOPED_TRACE(n);
            set.Reset();
            finished = !KilledAt(n, [&] { KqWriteAllBeside(set.files); });
            fs::rename(set.dirs[moved]->Path(), away);
            told.clear();
            for (size_t d = 0; d < 2; ++d)
                KqWriteBeside(
                    ((d == moved ? away : set.dirs[d]->Path().string()) + "/other.txt").c_str(),
                    Writer("next"));
            fs::rename(away, set.dirs[moved]->Path());
            auto now = Files(set.dirs, {"other.txt"});
            const bool whole = now == set.before || now == set.after;
            unfinished += whole ? 0 : 1;
            const std::string needed = fs::canonical(set.dirs[moved]->Path()).string() + "/";
            bool named = false;
            for (const std::string &message : told)
                named = named || message.find(needed) != std::string::npos;
            untold += whole || named ? 0 : 1;
            EXPECT_TRUE(whole || named) << Described(now);
            for (size_t d = 0; d < 2; ++d)
                KqWriteBeside((*set.dirs[d] / "other.txt").c_str(), Writer("next"));
            now = Files(set.dirs, {"other.txt"});
            wrong += now == set.before || now == set.after ? 0 : 1;
            EXPECT_TRUE(now == set.before || now == set.after) << Described(now);
            if (finished) {
                EXPECT_EQ(now, set.after);
            }
        }
        RecordProperty(std::string("unfinished_while_moved_") + std::to_string(moved), unfinished);
        EXPECT_GT(unfinished, 0);
        EXPECT_EQ(untold, 0);
        EXPECT_EQ(wrong, 0);
    }
    KqSetUnfinishedSaveNotice(nullptr);
}
