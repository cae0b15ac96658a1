/*
 * Runs CBFFile against real files in a scratch directory and checks record addressing, changes in
 * place, block-wise reads and appends, locks, refused writes, structure files and the exact bytes
 * of the format. The fixture writes a structure file and a data file of a 16-byte header plus
 * numbered records, and tests change it through CBFFile. They then compare the ids read back by
 * GotoRecord or the raw bytes on disk. Raw bytes leave out what an open object still holds in
 * memory, so a flush, close or unlock has to come before that comparison. MessageOf turns a raised
 * exception into its text, or "(nothing raised)".
 */
#include "kq/clustered/CBFFile.h"
#include "kq/clustered/CBFFileType.h"
#include "kq/clustered/CBFRec.h"
#include "kq/core/KqFileException.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "kq/core/KqNotImplementedError.h"
#include "kq/file/KqFieldType.h"

#include "platform/os/testing/OsFault.h"
#include "tests/support/KqMessage.h"
#include "tests/support/MemoryStream.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

// Records of 10 bytes: a number at 0 and six letters at 4.
constexpr const char *kStructure = "[FileInfo]\r\nNumberOfFields=2\r\nRecordLength=10\r\n"
                                   "[Field1]\r\nFieldName=Id\r\nType=3\r\nLength=4\r\n"
                                   "ByteOffset=0\r\nNumberOfBits=32\r\n"
                                   "[Field2]\r\nFieldName=Name\r\nType=A\r\nLength=6\r\n"
                                   "ByteOffset=4\r\nNumberOfBits=48\r\n";

