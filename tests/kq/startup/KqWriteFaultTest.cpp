// What every write path of the data library leaves behind when the device
// refuses a write (a full disk, a read-only file system), when the writing
// process is killed, and when two processes write one file in turns: the
// files read back as they were before or as they are after, never a mix,
// the caller is told of every refusal, and no temporary file stays.
#include "IndexTestFiles.h"

#include "kq/clustered/CBFFile.h"
#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqDeleteAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqInsertAction.h"
#include "kq/file/KqModifyAction.h"
#include "kq/index/KqFileTransactionLog.h"
#include "kq/index/KqFileTransactionStatus.h"
#include "kq/index/KqTransactionNew.h"
#include "kq/index/KqTransactionOld.h"
#include "kq/text/KqSearch.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/FaultSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using indextest::Field;
using indextest::InOldTransaction;

namespace {

using indextest::Record;

const std::vector<Field> kFields = {{"k", 'A', 4, true}, {"v", 'A', 6, false}};
// The same fields in a compressed binary file.
constexpr const char *kCompressedKeyValue =
    "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=10\r\n"
    "[Field1]\r\nFieldName=k\r\nType=A\r\nLength=4\r\nByteOffset=0\r\nNumberOfBits=32\r\n"
    "[Field2]\r\nFieldName=v\r\nType=A\r\nLength=6\r\nByteOffset=4\r\nNumberOfBits=48\r\n";
// The same with a blob field after them, whose values live in the blob store.
const std::vector<Field> kBlobFields = {
    {"k", 'A', 4, true}, {"v", 'A', 6, false}, {"m", 'B', 8, false}};

void PutText(KqFileRecord &record, const std::string &text)
{
    KqBlob blob(text.data(), static_cast<uint32_t>(text.size()));
    record.PutBLOB(2, blob);
}
const std::vector<std::vector<std::string>> kRows = {
    {"0001", "echo"}, {"0002", "delta"}, {"0003", "alpha"}, {"0004", "bravo"}, {"0005", "cat"}};

// The work of one write path on an open file, including the close a
// program makes: what fails in it is what its caller is told.
using Work = std::function<void(TXDFile &file)>;

struct WritePath
{
    const char *name;
    Work work;
    // Run on a file larger than the data file's buffer, whose lines move
    // in more than one write; its many fault points are taken one in four.
    bool longFile = false;
    int64_t Stride() const { return longFile ? 4 : 1; }
    // Run on a file with a blob store.
    bool blobs = false;
};

const std::vector<WritePath> &WritePaths()
{
    static const std::vector<WritePath> paths = {
        {"append",
         [](TXDFile &file) {
             InOldTransaction(file, [&](KqTransaction &t) {
                 for (const char *key : {"0006", "0007", "0008"})
                     file.AppendRecord(&t, Record(file, key, "new").get());
             });
         }},
        {"modify",
         [](TXDFile &file) {
             InOldTransaction(file, [&](KqTransaction &t) {
                 file.SaveRecord(&t, 2, *Record(file, "0002", "mended"));
             });
         }},
        {"delete",
         [](TXDFile &file) {
             InOldTransaction(file, [&](KqTransaction &t) {
                 KqDeleteAction action(2);
                 t.AddAction(file, action);
             });
         }},
        {"insert",
         [](TXDFile &file) {
             InOldTransaction(file, [&](KqTransaction &t) {
                 KqInsertAction action(2, *Record(file, "0009", "put"));
                 t.AddAction(file, action);
             });
         }},
        {"delete, long file",
         [](TXDFile &file) {
             InOldTransaction(file, [&](KqTransaction &t) {
                 KqDeleteAction action(2);
                 t.AddAction(file, action);
             });
         },
         true},
        {"insert, long file",
         [](TXDFile &file) {
             InOldTransaction(file, [&](KqTransaction &t) {
                 KqInsertAction action(2, *Record(file, "0009", "put"));
                 t.AddAction(file, action);
             });
         },
         true},
        {"sort",
         [](TXDFile &file) {
             KqVector<uint16_t> keys;
             keys.push_back(1);
             file.Sort(keys, KqGlobalNullProgress, nullptr, 4, 0, false);
         }},
        {"old-style commit",
         [](TXDFile &file) {
             InOldTransaction(file, [&](KqTransaction &t) {
                 file.AppendRecord(&t, Record(file, "0006", "more").get());
                 file.SaveRecord(&t, 1, *Record(file, "0001", "first"));
             });
         }},
        {"logged commit",
         [](TXDFile &file) {
             std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, "test"));
             KqModifyAction modify(3, *Record(file, "0003", "change"));
             transaction->AddAction(file, modify);
             KqDeleteAction remove(1);
             transaction->AddAction(file, remove);
             transaction->Commit();
         }},
        {"logged commit with blobs",
         [](TXDFile &file) {
             std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, "blobs"));
             auto record = Record(file, "0006", "blob");
             PutText(*record, "a new text kept in the blob store");
             KqAppendAction append(*record);
             transaction->AddAction(file, append);
             KqDeleteAction remove(1);
             transaction->AddAction(file, remove);
             transaction->Commit();
         },
         false, true},
        {"index write",
         [](TXDFile &file) { file.VerifyIndexExists(true, KqGlobalNullProgress, 510); }},
        {"structure write",
         [](TXDFile &file) {
             file.SetTitle("A new title");
             file.WriteStructure(nullptr, nullptr);
         }},
    };
    return paths;
}

