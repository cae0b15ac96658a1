// What every record change of a clustered file with blobs leaves behind
// when the device refuses a write at any step: the file opens again, holds
// its records as they were before the change or as they are after it, and
// every blob it names, and every blob the store counts as used, reads back.
#include "ClusteredTestFiles.h"

#include "kq/core/KqException.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqBlobDescriptor.h"
#include "kq/file/KqBlobFile.h"
#include "kq/file/KqFileRecord.h"
#include "platform/os/testing/OsFault.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/KqMessage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using clusteredtest::CreateClustered;
using clusteredtest::kReadWrite;

namespace {

const char *const kExtensions[] = {".kqf", ".kqx", ".kqs", ".kqb"};

// Blobs longer than the blob store's buffer, so that each reaches the disk
// by a write of its own while the change runs.
std::string Text(char letter, int id) { return std::string(9000, letter) + std::to_string(id); }

// Key -> blob text: what a file holds.
using Contents = std::map<int32_t, std::string>;

void Put(KqFileRecord &record, int32_t id, const std::string &text)
{
    record.PutLong(0, id);
    KqBlob blob(text.data(), static_cast<uint32_t>(text.size()));
    record.PutBLOB(1, blob);
}

struct Change
{
    const char *name;
    // Runs the change on the file; returns what it then holds.
    std::function<void(PADFileClustered &, KqFileRecord &)> run;
    std::function<void(Contents &)> expect;
};

const Change kChanges[] = {
    {"Add", [](PADFileClustered &f, KqFileRecord &r) { Put(r, 4, Text('n', 4)), f.DataAdd(r); },
     [](Contents &c) { c[4] = Text('n', 4); }},
    {"Append",
     [](PADFileClustered &f, KqFileRecord &r) { Put(r, 0, Text('n', 0)), f.DataAppend(r); },
     [](Contents &c) { c[0] = Text('n', 0); }},
    {"Insert",
     [](PADFileClustered &f, KqFileRecord &r) { Put(r, 5, Text('n', 5)), f.DataInsert(2, r); },
     [](Contents &c) { c[5] = Text('n', 5); }},
    {"Delete", [](PADFileClustered &f, KqFileRecord &) { f.DataDelete(2, nullptr); },
     [](Contents &c) { c.erase(2); }},
    {"Remove",
     [](PADFileClustered &f, KqFileRecord &r) {
         r.PutLong(0, 3);
         f.DataRemove(r, nullptr);
     },
     [](Contents &c) { c.erase(3); }},
    {"ModifyInPlace",
     [](PADFileClustered &f, KqFileRecord &r) {
         Put(r, 2, Text('n', 2)), f.DataModify(2, r, nullptr);
     },
     [](Contents &c) { c[2] = Text('n', 2); }},
    {"ModifyMovingTheKey",
     [](PADFileClustered &f, KqFileRecord &r) {
         Put(r, 7, Text('n', 7)), f.DataModify(1, r, nullptr);
     },
     [](Contents &c) {
         c.erase(1);
         c[7] = Text('n', 7);
     }},
    {"ModifyKeepingTheBlob",
     [](PADFileClustered &f, KqFileRecord &r) {
         f.GotoRecord(3, &r);
         r.PutLong(0, 9);
         f.DataModify(3, r, nullptr);
     },
     [](Contents &c) {
         c[9] = c[3];
         c.erase(3);
     }},
    {"ModifyToBlank",
     [](PADFileClustered &f, KqFileRecord &r) {
         r.PutLong(0, 2);
         r.PutBlank(1);
         f.DataModify(2, r, nullptr);
     },
     [](Contents &c) { c[2] = ""; }},
    {"Update",
     [](PADFileClustered &f, KqFileRecord &r) {
         Put(r, 1, Text('n', 1)), f.DataUpdate(r, nullptr);
     },
     [](Contents &c) { c[1] = Text('n', 1); }},
};

void PrintTo(const Change &change, std::ostream *out) { *out << change.name; }

class ClusteredWriteFaultTest : public ::testing::TestWithParam<Change>
{
protected:
    void SetUp() override
    {
        std::unique_ptr<PADFileClustered> file =
            CreateClustered(Name(".kqf"), {{"Id", 'I', 4}, {"Data", 'B', 5}}, 1);
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        for (int32_t id = 1; id <= 3; ++id) {
            Put(*record, id, Text('o', id));
            file->DataAdd(*record);
            before[id] = Text('o', id);
        }
        file.reset();
        for (const char *extension : kExtensions)
            std::filesystem::copy_file(Name(extension), Name(extension) + ".pristine");
    }