// Builds a record's ten bytes by hand, so expected files do not depend on CBFRec. The id is
// big-endian: shifts of 24, 16, 8 and 0 turn 258 into 00 00 01 02. A short name leaves zeros
// behind it and one past six letters is cut; "r20000", the longest used here, just fits.
std::string Record(int id, const char *name)
{
    std::string bytes(10, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(static_cast<uint32_t>(id) >> (24 - 8 * i));
    std::memcpy(bytes.data() + 4, name, std::min<size_t>(6, std::strlen(name)));
    return bytes;
}

// GoogleTest builds a new fixture for each test, so header and directory start afresh. Structure
// and data share the base name "data"; tests pass the .cbf name and CBFFile finds the .kqs file
// from it.
class CBFFileTest : public ::testing::Test
{
protected:
    // A data file of a 16-byte header and the records with ids 1..count.
    std::string MakeFile(int count, const char *structure = kStructure)
    {
        // A second call in the same test writes over both files, so a CBFFile still open on them
        // has to be destroyed first.
        dir.Write("data.kqs", structure);
        std::string bytes = header;
        // With a count of 0 the data file is the bare header, which is how the tests get an empty
        // file.
        for (int i = 1; i <= count; ++i)
            bytes += Record(i, ("r" + std::to_string(i)).c_str());
        return dir.Write("data.cbf", bytes);
    }

    std::unique_ptr<CBFFile> Open(int count)
    {
        std::string name = MakeFile(count);
        // The 16 is the length of the header, after which record 1 begins: record n starts at byte
        // 16 + 10 * (n - 1).
        return std::make_unique<CBFFile>(name.c_str(), KQIO_READ | KQIO_WRITE, nullptr, nullptr,
                                         16);
    }

    // Walks the file by record number, from 1 to the count, and returns the number stored in field
    // 0. It moves the file's current record to the last one, and it also finds appended records
    // that are not on disk yet. An empty file gives an empty list.
    std::vector<int> Ids(CBFFile &file)
    {
        std::vector<int> ids;
        for (int32_t i = 1; i <= file.GetNumRecords(); ++i) {
            file.GotoRecord(i, nullptr);
            ids.push_back(file.GetCurrentRecord()->GetLong(0));
        }
        return ids;
    }

    // Reads the disk directly and not through a CBFFile, so records waiting in an open object do
    // not show here.
    std::string DataBytes() { return ReadWholeFile(dir / "data.cbf"); }

    ScratchDir dir{"cbf"};
    std::string header = std::string("HEADER-16-BYTES!");
};

TEST_F(CBFFileTest, AddressesRecordsAfterTheHeader)
{
    std::unique_ptr<CBFFile> file = Open(5);
    // 16 bytes of header and 5 records of 10 bytes make 66.
    EXPECT_EQ(DataBytes().size(), 66u);
    EXPECT_EQ(file->GetNumRecords(), 5);
    EXPECT_EQ(file->GetRecordLength(), 10);
    file->GotoRecord(3, nullptr);
    EXPECT_EQ(file->GetCurrentRecord()->GetLong(0), 3);
    // Six letters and a terminator need seven bytes; the buffer has eight.
    char name[8];
    file->GetCurrentRecord()->GetAlpha(1, name, sizeof name, true);
    EXPECT_STREQ(name, "r3");
    EXPECT_EQ(file->GetCurrentRecordNumber(), 3);
}

TEST_F(CBFFileTest, ChangesRecordsInPlaceAndKeepsTheHeader)
{
    std::unique_ptr<CBFFile> file = Open(3);
    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
    std::unique_ptr<KqFileRecord> old(file->GetNewRecord());

    record->PutLong(0, 9);
    record->PutAlpha(1, "nine");
    // The new record takes the number it is given and those from there on move up by one. The call
    // returns that number and makes the new record the current one.
    EXPECT_EQ(file->DataInsert(1, *record), 1);
    EXPECT_EQ(file->GetCurrentRecord()->GetLong(0), 9);
    EXPECT_EQ(Ids(*file), (std::vector<int>{9, 1, 2, 3}));

    // Since the insert, number 3 holds id 2. The deleted record is handed back through the second
    // argument, so old must show 2, not 3.
    file->DataDelete(3, old.get());
    EXPECT_EQ(old->GetLong(0), 2);
    EXPECT_EQ(Ids(*file), (std::vector<int>{9, 1, 3}));

    record->PutLong(0, 7);
    // Three records are left, so the appended one becomes number 4 and the current record.
    EXPECT_EQ(file->DataAppend(*record), 4);
    EXPECT_EQ(file->GetCurrentRecordNumber(), 4);
    record->PutLong(0, 8);
    // The last argument receives the record as it was before the change: number 2 held id 1.
    EXPECT_EQ(file->DataModify(2, *record, old.get()), 2);
    EXPECT_EQ(old->GetLong(0), 1);
    // Needed for the byte checks below, which look at the disk and not at the object.
    file->Flush();
    EXPECT_EQ(Ids(*file), (std::vector<int>{9, 8, 3, 7}));
    std::string bytes = DataBytes();
    EXPECT_EQ(bytes.size(), 16u + 40u);
    EXPECT_EQ(bytes.substr(0, 16), header);
    // Byte 36 is 16 + 2 * 10, the start of record 3. That record moved up with the insert and down
    // with the delete, and its letters must have moved with its id.
    EXPECT_EQ(bytes.substr(36, 10), Record(3, "r3"));
}

TEST_F(CBFFileTest, ReadsTheRecordAskedForAfterAWriteElsewhere)
{
    std::unique_ptr<CBFFile> file = Open(5);
    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
    file->GotoRecord(1, nullptr);
    record->PutLong(0, 50);
    // The write lands at the far end of the file, after record 1 was read. The next GotoRecord
    // must find its place from the record number; going on from where the write ended would give
    // some other record.
    file->DataModify(5, *record, nullptr);
    file->GotoRecord(2, nullptr);
    EXPECT_EQ(file->GetCurrentRecord()->GetLong(0), 2);
}

// Records are read a block at a time: whatever changes the file after a
// pass, the next pass reads the change.
TEST_F(CBFFileTest, ReadsEveryChangeMadeAfterARead)
{
    struct Case
    {
        const char *name;
        std::function<void(CBFFile &, KqFileRecord &)> change;
        std::vector<int> ids;
    };
    // The cases all start from ids 1 to 5 and use a record with id 20, so the place of 20 in the
    // expected list shows where the change went.
    const std::vector<Case> cases = {
        {"modify",
         [](CBFFile &file, KqFileRecord &r) { file.DataModify(2, r, nullptr); },
         {1, 20, 3, 4, 5}},
        {"insert",
         [](CBFFile &file, KqFileRecord &r) { file.DataInsert(2, r); },
         {1, 20, 2, 3, 4, 5}},
        {"delete",
         [](CBFFile &file, KqFileRecord &) { file.DataDelete(2, nullptr); },
         {1, 3, 4, 5}},
        {"append", [](CBFFile &file, KqFileRecord &r) { file.DataAppend(r); }, {1, 2, 3, 4, 5, 20}},
        {"empty and append",
         [](CBFFile &file, KqFileRecord &r) {
             // Once the file is empty the append starts again at number 1, and none of the five
             // old records may come back from a block read earlier.
             file.Empty();
             file.DataAppend(r);
         },
         {20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CBFFile> file = Open(5);
        // This pass has to come before the change: it makes the file read its records in, so a
        // block kept too long would show up in the second pass.
        ASSERT_EQ(Ids(*file), (std::vector<int>{1, 2, 3, 4, 5}));
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        record->PutLong(0, 20);
        // No flush follows, so the second pass must see the change even if part of it is still in
        // memory.
        c.change(*file, *record);
        EXPECT_EQ(Ids(*file), c.ids);
    }
}

// Appended records wait to be written a block at a time: whatever uses the
// file next finds every one of them, on either side of a block's end.
TEST_F(CBFFileTest, FindsEveryAppendedRecordInWhatComesNext)
{
    // Ids 1..3 are in the file; the appended ones follow them.
    auto expected = [&](int last) {
        std::string bytes = header;
        for (int i = 1; i <= last; ++i)
            bytes += Record(i, ("r" + std::to_string(i)).c_str());
        return bytes;
    };
    // A record's id is its number.
    auto ids = [](int last) {
        std::vector<int> all;
        for (int i = 1; i <= last; ++i)
            all.push_back(i);
        return all;
    };
    struct Case
    {
        const char *name;
        // Uses the file after the appends; the file's last id is given.
        std::function<void(std::unique_ptr<CBFFile> &, int)> use;
    };
    const std::vector<Case> cases = {
        {"read the last",
         [&](std::unique_ptr<CBFFile> &file, int last) {
             // The last record may not have reached the disk yet, so GotoRecord has to find it all
             // the same. Ids then checks the records on both sides of the block's end.
             file->GotoRecord(last, nullptr);
             EXPECT_EQ(file->GetCurrentRecord()->GetLong(0), last);
             EXPECT_EQ(Ids(*file), ids(last));
         }},
        {"flush", [&](std::unique_ptr<CBFFile> &file, int) { file->Flush(); }},
        {"close", [&](std::unique_ptr<CBFFile> &file, int) { file->Close(); }},
        {"destroy", [&](std::unique_ptr<CBFFile> &file, int) { file.reset(); }},
        {"lock and unlock",
         [&](std::unique_ptr<CBFFile> &file, int) {
             file->Lock(KQLOCK_WRITE);
             file->Unlock(KQLOCK_WRITE);
         }},
        {"modify the last",
         [&](std::unique_ptr<CBFFile> &file, int last) {
             std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
             // These are the bytes the record already holds. The modify path runs on a record that
             // may still be waiting, while the expected file stays the same.
             record->SetRecordData(Record(last, ("r" + std::to_string(last)).c_str()).data());
             file->DataModify(last, *record, nullptr);
         }},
        {"delete and put back the last",
         [&](std::unique_ptr<CBFFile> &file, int last) {
             std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
             file->GotoRecord(last, record.get());
             // With the last record gone, its number is one past the end, the highest place
             // DataInsert accepts, so the saved copy goes back exactly where it was.
             file->DataDelete(last, nullptr);
             file->DataInsert(last, *record);
         }},
    };
    // A block holds 6,400 records of 10 bytes.
    for (int appended : {1, 6400, 6403}) {
        // One record stays well inside a block, 6,400 fill it exactly with 64,000 bytes, and 6,403
        // leave three over for the next block.
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(appended) + " appended");
            std::unique_ptr<CBFFile> file = Open(3);
            std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
            const int last = 3 + appended;
            for (int i = 4; i <= last; ++i) {
                // One record object is refilled for all the appends, so DataAppend must have taken
                // its bytes by the time it returns. If it kept a reference, earlier records would
                // turn into later ones.
                record->SetRecordData(Record(i, ("r" + std::to_string(i)).c_str()).data());
                ASSERT_EQ(file->DataAppend(*record), i);
            }
            EXPECT_EQ(file->GetNumRecords(), last);
            c.use(file, last);
            // After the destroy case there is no object left to flush. After the close case Flush
            // runs on a closed file and must raise nothing.
            if (file != nullptr)
                file->Flush();
            // The comparison sits inside EXPECT_TRUE, so a mismatch does not print two strings of
            // up to 64 KB.
            EXPECT_TRUE(DataBytes() == expected(last));
        }
    }
}

// What a file changed under its write lock is in the data file once the
// last level of the lock goes, before any flush: the next holder reads it.
TEST_F(CBFFileTest, LeavesEveryChangeInTheFileWhenItsWriteLockGoes)
{
    struct Case
    {
        const char *name;
        int levels;
        std::function<void(CBFFile &, KqFileRecord &)> change;
        int last;
    };
    const Case cases[] = {
        {"one appended", 1,
         [](CBFFile &file, KqFileRecord &record) {
             record.SetRecordData(Record(4, "r4").c_str());
             file.DataAppend(record);
         },
         4},
        {"a block and one appended", 1,
         [](CBFFile &file, KqFileRecord &record) {
             // Numbers 4 to 6404 are 6,401 records: a full block and one over, so part of the data
             // may go out early and the rest must go out with the lock.
             for (int i = 4; i <= 6404; ++i) {
                 record.SetRecordData(Record(i, ("r" + std::to_string(i)).c_str()).c_str());
                 file.DataAppend(record);
             }
         },
         6404},
        {"one changed in place", 1,
         [](CBFFile &file, KqFileRecord &record) {
             record.SetRecordData(Record(2, "r2").c_str());
             file.DataModify(2, record, nullptr);
         },
         3},
        {"one appended under two levels", 2,
         [](CBFFile &file, KqFileRecord &record) {
             record.SetRecordData(Record(4, "r4").c_str());
             file.DataAppend(record);
         },
         4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CBFFile> file = Open(3);
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        for (int level = 0; level < c.levels; ++level)
            file->Lock(KQLOCK_WRITE);
        c.change(*file, *record);
        // The unlocks match the locks one for one. With two levels the first Unlock leaves the
        // lock held, and the bytes are checked after the second.
        for (int level = 0; level < c.levels; ++level)
            file->Unlock(KQLOCK_WRITE);
        std::string expected = header;
        for (int i = 1; i <= c.last; ++i)
            expected += Record(i, ("r" + std::to_string(i)).c_str());
        EXPECT_TRUE(DataBytes() == expected);
        // A second object on the same file gets the write lock only if the first has given back
        // all its levels. Running out of scope, it lets the next case write the files anew.
        CBFFile other((dir / "data.cbf").c_str(), KQIO_READ | KQIO_WRITE, nullptr, nullptr, 16);
        EXPECT_TRUE(other.TryLock(KQLOCK_WRITE));
    }
}

// A full disk refuses appended records where the file writes them, an
// append or the flush after them: the refusal is reported, the count stays
// true to the records the file took, and a flush once there is room again
// writes every one of them.
TEST_F(CBFFileTest, ReportsAnAppendTheDiskRefusesAndLosesNone)
{
    // Each turn refuses a later write than the turn before. The loop ends with the first turn in
    // which the fault does not fire, because nth is then past the last write of the whole
    // sequence.
    for (int64_t nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        std::unique_ptr<CBFFile> file = Open(3);
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        int taken = 3;
        std::string error;
        {
            // The scope covers the appends and their flush and nothing more. When it ends the file
            // can be written again, which the Flush further down depends on.
            os::FaultScope full(os::kFaultWrite, nth, ENOSPC, true);
            error = MessageOf([&] {
                // These 6,407 records are more than the 6,400 of a block, so the refusal can
                // strike inside a DataAppend as well as in the final Flush.
                for (int i = 4; i <= 6410; ++i) {
                    record->SetRecordData(Record(i, ("r" + std::to_string(i)).c_str()).data());
                    file->DataAppend(*record);
                    // Set after DataAppend has returned, so an append that raises is not counted:
                    // if number 6404 is refused, taken stays at 6403, and GetNumRecords must
                    // agree.
                    taken = i;
                }
                file->Flush();
            });
            if (!os::FaultFired()) {
                EXPECT_EQ(error, "(nothing raised)");
                break;
            }
        }
        EXPECT_NE(error, "(nothing raised)");
        EXPECT_EQ(file->GetNumRecords(), taken);
        // Runs with room on the disk again. It must write what the failed attempt left waiting,
        // without a gap and without writing any record twice, as the comparison with the expected
        // bytes shows.
        file->Flush();
        std::string bytes = header;
        for (int i = 1; i <= taken; ++i)
            bytes += Record(i, ("r" + std::to_string(i)).c_str());
        EXPECT_TRUE(DataBytes() == bytes);
        // Keeps the loop from running for ever should the fault go on firing at each turn.
        ASSERT_LT(nth, 20);
    }
}

// A file opened before another writer added or removed records finds them
// once it holds its lock, read or write, as a locked pass must.
TEST_F(CBFFileTest, CountsWhatAnotherWriterLeftOnceItHoldsItsLock)
{
    struct Case
    {
        const char *name;
        std::function<void(CBFFile &, KqFileRecord &)> change;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"appended", [](CBFFile &file, KqFileRecord &r) { file.DataAppend(r); }, {1, 2, 3, 20}},
        {"deleted", [](CBFFile &file, KqFileRecord &) { file.DataDelete(1, nullptr); }, {2, 3}},
    };
    for (const Case &c : cases) {
        for (int mode : {KQLOCK_READ, KQLOCK_WRITE}) {
            SCOPED_TRACE(std::string(c.name) + (mode == KQLOCK_READ ? ", read" : ", write"));
            // The reader is opened first and so starts from three records. The writer below is
            // destroyed at the end of its block, which puts its change in the file before the
            // reader takes its lock.
            std::unique_ptr<CBFFile> reader = Open(3);
            {
                CBFFile writer((dir / "data.cbf").c_str(), KQIO_READ | KQIO_WRITE, nullptr, nullptr,
                               16);
                std::unique_ptr<KqFileRecord> record(writer.GetNewRecord());
                record->PutLong(0, 20);
                c.change(writer, *record);
            }
            // Nothing else happens on the reader in between, so Lock itself must bring the count
            // up to date. A stale count of 3 would miss id 20 in the first case and ask for a
            // record that is gone in the second.
            reader->Lock(mode);
            EXPECT_EQ(Ids(*reader), c.ids);
            reader->Unlock(mode);
        }
    }
}

// An insert or a delete moves every record after it, in more than one
// write. With the device refusing any one of them, the change is reported
// and the file, once closed, holds the old records; or the change went
// through whole. A short file moves its records in one write, a long one
// (larger than the buffer) in many.
TEST_F(CBFFileTest, AnInsertOrDeleteTheDiskRefusesLeavesTheOldRecords)
{
    struct Case
    {
        const char *name;
        std::function<void(CBFFile &, KqFileRecord &)> change;
        std::function<void(std::vector<int> &)> expect;
    };
    // The second function of a case makes the same change on a plain list of ids, to give the
    // expected result: 1, 2, 3 becomes 1, 3 for the delete and 1, 99, 2, 3 for the insert.
    const Case cases[] = {
        {"delete", [](CBFFile &file, KqFileRecord &) { file.DataDelete(2, nullptr); },
         [](std::vector<int> &ids) { ids.erase(ids.begin() + 1); }},
        {"insert",
         [](CBFFile &file, KqFileRecord &record) {
             record.SetRecordData(Record(99, "new").data());
             file.DataInsert(2, record);
         },
         [](std::vector<int> &ids) { ids.insert(ids.begin() + 1, 99); }},
    };
    for (const Case &c : cases) {
        // The records take 30 bytes in the one file and 200,000 in the other.
        for (int count : {3, 20000}) {
            std::vector<int> before(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                before[static_cast<size_t>(i)] = i + 1;
            std::vector<int> after = before;
            c.expect(after);
            int faulted = 0;
            // Goes through the operations of the change one at a time and leaves the loop at the
            // first nth that no operation reaches. The limit of 100 ends it in any case.
            for (int64_t nth = 1; nth < 100; ++nth) {
                SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(count) +
                             " records, write " + std::to_string(nth) + " refused");
                std::unique_ptr<CBFFile> file = Open(count);
                std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
                std::string error;
                bool fired = false;
                {
                    // The change is the one thing done inside the scope. Opening comes before it
                    // and closing after, so nth counts operations of DataDelete or DataInsert
                    // alone.
                    os::FaultScope once(os::kFaultAny, nth, ENOSPC);
                    error = MessageOf([&] { c.change(*file, *record); });
                    fired = os::FaultFired();
                }
                // Closed with room again: nothing the failure left waiting
                // reaches the file.
                record.reset();
                ASSERT_EQ(MessageOf([&] { file->Close(); }), "(nothing raised)");
                file.reset();
                // A new object knows nothing of what the first one had in memory, so the ids it
                // reads are those on disk.
                CBFFile again((dir / "data.cbf").c_str(), KQIO_READ, nullptr, nullptr, 16);
                const std::vector<int> ids = Ids(again);
                // A refusal that raised nothing counts as success, and then the change must be
                // there whole. If an error was raised the old ids must all be there. A mixture
                // fails either way.
                EXPECT_TRUE(ids == (error == "(nothing raised)" ? after : before)) << error;
                EXPECT_EQ(DataBytes().substr(0, 16), header);
                // No file of this name may be left beside the data, whether the change was made or
                // refused.
                EXPECT_FALSE(std::filesystem::exists(dir / "data.cbf~shift"));
                if (!fired)
                    break;
                ++faulted;
            }
            // Without at least two refusals the test would have passed without reaching a change
            // that was already under way.
            EXPECT_GT(faulted, 1);
        }
    }
}

// Every field kind, written by append, change, insert and delete between
// reads, gives the bytes the format has always had.
TEST_F(CBFFileTest, WritesEveryFieldKindAsTheFormatHasIt)
{
    // Age and Sex share the word at byte 8, as bits 1 to 7 and 8 to 16 counted from the high end.
    // Rate and Count fill bytes 0 to 7, Code 10 and 11, Label 12 to 16 and Raw 17 to 19, which
    // makes 20 bytes.
    constexpr const char *kEveryKind =
        "[FileInfo]\r\nNumberOfFields=7\r\nRecordLength=20\r\n"
        "[Field1]\r\nFieldName=Rate\r\nType=3\r\nLength=4\r\nByteOffset=0\r\n"
        "NumberOfBits=32\r\nDivisor=100\r\n"
        "[Field2]\r\nFieldName=Count\r\nType=3\r\nLength=4\r\nByteOffset=4\r\n"
        "NumberOfBits=32\r\nDivisor=1\r\n"
        "[Field3]\r\nFieldName=Age\r\nType=1\r\nLength=2\r\nByteOffset=8\r\n"
        "StartingBit=1\r\nNumberOfBits=7\r\n"
        "[Field4]\r\nFieldName=Sex\r\nType=2\r\nLength=2\r\nByteOffset=8\r\n"
        "StartingBit=8\r\nNumberOfBits=9\r\n"
        "[Field5]\r\nFieldName=Code\r\nType=2\r\nLength=2\r\nByteOffset=10\r\n"
        "StartingBit=1\r\nNumberOfBits=16\r\n"
        "[Field6]\r\nFieldName=Label\r\nType=A\r\nLength=5\r\nByteOffset=12\r\n"
        "NumberOfBits=40\r\n"
        "[Field7]\r\nFieldName=Raw\r\nType=Y\r\nLength=3\r\nByteOffset=17\r\n"
        "NumberOfBits=24\r\n";
    struct Values
    {
        double rate;
        int32_t count;
        int16_t age;
        uint16_t sex, code;
        const char *label;
        unsigned char raw[3];
    };
    // Many values lie at the limits of their field: 127 is the most 7 bits hold, 511 the most for
    // 9 bits, and 21474836.47 and -21474836.48 times the divisor 100 are the ends of the signed
    // 32-bit range.
    const Values a{12.34, -5, 99, 300, 65535, "abc", {1, 2, 3}};
    const Values b{-0.5, 70000, 0, 511, 1, "hello", {0xff, 0, 0x80}};
    const Values c{0, 0, 127, 0, 0x1234, "", {0, 0, 0}};
    const Values d{21474836.47, INT32_MIN, 1, 1, 2, "xy", {9, 9, 9}};
    const Values e{-21474836.48, INT32_MAX, 64, 256, 32768, "longer", {7, 8, 9}};

    std::string name = MakeFile(0, kEveryKind);
    {
        CBFFile file(name.c_str(), KQIO_READ | KQIO_WRITE, nullptr, nullptr, 16);
        std::unique_ptr<KqFileRecord> record(file.GetNewRecord());
        // Sets all seven fields of one shared record, so nothing is left over from the values
        // before. The reference it returns shows these values until the next call of put.
        auto put = [&](const Values &v) -> KqFileRecord & {
            record->PutNumber(0, v.rate);
            record->PutLong(1, v.count);
            record->PutShort(2, v.age);
            record->PutUnsignedShort(3, v.sex);
            record->PutUnsignedShort(4, v.code);
            record->PutAlpha(5, v.label);
            record->PutBinary(6, v.raw);
            return *record;
        };
        // The file goes from a, b, c to a, d, c, then e, a, d, c, then e, a, d, and ends as e, a,
        // d, c, the order of the four lines of hex below.
        file.DataAppend(put(a));
        file.DataAppend(put(b));
        file.DataAppend(put(c));
        file.GotoRecord(1, nullptr);
        file.DataModify(2, put(d), nullptr);
        file.GotoRecord(3, nullptr);
        file.DataInsert(1, put(e));
        file.DataDelete(4, nullptr);
        file.DataAppend(put(c));
        file.Flush();
    }
    const char *hex = "800000007fffffff810080006c6f6e6765070809"
                      "000004d2fffffffbc72cffff6162630000010203"
                      "7fffffff80000000020100027879000000090909"
                      "0000000000000000fe0012340000000000000000";
    std::string expected = header;
    // Takes two hex digits at a time and adds the byte they stand for.
    for (const char *p = hex; *p != '\0'; p += 2)
        expected += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    EXPECT_EQ(DataBytes(), expected);
}

TEST_F(CBFFileTest, ReadsAndWritesRecordImagesWholeOrNotAtAll)
{
    std::unique_ptr<CBFFile> file = Open(1);
    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
    // Holds one whole image of ten bytes and six bytes of a second, so the second read runs out
    // four bytes early.
    MemoryStream stream(Record(7, "seven") + Record(8, "eight").substr(0, 6));
    record->ReadRecord(stream);
    EXPECT_EQ(record->GetLong(0), 7);
    // The next image stops short: the record keeps the one it holds.
    EXPECT_NE(MessageOf([&] { record->ReadRecord(stream); }).find("required read"),
              std::string::npos);
    EXPECT_EQ(record->GetLong(0), 7);
    char name[8];
    record->GetAlpha(1, name, sizeof name, true);
    EXPECT_STREQ(name, "seven");
    MemoryStream written;
    record->WriteRecord(written);
    EXPECT_EQ(written.Text(), Record(7, "seven"));
}

TEST_F(CBFFileTest, StartsEmptyFilesAtTheHeader)
{
    std::unique_ptr<CBFFile> file = Open(0);
    EXPECT_EQ(file->GetNumRecords(), 0);
    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
    record->PutLong(0, 4);
    // The highest place for an insert is one past the count, so with no records that place is 1.
    EXPECT_EQ(file->DataInsert(1, *record), 1);
    EXPECT_EQ(file->GetCurrentRecord()->GetLong(0), 4);
    file->Flush();
    // The length is given because the text starts with zeros, where a plain C string would end.
    EXPECT_EQ(DataBytes().substr(16, 4), std::string("\0\0\0\4", 4));

    // A data file shorter than its header holds no record.
    file.reset();
    // Four bytes less a header of 16 is a negative size, which must come out as a count of 0.
    dir.Write("data.cbf", "HEAD");
    CBFFile shortFile((dir / "data.cbf").c_str(), KQIO_READ, nullptr, nullptr, 16);
    EXPECT_EQ(shortFile.GetNumRecords(), 0);
}

TEST_F(CBFFileTest, RefusesPositionsAndRecordsThatDoNotFit)
{
    std::unique_ptr<CBFFile> file = Open(3);
    std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
    KqVector<CBFBits> noBits;
    // Has the file's own fields but 12 bytes where the file's records have 10, so DataAppend has
    // nothing but the length to refuse it for.
    CBFRec longer(file->GetFields(), 12, noBits);
    // DataInsert allows 1 to 4 where the other calls allow 1 to 3, because a record may also go in
    // after the last one.
    struct Case
    {
        const char *message;
        std::function<void()> call;
    } cases[] = {
        {"Record 0 is out of range [1..3]", [&] { file->DataDelete(0, nullptr); }},
        {"Record 4 is out of range [1..3]", [&] { file->DataDelete(4, nullptr); }},
        {"Record 5 is out of range [1..4]", [&] { file->DataInsert(5, *record); }},
        {"Record 4 is out of range [1..3]", [&] { file->DataModify(4, *record, nullptr); }},
        {"Record 4 is out of range [1..3]", [&] { file->GotoRecord(4, nullptr); }},
        {"Record 0 is out of range [1..3]", [&] { file->GotoRecord(0, nullptr); }},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessageOf(c.call), c.message);
    std::string message = MessageOf([&] { file->DataAppend(longer); });
    EXPECT_NE(message.find("10-byte layout"), std::string::npos) << message;
    // Would bring out any part of a refused record left waiting. The file must still be 16 + 3 *
    // 10 = 46 bytes.
    file->Flush();
    EXPECT_EQ(file->GetNumRecords(), 3);
    EXPECT_EQ(DataBytes().size(), 46u);
    EXPECT_EQ(Ids(*file), (std::vector<int>{1, 2, 3}));
}

TEST_F(CBFFileTest, RefusesDamagedStructuresNamingTheFile)
{
    // Cuts the two sound field sections out of the good structure, so that in the cases using them
    // the fault lies in the text put before them.
    const std::string fields =
        std::string(kStructure).substr(std::string(kStructure).find("[Field1]"));
    const char *info = "[FileInfo]\r\nNumberOfFields=2\r\n";
    // Messages count fields from 0, so "field 1" is [Field2]: its bytes 4 to 9 do not fit in a
    // record of 8. Eight bits from bit 12 would end at bit 19 of a 16-bit word. User bit 81 is the
    // first one past the 80 bits of a ten-byte record.
    struct Case
    {
        std::string structure;
        const char *expected;
    } cases[] = {
        {std::string(info) + "RecordLength=0\r\n" + fields, "Record length"},
        {std::string(info) + "RecordLength=8\r\n" + fields, "field 1 lies outside"},
        {std::string(info) +
             "RecordLength=10\r\n[Field1]\r\nFieldName=S\r\nType=0\r\nLength=2\r\nByteOffset=0\r\n"
             "StartingBit=12\r\nNumberOfBits=8\r\n",
         "field 0 lies outside"},
        {std::string(info) + "RecordLength=10\r\nNumberOfUserBitFields=2000000000\r\n" + fields,
         "2000000000 user bit fields"},
        {std::string(info) +
             "RecordLength=10\r\nNumberOfUserBitFields=1\r\n[UserBitField0]\r\nStartingBit=81\r\n"
             "NumberOfBits=1\r\n" +
             fields,
         "user bit field 0 lies outside"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.structure);
        std::string name = MakeFile(1, c.structure.c_str());
        try {
            // The constructor reads the structure and must raise; getting as far as the next line
            // is a failure.
            CBFFile file(name.c_str(), KQIO_READ);
            ADD_FAILURE() << "opened";
        } catch (const KqFileException &error) {
            EXPECT_NE(std::string(error.GetMessage()).find(c.expected), std::string::npos)
                << error.GetMessage();
            EXPECT_NE(std::string(error.GetFileName()).find("data"), std::string::npos);
        }
    }
}

TEST_F(CBFFileTest, EmptiesInPlaceKeepingItsLocks)
{
    std::unique_ptr<CBFFile> file = Open(3);
    file->Lock(KQLOCK_WRITE);
    file->Empty();
    EXPECT_EQ(file->GetNumRecords(), 0);
    EXPECT_EQ(file->GetCurrentRecordNumber(), 0);
    EXPECT_EQ(file->GetAllRecordsSet().GetNumRecords(), 0);
    // Empty takes the header away with the records, so the size is 0 and not 16.
    EXPECT_EQ(DataBytes().size(), 0u);
    CBFFile other((dir / "data.cbf").c_str(), KQIO_READ, nullptr, nullptr, 16);
    // The write lock taken before Empty still keeps a second object out, even for reading, and the
    // failed try leaves that object's count at 0.
    EXPECT_FALSE(other.TryLock(KQLOCK_READ));
    EXPECT_EQ(other.GetSharedLockCount(), 0);
    EXPECT_TRUE(file->Unlock(KQLOCK_WRITE));
    EXPECT_TRUE(other.TryLock(KQLOCK_READ));
    EXPECT_EQ(other.GetSharedLockCount(), 1);
}

TEST_F(CBFFileTest, CreatesOnlyOverFreeNames)
{
    KqPointerVector<KqField> fields;
    auto *field = new CBFField;
    field->SetName("Id", nullptr, nullptr, -1);
    field->SetAttributes(0, 'N', 4, 0, -1);
    fields.push_back(field);
    // Create is given fields that have already been packed, and the file opened afterwards reports
    // the four bytes of the one number.
    CBFFile::PackFields(nullptr, fields);
    CBFFile maker;
    std::string name = dir / "made.cbf";
    maker.Create(name.c_str(), fields, 0, false);
    EXPECT_EQ(ReadWholeFile(dir / "made.cbf"), "");
    CBFFile made(name.c_str(), KQIO_READ | KQIO_WRITE);
    EXPECT_EQ(made.GetRecordLength(), 4);

    std::string structure = dir / "made.kqs";
    // Both files exist by now, and the message names the structure file, so that is the clash
    // reported first.
    EXPECT_EQ(MessageOf([&] { maker.Create(name.c_str(), fields, 0, false); }),
              "Header file \"" + structure + "\" already exists");
    // A data file in the way stops Create before it writes a structure.
    std::string lone = dir / "lone.cbf";
    WriteWholeFile(lone, "x");
    EXPECT_EQ(MessageOf([&] { maker.Create(lone.c_str(), fields, 0, false); }),
              "Data file \"" + lone + "\" already exists");
    EXPECT_FALSE(std::filesystem::exists(dir / "lone.kqs"));
}

TEST_F(CBFFileTest, WritesUserBitFieldsOnlyWhenItHasThem)
{
    std::unique_ptr<CBFFile> file = Open(1);
    file->WriteStructure(nullptr, nullptr);
    std::string text = ReadWholeFile(dir / "data.kqs");
    EXPECT_EQ(text.find("UserBitField"), std::string::npos);

    std::string withBits =
        std::string(kStructure) + "[UserBitField0]\r\nStartingBit=54\r\nNumberOfBits=3\r\n";
    // Put in ahead of RecordLength, the count line falls inside [FileInfo]. At the end of the text
    // it would belong to the bit field's own section.
    withBits.insert(withBits.find("RecordLength"), "NumberOfUserBitFields=1\r\n");
    // Lets go of the first object before MakeFile writes over its files.
    file.reset();
    std::string name = MakeFile(1, withBits.c_str());
    CBFFile bits(name.c_str(), KQIO_READ | KQIO_WRITE);
    KqVector<CBFBits> read;
    bits.GetUserBitFields(read);
    ASSERT_EQ(read.size(), 1u);
    // StartingBit counts from 1 and GetPosition from 0, so 54 in the structure is 53 in memory.
    // WriteStructure must add the one again, which the check for 54 below confirms.
    EXPECT_EQ(read[0].GetPosition(), 53u);
    bits.WriteStructure(nullptr, nullptr);
    KqIniFile ini((dir / "data.kqs").c_str(), true, false, KQIO_READ_SHARED);
    EXPECT_EQ(ini.GetSection("[FileInfo]")->GetInt("NumberOfUserBitFields", 0), 1);
    EXPECT_EQ(ini.GetSection("[UserBitField0]")->GetInt("StartingBit", 0), 54);
    EXPECT_EQ(ini.GetSection("[UserBitField0]")->GetInt("NumberOfBits", 0), 3);
}

TEST(CBFFileTypeTest, DescribesTheFormat)
{
    CBFFileType &type = CBFFileType::GetInstance();
    EXPECT_STREQ(type.GetDescription(), "Vorn Compressed Binary File");
    EXPECT_STREQ(type.GetExtension(), ".cbf");
    EXPECT_TRUE(type.GetPropertyA());
    EXPECT_TRUE(type.GetPropertyB());
    KqVector<const KqFieldType *> types;
    type.GetSupportedFieldTypes(types);
    ASSERT_EQ(types.size(), 7u);
    // Instantiate and Clone hand out bare pointers that the caller has to delete, hence the
    // unique_ptr around both.
    std::unique_ptr<KqFile> file(type.Instantiate());
    // Compares addresses: the new file must refer to the one shared instance and not to an equal
    // copy.
    EXPECT_EQ(&file->GetFileType(), &type);
    EXPECT_EQ(static_cast<CBFFile &>(*file).GetTypeNumber(), 40);
    std::unique_ptr<KqFileType> clone(type.Clone());
    EXPECT_STREQ(clone->GetExtension(), ".cbf");
}

} // namespace