// The files of the fixture as a test sees them.
struct FaultState
{
    std::string data;
    std::string structure;
    std::string blobs;
    bool operator==(const FaultState &other) const = default;
};

class WriteFaults : public ::testing::Test
{
protected:
    std::string Fixture(const std::string &name, bool longFile = false, bool blobs = false)
    {
        std::filesystem::create_directory(scratch.Path() / name);
        if (blobs) {
            // Made once through the library, copied for every run.
            static const FaultState made = [&] {
                std::filesystem::create_directory(scratch.Path() / "blobs");
                scratch.Write("blobs/t.kqs", indextest::Structure(kBlobFields));
                std::string path = scratch.Write("blobs/t.txd", "");
                TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
                // Each line names a text of its own in the store.
                for (const auto &row : kRows) {
                    auto record = Record(file, row[0].c_str(), row[1].c_str());
                    PutText(*record, "the text of " + row[1] + ", longer than its field");
                    file.DataAppend(*record);
                }
                file.Close();
                return Read(path);
            }();
            scratch.Write(name + "/t.kqs", made.structure);
            scratch.Write(name + "/t.kqb", made.blobs);
            return scratch.Write(name + "/t.txd", made.data);
        }
        scratch.Write(name + "/t.kqs", indextest::Structure(kFields));
        std::string data;
        for (const auto &row : kRows)
            data += indextest::Line(kFields, row);
        // Lines of 12 bytes up to past the buffer's 128 KB.
        for (int n = 0; longFile && data.size() <= 140000; ++n) {
            char key[8];
            std::snprintf(key, sizeof key, "x%03d", n % 1000);
            data += indextest::Line(kFields, {key, "filler"});
        }
        return scratch.Write(name + "/t.txd", data);
    }
    // The rows in a compressed binary file "t.cbf", written through the
    // library, which makes its log beside it too.
    std::string CompressedFixture(const std::string &name)
    {
        std::filesystem::create_directory(scratch.Path() / name);
        scratch.Write(name + "/t.kqs", kCompressedKeyValue);
        std::string path = scratch.Write(name + "/t.cbf", "");
        CBFFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
        for (const auto &row : kRows)
            file.DataAppend(*Record(file, row[0].c_str(), row[1].c_str()));
        file.Close();
        return path;
    }
    static FaultState Read(const std::string &path)
    {
        std::string stem = path.substr(0, path.size() - 4);
        std::string blobs =
            std::filesystem::exists(stem + ".kqb") ? ReadWholeFile(stem + ".kqb") : "";
        return {ReadWholeFile(path), ReadWholeFile(stem + ".kqs"), blobs};
    }
    // Runs the work on a file opened for writing; true when it raised.
    static bool Run(const std::string &path, const Work &work)
    {
        try {
            TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
            work(file);
            file.Close();
            return false;
        } catch (const KqException &) {
            return true;
        }
    }
    // Names in the fixture's directory that are neither the data file's
    // family nor expected.
    static std::set<std::string> Strays(const std::string &path)
    {
        std::set<std::string> strays;
        for (const auto &entry :
             std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
            std::string name = entry.path().filename().string();
            if (name != "t.txd" && name != "t.kqs" && name != "t.klg" && name != "t.000" &&
                name != "t.kqb")
                strays.insert(name);
        }
        return strays;
    }
    // The file opens for writing (an unfinished commit is undone then),
    // every line reads, and an index file present answers as the records.
    static void CheckReadable(const std::string &path, const std::string &label)
    {
        try {
            TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
            for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
                file.GotoRecord(n, nullptr);
                // Every text a line names is in the store.
                if (file.GetBlobFile() != nullptr) {
                    KqBlob text;
                    file.GetCurrentRecord()->GetBLOB(2, text);
                    EXPECT_GT(text.GetLength(), 0u) << label << ", record " << n;
                }
            }
            KqSearchFile(file, "{k}='0003'", false, KqGlobalNullProgress);
            int32_t found = file.GetSystemSet().GetCount();
            int32_t expected = 0;
            for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
                file.GotoRecord(n, nullptr);
                char key[8] = {};
                file.GetCurrentRecord()->GetAlpha(0, key, sizeof key, true);
                expected += std::string(key) == "0003";
            }
            EXPECT_EQ(found, expected) << label;
        } catch (const KqException &error) {
            ADD_FAILURE() << label << ": " << error.GetMessage();
        }
    }

    // In memory where the machine has it: the runs flush every file.
    std::unique_ptr<ScratchDir> scratchOwner = SweepScratchDir();
    ScratchDir &scratch = *scratchOwner;
};

// One write path, and for the refusals the error the device gives.
struct PathAndError
{
    size_t path;
    int error;
};

class EachWritePath : public WriteFaults, public ::testing::WithParamInterface<PathAndError>
{};

std::string PathName(const ::testing::TestParamInfo<PathAndError> &info)
{
    std::string name = WritePaths()[info.param.path].name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (info.param.error == ENOSPC ? "_full" : "_readonly");
}