    std::string Name(const char *extension) { return *dir / ("blobs" + std::string(extension)); }

    void Restore()
    {
        for (const char *extension : kExtensions)
            std::filesystem::copy_file(Name(extension) + ".pristine", Name(extension),
                                       std::filesystem::copy_options::overwrite_existing);
    }

    // What the file holds, read back through a new opening; every blob the
    // store counts as used must read too.
    Contents Read()
    {
        PADFileClustered file(Name(".kqf").c_str(), kReadWrite);
        Contents contents;
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        for (int32_t n = 1; n <= file.GetNumRecords(); ++n) {
            file.GotoRecord(n, record.get());
            KqBlob blob;
            record->GetBLOB(1, blob);
            contents[record->GetLong(0)] =
                std::string(reinterpret_cast<const char *>(blob.GetBytes()), blob.GetLength());
        }
        KqBlobFile &blobs = *file.GetBlobFile();
        for (int32_t n = 1; n <= blobs.GetNumDescriptors(); ++n) {
            if (blobs.GetDescriptor(n).GetIsInUse()) {
                KqBlob blob;
                blobs.GetBlob(n, blob);
            }
        }
        return contents;
    }

    std::unique_ptr<ScratchDir> dir = SweepScratchDir();
    Contents before;
};

// The change runs and the file is closed with the fault armed at each of
// their writes in turn, given once or (a full disk) from then on; the file
// is then closed again, as a caller does once there is room. A change
// reported done is on disk; a second change must succeed on what the first
// left.
TEST_P(ClusteredWriteFaultTest, LeavesTheOldOrTheNewRecordsAndEveryBlobReadable)
{
    const Change &change = GetParam();
    Contents after = before;
    change.expect(after);
    for (bool sticky : {false, true}) {
        SCOPED_TRACE(sticky ? "full disk" : "one write refused");
        std::unique_ptr<PADFileClustered> file;
        std::unique_ptr<KqFileRecord> record;
        FaultSweepResult result = SweepFaults(
            ENOSPC, sticky,
            [&] {
                Restore();
                file = std::make_unique<PADFileClustered>(Name(".kqf").c_str(), kReadWrite);
                record.reset(file->GetNewRecord());
            },
            [&] {
                change.run(*file, *record);
                record.reset();
                file->Close();
            },
            [&](int64_t n, bool, bool threw) {
                SCOPED_TRACE("fault at write " + std::to_string(n));
                record.reset();
                ASSERT_EQ(MessageOf([&] { file->Close(); }), "(nothing raised)");
                file.reset();
                Contents now;
                ASSERT_EQ(MessageOf([&] { now = Read(); }), "(nothing raised)");
                // A change that failed changed nothing; one reported done is
                // on disk.
                EXPECT_TRUE(now == before || now == after);
                if (!threw) {
                    EXPECT_TRUE(now == after);
                }
                // The next change finds a sound file to work on.
                {
                    PADFileClustered file(Name(".kqf").c_str(), kReadWrite);
                    std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
                    Put(*record, 100, Text('x', 100));
                    ASSERT_EQ(MessageOf([&] { file.DataAdd(*record); }), "(nothing raised)");
                }
                Contents next;
                ASSERT_EQ(MessageOf([&] { next = Read(); }), "(nothing raised)");
                now[100] = Text('x', 100);
                EXPECT_EQ(next, now);
            });
        EXPECT_TRUE(result.completed);
    }
}

// A blob store whose table cannot be written when the file is closed says
// so, and the file stays open: closing it again once there is room keeps
// the change.
TEST(ClusteredCloseFaultTest, ReportsABlobStoreItCannotWriteAndKeepsTheChange)
{
    std::unique_ptr<ScratchDir> dir = SweepScratchDir();
    const std::string name = *dir / "blobs.kqf";
    {
        std::unique_ptr<PADFileClustered> file =
            CreateClustered(name, {{"Id", 'I', 4}, {"Data", 'B', 5}}, 1);
    }
    {
        PADFileClustered made(name.c_str(), kReadWrite);
        std::unique_ptr<KqFileRecord> record(made.GetNewRecord());
        for (int32_t id : {1, 2}) {
            Put(*record, id, Text('n', id));
            made.DataAdd(*record);
        }
    }
    // The blob the deleted record lets go is freed in the table at the
    // close.
    PADFileClustered file(name.c_str(), kReadWrite);
    file.DataDelete(2, nullptr);
    {
        os::FaultScope full(os::kFaultAny, 1, ENOSPC, true);
        EXPECT_NE(MessageOf([&] { file.Close(); }), "(nothing raised)");
    }
    ASSERT_EQ(MessageOf([&] { file.Close(); }), "(nothing raised)");
    PADFileClustered again(name.c_str(), kReadWrite);
    ASSERT_EQ(again.GetNumRecords(), 1);
    std::unique_ptr<KqFileRecord> back(again.GetNewRecord());
    again.GotoRecord(1, back.get());
    KqBlob blob;
    back->GetBLOB(1, blob);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(blob.GetBytes()), blob.GetLength()),
              Text('n', 1));
}