// Each write path with the fault at each refused call in turn, for a full
// disk and a read-only file system, until the work runs through unharmed.
TEST_P(EachWritePath, EveryRefusedWriteLeavesOldOrNewAndIsReported)
{
    std::ostringstream table;
    int run = 0;
    {
        const WritePath &path = WritePaths()[GetParam().path];
        std::string reference = Fixture("ref" + std::to_string(run++), path.longFile, path.blobs);
        const FaultState old = Read(reference);
        ASSERT_FALSE(Run(reference, path.work)) << path.name;
        const FaultState fresh = Read(reference);
        if (std::string(path.name) != "index write") {
            EXPECT_NE(old, fresh) << path.name;
        }
        {
            const int error = GetParam().error;
            int faults = 0, olds = 0, news = 0;
            for (int64_t n = 1; n < 200; n += path.Stride()) {
                std::string file = Fixture("f" + std::to_string(run++), path.longFile, path.blobs);
                bool told, fired;
                {
                    os::FaultScope fault(os::kFaultAny, n, error);
                    told = Run(file, path.work);
                    fired = os::FaultFired();
                }
                std::string label = std::string(path.name) + ", " +
                                    (error == ENOSPC ? "full disk" : "read-only") +
                                    ", fault at call " + std::to_string(n);
                CheckReadable(file, label);
                FaultState after = Read(file);
                EXPECT_TRUE(after == old || after == fresh) << label;
                EXPECT_EQ(Strays(file), std::set<std::string>()) << label;
                std::filesystem::remove_all(std::filesystem::path(file).parent_path());
                if (!fired) {
                    EXPECT_FALSE(told) << label;
                    EXPECT_EQ(after, fresh) << label;
                    break;
                }
                ++faults;
                // A refusal may go unreported only where nothing the user
                // wrote is lost: an index file, which is built again when
                // missing, could not be saved at the close.
                if (!told) {
                    EXPECT_EQ(after, fresh) << label << ": the refusal was not reported";
                }
                olds += after == old;
                news += after == fresh && !(after == old);
            }
            table << "| " << path.name << " | " << (error == ENOSPC ? "ENOSPC" : "EROFS") << " | "
                  << faults << " | " << olds << " | " << news << " |\n";
        }
    }
    // The table for the record: path, error, fault points, old, new.
    std::cout << table.str();
}

// ---- Killed while writing -------------------------------------------------------------------

// A child process runs the work and is killed at its n-th write, sync or
// rename, for each n of a range, until it runs through; the parent then
// opens the file, which undoes an unfinished logged commit, and finds the
// old or the new state whole. The steps of one path are split into ranges
// of a few, each a test of its own.
struct PathAndSteps
{
    size_t path;
    int64_t first;
    int64_t last;
    bool lastRange;
};

class EachWritePathKilled : public WriteFaults, public ::testing::WithParamInterface<PathAndSteps>
{};

TEST_P(EachWritePathKilled, AProcessKilledAtAnyStepLeavesOldOrNew)
{
    const WritePath &path = WritePaths()[GetParam().path];
    int run = 0;
    std::string reference = Fixture("kref", path.longFile, path.blobs);
    const FaultState old = Read(reference);
    ASSERT_FALSE(Run(reference, path.work)) << path.name;
    const FaultState fresh = Read(reference);
    bool finished = false;
    for (int64_t n = GetParam().first; n <= GetParam().last && !finished; n += path.Stride()) {
        std::string file = Fixture("k" + std::to_string(run++), path.longFile, path.blobs);
        std::cout.flush();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            os::ArmCrash(os::kFaultAny, n);
            bool failed = Run(file, path.work);
            ::_exit(failed ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        std::string label = std::string(path.name) + ", killed at call " + std::to_string(n);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << label;
            finished = true;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << label;
        }
        CheckReadable(file, label);
        FaultState after = Read(file);
        EXPECT_TRUE(after == old || after == fresh) << label;
        if (finished) {
            EXPECT_EQ(after, fresh) << label;
        }
        std::filesystem::remove_all(std::filesystem::path(file).parent_path());
    }
    if (GetParam().lastRange) {
        EXPECT_TRUE(finished) << path.name << ": more steps than the ranges cover";
    }
}

// The calls each path makes, rounded up: the ranges cover them.
std::vector<PathAndSteps> KillRanges()
{
    const std::map<std::string, int64_t> steps = {{"sort", 24},
                                                  {"logged commit", 90},
                                                  {"delete", 18},
                                                  {"insert", 18},
                                                  {"delete, long file", 52},
                                                  {"insert, long file", 52},
                                                  {"logged commit with blobs", 96}};
    const int64_t perRange = 6;
    std::vector<PathAndSteps> ranges;
    for (size_t i = 0; i < WritePaths().size(); ++i) {
        auto found = steps.find(WritePaths()[i].name);
        int64_t total = found == steps.end() ? 12 : found->second;
        const int64_t stride = WritePaths()[i].Stride();
        for (int64_t first = 1; first <= total; first += perRange * stride) {
            int64_t last = std::min(total, first + perRange * stride - 1);
            ranges.push_back({i, first, last, last == total});
        }
    }
    return ranges;
}

std::string RangeName(const ::testing::TestParamInfo<PathAndSteps> &info)
{
    std::string name = WritePaths()[info.param.path].name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + "_" + std::to_string(info.param.first) + "_to_" + std::to_string(info.param.last);
}

INSTANTIATE_TEST_SUITE_P(WriteFaults, EachWritePathKilled, ::testing::ValuesIn(KillRanges()),
                         RangeName);

INSTANTIATE_TEST_SUITE_P(WriteFaults, EachWritePath, ::testing::ValuesIn([] {
                             std::vector<PathAndError> all;
                             for (size_t i = 0; i < WritePaths().size(); ++i)
                                 for (int error : {ENOSPC, EROFS})
                                     all.push_back({i, error});
                             return all;
                         }()),
                         PathName);

// A logged commit cut short is rolled back when the file is next opened:
// the data is byte for byte as before and the log says so; without the
// copy of the data the open is refused, naming the log.
TEST_F(WriteFaults, AnUnfinishedLoggedCommitIsRolledBackOnOpen)
{
    for (bool copyKept : {true, false}) {
        std::string path = Fixture(copyKept ? "kept" : "lost");
        const std::string old = ReadWholeFile(path);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
            std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, "cut"));
            KqDeleteAction remove(1);
            transaction->AddAction(file, remove);
            KqAppendAction append(*Record(file, "0006", "x"));
            transaction->AddAction(file, append);
            transaction->Commit();
            // Applied, not yet marked done: as if killed before the end.
            file.Flush();
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The commit finished; put its copy and status back as a death
        // half-way would have left them.
        std::string image = KqFileTransactionLog::ImageName(path.c_str()).GetCString();
        ASSERT_FALSE(std::filesystem::exists(image));
        const std::string changed = ReadWholeFile(path);
        ASSERT_NE(changed, old);
        if (copyKept)
            WriteWholeFile(image, old);
        // The log's newest transaction back to Committing.
        {
            std::string logName = path.substr(0, path.size() - 4) + ".klg";
            std::string bytes = ReadWholeFile(logName);
            // The status record holds the version 540 then the state byte.
            std::string committed = std::string("\x1c\x02", 2) + "C";
            std::string rolled = std::string("\x1c\x02", 2) + "R";
            size_t at = bytes.rfind(committed);
            if (at == std::string::npos)
                at = bytes.rfind(rolled);
            ASSERT_NE(at, std::string::npos);
            bytes[at + 2] = '?';
            WriteWholeFile(logName, bytes);
        }
        if (copyKept) {
            TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
            EXPECT_EQ(file.GetNumRecords(), 5);
            file.Close();
            EXPECT_EQ(ReadWholeFile(path), old);
            EXPECT_FALSE(std::filesystem::exists(image));
        } else {
            EXPECT_KQ_MESSAGE(TXDFile(path.c_str(), KQIO_READ | KQIO_WRITE),
                              "The transaction log \"" + path.substr(0, path.size() - 4) +
                                  ".klg\" holds a commit to \"" + path +
                                  "\" that did not finish, and the copy needed to undo it is "
                                  "gone; the file is not opened for writing.");
            EXPECT_EQ(ReadWholeFile(path), changed);
        }
    }
}

// ---- Two writers ----------------------------------------------------------------------------

// Two processes hold one file open for writing and change it in turns,
// each under its own lock: every change is there at the end, as a list
// model of the same changes in the same order says.
TEST_F(WriteFaults, TwoProcessesWritingInTurnsKeepEveryChange)
{
    struct Step
    {
        char who;  // 'A' the parent, 'B' the child
        char what; // 'a' append, 'm' modify record 1, 'd' delete record 1
    };
    const std::vector<std::vector<Step>> interleavings = {
        {{'A', 'a'}, {'B', 'a'}},
        {{'B', 'a'}, {'A', 'a'}, {'B', 'a'}},
        {{'A', 'a'}, {'B', 'm'}, {'A', 'd'}, {'B', 'a'}},
        {{'A', 'd'}, {'B', 'd'}, {'A', 'a'}, {'B', 'm'}},
        {{'B', 'm'}, {'A', 'm'}, {'B', 'd'}, {'A', 'a'}, {'B', 'a'}},
    };
    // A child that died makes a write to it fail rather than end the test.
    struct Pipes
    {
        void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
        ~Pipes() { std::signal(SIGPIPE, previous); }
    } pipes;
    int run = 0;
    for (const auto &steps : interleavings) {
        std::string path = Fixture("two" + std::to_string(run++));
        std::vector<std::string> model;
        for (const auto &row : kRows)
            model.push_back(row[0] + row[1]);
        int toChild[2], toParent[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(toParent), 0);
        // Both open the file before either writes.
        auto act = [](TXDFile &file, char what, int step) {
            std::string key = "s" + std::to_string(step) + "00";
            key.resize(4, '0');
            InOldTransaction(file, [&](KqTransaction &t) {
                if (what == 'a') {
                    file.AppendRecord(&t, Record(file, key.c_str(), "add").get());
                } else if (what == 'm') {
                    file.SaveRecord(&t, 1, *Record(file, key.c_str(), "mod"));
                } else {
                    KqDeleteAction action(1);
                    t.AddAction(file, action);
                }
            });
        };
        std::cout.flush();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            int code = 0;
            try {
                TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
                char c = 0;
                (void)!::write(toParent[1], "o", 1);
                for (size_t i = 0; i < steps.size(); ++i) {
                    if (steps[i].who != 'B')
                        continue;
                    if (::read(toChild[0], &c, 1) != 1)
                        break;
                    act(file, steps[i].what, static_cast<int>(i));
                    (void)!::write(toParent[1], "d", 1);
                }
            } catch (...) {
                code = 1;
            }
            ::_exit(code);
        }
        // Each side keeps only its own ends, so that a child that dies
        // ends the parent's reads instead of leaving them waiting.
        ::close(toChild[0]);
        ::close(toParent[1]);
        struct Ends
        {
            int a, b;
            ~Ends()
            {
                ::close(a);
                ::close(b);
            }
        } ends{toChild[1], toParent[0]};
        char c = 0;
        ASSERT_EQ(::read(toParent[0], &c, 1), 1);
        {
            TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
            for (size_t i = 0; i < steps.size(); ++i) {
                std::string key = "s" + std::to_string(i) + "00";
                key.resize(4, '0');
                if (steps[i].what == 'a')
                    model.push_back(key + "add");
                else if (steps[i].what == 'm')
                    model[0] = key + "mod";
                else
                    model.erase(model.begin());
                if (steps[i].who == 'A') {
                    act(file, steps[i].what, static_cast<int>(i));
                } else {
                    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
                    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
                }
            }
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::string expected;
        for (const std::string &line : model) {
            std::string padded = line;
            padded.resize(10, ' ');
            expected += padded + "\r\n";
        }
        EXPECT_EQ(ReadWholeFile(path), expected) << "interleaving " << run;
    }
}