// Small blobs of earlier changes wait in the store's buffer; a change whose
// first write is refused then writes them back on its way. The store keeps
// them and the table that names them, and the file opens again.
TEST(ClusteredBufferedBlobsTest, ARefusedWriteAfterEarlierChangesKeepsTheStore)
{
    auto small = [](char letter, int id) { return std::string(20, letter) + std::to_string(id); };
    const std::vector<std::pair<const char *, std::function<void(PADFileClustered &)>>> changes = {
        {"modify",
         [&](PADFileClustered &file) {
             std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
             Put(*record, 2, small('n', 2));
             file.DataModify(2, *record, nullptr);
         }},
        {"update",
         [&](PADFileClustered &file) {
             std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
             Put(*record, 1, small('n', 1));
             file.DataUpdate(*record, nullptr);
         }},
        {"add",
         [&](PADFileClustered &file) {
             std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
             Put(*record, 4, small('n', 4));
             file.DataAdd(*record);
         }},
    };
    for (const auto &entry : changes) {
        SCOPED_TRACE(entry.first);
        const std::function<void(PADFileClustered &)> &change = entry.second;
        std::unique_ptr<ScratchDir> dir = SweepScratchDir();
        const std::string path = *dir / "blobs.kqf";
        std::unique_ptr<PADFileClustered> file =
            CreateClustered(path, {{"Id", 'I', 4}, {"Data", 'B', 5}}, 1);
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        for (int32_t id = 1; id <= 3; ++id) {
            Put(*record, id, small('o', id));
            file->DataAdd(*record);
        }
        record.reset();
        {
            os::FaultScope once(os::kFaultAny, 1, ENOSPC);
            EXPECT_NE(MessageOf([&] { change(*file); }), "(nothing raised)");
        }
        ASSERT_EQ(MessageOf([&] { file->Close(); }), "(nothing raised)");
        file.reset();
        std::map<int32_t, std::string> read;
        ASSERT_EQ(MessageOf([&] {
                      PADFileClustered again(path.c_str(), kReadWrite);
                      std::unique_ptr<KqFileRecord> back(again.GetNewRecord());
                      for (int32_t n = 1; n <= again.GetNumRecords(); ++n) {
                          again.GotoRecord(n, back.get());
                          KqBlob blob;
                          back->GetBLOB(1, blob);
                          read[back->GetLong(0)].assign(
                              reinterpret_cast<const char *>(blob.GetBytes()), blob.GetLength());
                      }
                  }),
                  "(nothing raised)");
        EXPECT_EQ(read, (std::map<int32_t, std::string>{
                            {1, small('o', 1)}, {2, small('o', 2)}, {3, small('o', 3)}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ClusteredWriteFaultTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