// Whether a process waits for a lock on a file in the folder: the other
// process of a test is then held behind this one's lock. False where the
// system does not list its locks.
bool SomeoneWaitsForALockIn(const std::filesystem::path &folder)
{
    std::set<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        struct stat status;
        if (::stat(entry.path().c_str(), &status) != 0)
            continue;
        // As /proc/locks names a file: major:minor:inode, the device in hex.
        char id[64];
        std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(status.st_dev), minor(status.st_dev),
                      static_cast<unsigned long long>(status.st_ino));
        files.insert(id);
    }
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // A request that waits is listed as "n: -> OFDLCK ADVISORY WRITE ...".
        if (line.find("->") == std::string::npos)
            continue;
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            if (files.count(word) != 0)
                return true;
    }
    return false;
}

// The kinds of file a logged commit writes, each made by the test and
// without its log yet.
struct FirstOpenType
{
    const char *name;
    std::function<std::unique_ptr<KqFile>(const std::string &, int)> open;
};

// The first opens of a file by two processes at once, each making the log
// beside it: process B opens the file, and at each write of its open in
// turn process A opens it too, starts a logged transaction with a modify,
// and commits once B's open is done; then B commits its own. Both commits
// land, and neither is refused: a log the one makes is never made again
// over the other's transaction. B opens for writing, or as a reader whose
// open finds the copy of a commit no one holds and makes the log to undo
// it. For each file type that keeps logged commits.
TEST_F(WriteFaults, TwoFirstOpensAtEachWriteOfTheOtherBothCommit)
{
    if (!std::ifstream("/proc/locks"))
        GTEST_SKIP() << "the system does not list its locks";
    const std::vector<FirstOpenType> types = {
        {"t.txd", [](const std::string &path,
                     int flags) { return std::make_unique<TXDFile>(path.c_str(), flags); }},
        {"t.cbf", [](const std::string &path,
                     int flags) { return std::make_unique<CBFFile>(path.c_str(), flags); }},
    };
    // A child that died makes a write to it fail rather than end the test.
    struct Pipes
    {
        void (*previous)(int) = std::signal(SIGPIPE, SIG_IGN);
        ~Pipes() { std::signal(SIGPIPE, previous); }
    } pipes;
    auto modify = [](KqFile &file, int32_t number, const char *value) {
        std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, value));
        file.GotoRecord(number, nullptr);
        char key[8] = {};
        file.GetCurrentRecord()->GetAlpha(0, key, sizeof key, true);
        KqModifyAction action(number, *Record(file, key, value));
        transaction->AddAction(file, action);
        return transaction;
    };
    std::ostringstream table;
    int run = 0;
    for (const FirstOpenType &type : types) {
        for (const bool reader : {false, true}) {
            bool finished = false;
            int writes = 0, readies = 0, waits = 0;
            for (int64_t n = 1; n <= 40 && !finished; ++n) {
                const std::string folder = "first" + std::to_string(run++);
                std::string path =
                    std::string(type.name) == "t.cbf" ? CompressedFixture(folder) : Fixture(folder);
                std::string stem = path.substr(0, path.size() - 4);
                std::filesystem::remove(stem + ".klg");
                if (reader) {
                    // The copy a commit leaves while it runs, left by a
                    // writer that died before the log said anything.
                    WriteWholeFile(KqFileTransactionLog::ImageName(path.c_str()).GetCString(),
                                   ReadWholeFile(path));
                }
                const std::string label = std::string(type.name) + (reader ? ", reader" : "") +
                                          ", A at write " + std::to_string(n) + " of B's open";
                int ready[2], go[2], told[2];
                ASSERT_EQ(::pipe(ready), 0);
                ASSERT_EQ(::pipe(go), 0);
                ASSERT_EQ(::pipe(told), 0);
                pid_t a = -1;
                bool aReady = false;
                auto startA = [&] {
                    std::cout.flush();
                    a = ::fork();
                    if (a != 0)
                        return;
                    os::DisarmFault();
                    int code = 0;
                    try {
                        std::unique_ptr<KqFile> file = type.open(path, KQIO_READ | KQIO_WRITE);
                        auto transaction = modify(*file, 2, "fromA");
                        char c = 0;
                        (void)!::write(ready[1], "r", 1);
                        if (::read(go[0], &c, 1) != 1)
                            ::_exit(3);
                        transaction->Commit();
                        file->Close();
                    } catch (const KqException &error) {
                        (void)!::write(told[1], error.GetMessage(),
                                       std::strlen(error.GetMessage()));
                        code = 1;
                    }
                    ::_exit(code);
                };
                // B goes on once A is ready to commit, or waits for one of
                // B's locks, or has ended.
                auto waitForA = [&] {
                    ::close(ready[1]);
                    ready[1] = -1;
                    for (;;) {
                        struct pollfd at = {ready[0], POLLIN, 0};
                        if (::poll(&at, 1, 1) > 0) {
                            char c = 0;
                            aReady = ::read(ready[0], &c, 1) == 1;
                            return;
                        }
                        if (SomeoneWaitsForALockIn(std::filesystem::path(path).parent_path()))
                            return;
                    }
                };
                std::unique_ptr<KqFile> b;
                bool fired = false;
                std::string bRefused;
                try {
                    os::ArmCall(os::kFaultWrite, n, [&] {
                        startA();
                        waitForA();
                    });
                    b = type.open(path, reader ? KQIO_READ : KQIO_READ | KQIO_WRITE);
                    fired = os::FaultFired();
                    os::DisarmFault();
                } catch (const KqException &error) {
                    fired = os::FaultFired();
                    os::DisarmFault();
                    bRefused = error.GetMessage();
                }
                EXPECT_EQ(bRefused, "") << label << ": B's open";
                for (int end : {ready[1], go[0], told[1]})
                    if (end >= 0)
                        ::close(end);
                if (a > 0) {
                    ASSERT_EQ(::write(go[1], "g", 1), 1);
                    ::close(go[1]);
                    int status = 0;
                    ASSERT_EQ(::waitpid(a, &status, 0), a);
                    char message[512] = {};
                    (void)!::read(told[0], message, sizeof message - 1);
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                        << label << ": A's commit: " << message;
                    readies += aReady;
                    waits += !aReady;
                } else {
                    ::close(go[1]);
                }
                ::close(ready[0]);
                ::close(told[0]);
                if (!reader && b != nullptr) {
                    try {
                        modify(*b, 3, "fromB")->Commit();
                        b->Close();
                    } catch (const KqException &error) {
                        ADD_FAILURE() << label << ": B's commit: " << error.GetMessage();
                    }
                }
                b.reset();
                std::unique_ptr<KqFile> after = type.open(path, KQIO_READ);
                auto value = [&](int32_t number) {
                    after->GotoRecord(number, nullptr);
                    char text[8] = {};
                    after->GetCurrentRecord()->GetAlpha(1, text, sizeof text, true);
                    return std::string(text);
                };
                if (fired) {
                    EXPECT_EQ(value(2), "fromA") << label;
                }
                EXPECT_EQ(value(3), reader ? "alpha" : "fromB") << label;
                after.reset();
                std::filesystem::remove_all(std::filesystem::path(path).parent_path());
                finished = !fired;
                writes += fired;
            }
            EXPECT_TRUE(finished) << type.name << ": B's open writes more than the test covers";
            table << "| " << type.name << " | " << (reader ? "reader" : "writer") << " | " << writes
                  << " | " << readies << " | " << waits << " |\n";
        }
    }
    // For the record: type, B's open, the writes of B's open, at how many
    // of them A got ready to commit before B's open went on, and at how
    // many A waited for B's lock.
    std::cout << table.str();
}

// A logged commit in one process while another opens the file for writing
// again and again, and a third reads it under its read lock: no open is
// refused for a commit that is at work, not done, and the reader finds
// every record of one commit, never some of one and some of the next. Each
// commit adds a record at the end first and deletes it last, so that a
// reader counting the records part way would find one too many. For each
// file type that keeps its records by number.
TEST_F(WriteFaults, ALoggedCommitNeitherRefusesAnOpenNorShowsAReaderHalfOfIt)
{
    const int kCommits = ThinSweeps() ? 25 : 60;
    // The fixed-column text file and the compressed binary file, both with
    // the fields k and v.
    const std::vector<
        std::pair<const char *, std::function<std::unique_ptr<KqFile>(const std::string &, int)>>>
        types = {
            {"t.txd", [](const std::string &path,
                         int flags) { return std::make_unique<TXDFile>(path.c_str(), flags); }},
            {"t.cbf", [](const std::string &path,
                         int flags) { return std::make_unique<CBFFile>(path.c_str(), flags); }},
        };
    for (const auto &type : types) {
        const char *name = type.first;
        const auto &open = type.second;
        SCOPED_TRACE(name);
        std::string path = std::string(name) == "t.cbf"
                               ? CompressedFixture(std::string("commit-") + name)
                               : Fixture(std::string("commit-") + name);
        const std::string stop = (std::filesystem::path(path).parent_path() / "stop").string();
        // Every record's value names the commit that wrote it.
        auto commit = [&](KqFile &file, int generation) {
            std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, "all"));
            const std::string value = "g" + std::to_string(generation);
            std::vector<std::unique_ptr<KqRecordAction>> actions;
            actions.push_back(std::make_unique<KqInsertAction>(6, *Record(file, "tmp", "tmp")));
            for (int32_t n = 1; n <= 5; ++n) {
                file.GotoRecord(n, nullptr);
                char key[8] = {};
                file.GetCurrentRecord()->GetAlpha(0, key, sizeof key, true);
                actions.push_back(
                    std::make_unique<KqModifyAction>(n, *Record(file, key, value.c_str())));
            }
            actions.push_back(std::make_unique<KqDeleteAction>(6));
            for (auto &action : actions)
                transaction->AddAction(file, *action);
            transaction->Commit();
        };
        auto spawn = [](const std::function<int()> &body) {
            std::cout.flush();
            pid_t child = ::fork();
            if (child == 0) {
                int code = 2;
                try {
                    code = body();
                } catch (...) {
                }
                ::_exit(code);
            }
            return child;
        };
        pid_t committer = spawn([&] {
            std::unique_ptr<KqFile> file = open(path, KQIO_READ | KQIO_WRITE);
            for (int generation = 1; generation <= kCommits; ++generation)
                commit(*file, generation);
            file->Close();
            return 0;
        });
        ASSERT_GT(committer, 0);
        // Before the first commit each record has a value of its own.
        std::set<std::string> before;
        for (const auto &row : kRows)
            before.insert(row[1]);
        pid_t reader = spawn([&] {
            int halves = 0;
            while (!std::filesystem::exists(stop)) {
                std::unique_ptr<KqFile> file = open(path, KQIO_READ);
                file->Lock(KQLOCK_READ);
                std::set<std::string> values;
                for (int32_t n = 1; n <= file->GetNumRecords(); ++n) {
                    file->GotoRecord(n, nullptr);
                    char value[8] = {};
                    file->GetCurrentRecord()->GetAlpha(1, value, sizeof value, true);
                    values.insert(value);
                }
                file->Unlock(KQLOCK_READ);
                halves += file->GetNumRecords() != 5 || (values.size() != 1 && values != before);
            }
            return halves == 0 ? 0 : 1;
        });
        ASSERT_GT(reader, 0);
        int opens = 0;
        int refused = 0;
        std::string refusal;
        int status = 0;
        while (::waitpid(committer, &status, WNOHANG) == 0) {
            ++opens;
            try {
                open(path, KQIO_READ | KQIO_WRITE)->Close();
            } catch (const KqException &error) {
                ++refused;
                refusal = error.GetMessage();
            }
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the committer";
        WriteWholeFile(stop, "");
        int readerStatus = 0;
        ASSERT_EQ(::waitpid(reader, &readerStatus, 0), reader);
        EXPECT_TRUE(WIFEXITED(readerStatus) && WEXITSTATUS(readerStatus) == 0)
            << "the reader saw part of a commit";
        EXPECT_EQ(refused, 0) << "of " << opens << " opens; " << refusal;
        std::unique_ptr<KqFile> file = open(path, KQIO_READ);
        ASSERT_EQ(file->GetNumRecords(), 5);
        for (int32_t n = 1; n <= 5; ++n) {
            file->GotoRecord(n, nullptr);
            char value[8] = {};
            file->GetCurrentRecord()->GetAlpha(1, value, sizeof value, true);
            EXPECT_EQ(std::string(value), "g" + std::to_string(kCommits));
        }
        std::cout << name << ": " << opens << " opens while " << kCommits << " commits ran\n";
    }
}

// ---- A real small device --------------------------------------------------------------------

// On a small tmpfs (where the test may mount one), appending until the
// device is full is reported when the transaction ends, and the file reads
// back whole; on the same device made read-only, opening for writing names
// the data file, not its log.
TEST_F(WriteFaults, ASmallDeviceFillsUpAndTurnsReadOnly)
{
    std::filesystem::path mount = scratch.Path() / "small";
    std::filesystem::create_directory(mount);
    if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount
    {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mount.string()};

    scratch.Write("small/t.kqs", indextest::Structure(kFields));
    std::string path = scratch.Write("small/t.txd", indextest::Line(kFields, kRows[0]));
    int32_t kept = 0;
    bool told = false;
    {
        TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
        for (int round = 0; round < 100 && !told; ++round) {
            try {
                InOldTransaction(file, [&](KqTransaction &t) {
                    for (int i = 0; i < 200; ++i)
                        file.AppendRecord(&t, Record(file, "full", "disk").get());
                });
                kept = file.GetNumRecords();
            } catch (const KqException &error) {
                told = true;
                EXPECT_NE(std::string(error.GetMessage()).find("No space left on device"),
                          std::string::npos)
                    << error.GetMessage();
            }
        }
        try {
            file.Close();
        } catch (const KqException &) {
        }
    }
    EXPECT_TRUE(told);
    {
        TXDFile file(path.c_str(), KQIO_READ);
        EXPECT_GE(file.GetNumRecords(), kept);
        for (int32_t n = 1; n <= file.GetNumRecords(); ++n)
            file.GotoRecord(n, nullptr);
    }
    ASSERT_EQ(::mount("tmpfs", mount.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    std::string message = MessageOf([&] { TXDFile(path.c_str(), KQIO_READ | KQIO_WRITE); });
    EXPECT_EQ(message.find(".klg"), std::string::npos) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
}

// ---- A last line ended by a ^Z ---------------------------------------------------------------

namespace eofend {

// The write kinds, each as a program makes it, closing the file.
struct EofWrite
{
    const char *name;
    Work work;
};

const std::vector<EofWrite> &EofWrites()
{
    static const std::vector<EofWrite> writes = {
        {"append",
         [](TXDFile &file) {
             file.DataAppend(*Record(file, "0006", "new"));
             file.Close();
         }},
        {"insert",
         [](TXDFile &file) {
             file.DataInsert(2, *Record(file, "0009", "put"));
             file.Close();
         }},
        {"modify",
         [](TXDFile &file) {
             file.DataModify(2, *Record(file, "0002", "mended"), nullptr);
             file.Close();
         }},
        {"modify last",
         [](TXDFile &file) {
             file.DataModify(5, *Record(file, "0005", "mended"), nullptr);
             file.Close();
         }},
        {"delete",
         [](TXDFile &file) {
             file.DataDelete(2, nullptr);
             file.Close();
         }},
        {"delete last",
         [](TXDFile &file) {
             file.DataDelete(5, nullptr);
             file.Close();
         }},
        {"old-style append", WritePaths()[0].work},
        {"old-style commit", WritePaths()[7].work},
        {"logged commit", WritePaths()[8].work},
        {"logged append",
         [](TXDFile &file) {
             std::unique_ptr<KqTransactionNew> transaction(file.StartTransaction(1, "eof"));
             KqAppendAction append(*Record(file, "0006", "new"));
             transaction->AddAction(file, append);
             transaction->Commit();
         }},
        {"sort", WritePaths()[6].work},
    };
    return writes;
}

} // namespace eofend

// A file whose last line ends in a ^Z in place of its end of line, as some
// editors save it, with CR LF lines and with LF lines: a write refused by
// the device, whichever it is and wherever it is refused, leaves the file
// byte for byte as it opened, or as the whole write leaves it. The
// device's limit is met both through the fault seam (the write refused
// whole, at each step in turn) and through a file size limit at the file's
// size, which takes the part of a write that fits and refuses the rest.
TEST_F(WriteFaults, EveryRefusedWriteOnALastLineEndedByEofLeavesTheFileAsItOpened)
{
    // CR LF lines, and LF lines, whose end is one byte in place of the ^Z.
    bool lf = false;
    auto lay = [&](const std::string &name) {
        std::string path = Fixture(name);
        std::string data = ReadWholeFile(path);
        if (lf) {
            std::string lines;
            for (char c : data)
                if (c != '\r')
                    lines += c;
            data = lines;
        }
        data.resize(data.size() - (lf ? 1 : 2));
        data += '\x1a';
        WriteWholeFile(path, data);
        return path;
    };
    int run = 0;
    for (const eofend::EofWrite &write : eofend::EofWrites()) {
        for (bool lines : {false, true}) {
            lf = lines;
            std::string reference = lay("eref" + std::to_string(run++));
            const FaultState old = Read(reference);
            ASSERT_FALSE(Run(reference, write.work)) << write.name;
            const FaultState fresh = Read(reference);
            // The seam: each write, sync and rename refused in turn.
            for (int64_t n = 1; n < 200; ++n) {
                std::string file = lay("e" + std::to_string(run++));
                bool told, fired;
                {
                    os::FaultScope fault(os::kFaultAny, n, ENOSPC);
                    told = Run(file, write.work);
                    fired = os::FaultFired();
                }
                const std::string label = std::string(write.name) + (lf ? ", LF" : ", CR LF") +
                                          ", refused at call " + std::to_string(n);
                CheckReadable(file, label);
                const FaultState after = Read(file);
                EXPECT_TRUE(after == old || after == fresh) << label << ": " << after.data;
                std::filesystem::remove_all(std::filesystem::path(file).parent_path());
                if (!fired) {
                    EXPECT_FALSE(told) << label;
                    break;
                }
                // Unreported only where the whole write reached the disk (the
                // log's last words, say).
                if (!told) {
                    EXPECT_EQ(after, fresh) << label << ": the refusal was not reported";
                }
            }
            // A real limit at the file's size: the first byte that would make
            // the file longer is refused.
            std::string file = lay("e" + std::to_string(run++));
            std::cout.flush();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit;
                limit.rlim_cur = limit.rlim_max = old.data.size();
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::_exit(Run(file, write.work) ? 1 : 0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const std::string label =
                std::string(write.name) + (lf ? ", LF" : ", CR LF") + ", under a size limit";
            ASSERT_TRUE(WIFEXITED(status)) << label;
            CheckReadable(file, label);
            const FaultState after = Read(file);
            // A CR LF line's end is a byte longer than the ^Z: every write kind
            // is refused.
            if (!lf) {
                EXPECT_EQ(WEXITSTATUS(status), 1) << label << ": the write was not refused";
            }
            // An old-style commit is not undone: where the limit cuts one
            // write of its lines part way (LF lines, whose end takes the
            // ^Z's place), the lines before the cut stay changed; the file
            // keeps its size and its ^Z all the same.
            const bool oldStyle = std::string(write.name).rfind("old-style", 0) == 0;
            if (WEXITSTATUS(status) == 1 && oldStyle && lf) {
                EXPECT_EQ(after.data.size(), old.data.size()) << label;
                EXPECT_EQ(after.data.back(), '\x1a') << label;
            } else if (WEXITSTATUS(status) == 1) {
                EXPECT_EQ(after, old) << label << ": " << after.data;
            } else
                EXPECT_EQ(after, fresh) << label << ": the write was not refused";
        }
    }
}

} // namespace
