/*
 * Checks the behaviour of an open file over rows held in memory: walking the selection, finding
 * fields, locks, categories, passwords, listeners, checkpoints and the transaction log. The
 * fixture fills a MemoryFile with three fields and five rows but leaves opening to the test.
 * Listener tests collect events in a vector and compare the full sequence, so an extra, absent or
 * reordered event fails. Several parts meet in the release of the last write lock, which wakes the
 * listeners, refreshes the file and expires its checkpoints.
 */
#include "MemoryFile.h"

#include "kq/core/KqIOInterface.h"
#include "kq/file/KqFieldNotFoundException.h"
#include "kq/file/KqFileCheckPoint.h"
#include "kq/file/KqMultiFileListener.h"
#include "tests/support/ScratchDir.h"

#include "tests/support/KqMessage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using memoryfile::MemoryFile;

// Writes down the events it hears, one word each.
class Recorder : public KqFileListener
{
public:
    // Keeps a reference to the log, so the vector must outlive the recorder. The name is put
    // before each event to tell several recorders on one log apart.
    explicit Recorder(std::vector<std::string> &log, std::string name = "")
        : m_log(log), m_name(std::move(name))
    {
    }
    void FLActivate(KqFile &) override { Note("Activate"); }
    void FLCheckSystemSet(KqFile &) override { Note("CheckSystemSet"); }
    void FLClose(KqFile &) override { Note("Close"); }
    void FLDeactivate(KqFile &) override { Note("Deactivate"); }
    void FLDestroy(KqFile &) override { Note("Destroy"); }
    // The mode is appended as a number, so a read lock is logged as Lock256 and a write lock as
    // Lock512.
    void FLLock(KqFile &, int mode) override { Note("Lock" + std::to_string(mode)); }
    void FLOpen(KqFile &) override { Note("Open"); }
    void FLRefresh(KqFile &) override { Note("Refresh"); }
    void FLUnlock(KqFile &, int mode) override { Note("Unlock" + std::to_string(mode)); }
    void FLTransactionBegun(KqFile &) override { Note("Begun"); }
    void FLTransactionEnded(KqFile &) override { Note("Ended"); }
    void FLRecordAdded(KqFile &, int32_t n, KqFileRecord &) override
    {
        Note("Added" + std::to_string(n));
    }

private:
    void Note(const std::string &event) { m_log.push_back(m_name + event); }
    std::vector<std::string> &m_log;
    std::string m_name;
};

// Hears only through the action codes.
class CodeListener : public KqFileListener
{
public:
    // No FL method is overridden here, so what arrives shows how the base class turns events into
    // codes. The action is stored as an int and so prints as a number when a comparison fails.
    void ActionHandler(KqFile &, char action, int32_t record) override
    {
        heard.push_back({action, record});
    }
    std::vector<std::pair<int, int32_t>> heard;
};

class KqFileTest : public ::testing::Test
{
protected:
    // Rows hold the ages 10 to 50. The file is not opened here, so a test can still empty the rows
    // or open with other arguments.
    KqFileTest() : file({{"AGE", 'I', 4}, {"Name", 'A', 10}, {"Rate", 'N', 8}})
    {
        for (int i = 1; i <= 5; ++i)
            file.AddRow({std::to_string(i * 10).c_str(), "x", "0.5"});
    }
    void Open() { file.Open("data.mem", KQIO_READ, "", nullptr, nullptr); }

    MemoryFile file;
};

TEST_F(KqFileTest, OpensToItsFieldsAndFirstRecord)
{
    Open();
    EXPECT_EQ(file.GetNumFields(), 3);
    EXPECT_EQ(file.FieldGetInfo(2).GetFile(), &file);
    // Records are numbered from 1, which leaves 0 free to mean that there is none.
    EXPECT_EQ(file.GetCurrentRecordNumber(), 1);
    EXPECT_EQ(file.GetSystemSet().GetCount(), 5);
    EXPECT_EQ(file.GetAllRecordsSet().GetCount(), 5);
    EXPECT_STREQ(file.GetTableName(), "data");
    EXPECT_STREQ(file.GetFileTypeExtension(), ".mem");
    // The file was opened by a relative name, and the stored name must have been made absolute.
    EXPECT_TRUE(std::filesystem::path(file.GetFileName()).is_absolute());
}

TEST_F(KqFileTest, WalksTheSelectedRecords)
{
    Open();
    // Passing false takes a record out of the selection; without 2 and 4 the set is 1, 3, 5. The
    // set is edited directly, so CheckSystemSet follows to let the file catch up.
    file.GetSystemSet().SelectRecord(2, false);
    file.GetSystemSet().SelectRecord(4, false);
    file.CheckSystemSet();
    std::vector<int32_t> walked;
    for (int32_t r = file.GotoFirstRecord(nullptr); r != 0; r = file.NextRecord(nullptr)) {
        walked.push_back(r);
        // The selected number is the position within the selection, not the record number: record
        // 5 is at position 3.
        EXPECT_EQ(file.GetSelectedRecordNumber(), static_cast<int32_t>(walked.size()));
    }
    EXPECT_EQ(walked, (std::vector<int32_t>{1, 3, 5}));
    // Past the last: position 0; the next walk starts after the current record again.
    EXPECT_EQ(file.NextRecord(nullptr), 0);
    file.GotoRecord(2, nullptr);
    // Record 2 is not selected and has no position. The next selected record after it is 3, the
    // second of 1, 3, 5.
    EXPECT_EQ(file.GetSelectedRecordNumber(), 0);
    EXPECT_EQ(file.NextRecord(nullptr), 3);
    EXPECT_EQ(file.GetSelectedRecordNumber(), 2);
}

TEST_F(KqFileTest, AFileWithoutRecordsWalksNothing)
{
    // Cleared before opening, since the file takes its record count on Open or Refresh.
    file.rows.clear();
    Open();
    EXPECT_EQ(file.GetCurrentRecordNumber(), 0);
    EXPECT_EQ(file.GotoFirstRecord(nullptr), 0);
    EXPECT_EQ(file.NextRecord(nullptr), 0);
    EXPECT_EQ(file.GetSelectedRecordNumber(), 0);
}

TEST_F(KqFileTest, FindsFieldsByNameIgnoringCase)
{
    Open();
    EXPECT_EQ(file.GetFieldNumber("age"), 0);
    // Compares addresses: both lookups must give the same field object, not an equal copy.
    EXPECT_EQ(&file.FieldGetInfo("RATE"), &file.FieldGetInfo(2));
    try {
        file.GetFieldNumber("height");
        FAIL();
    } catch (KqFieldNotFoundException &error) {
        // A failed lookup by name has its own exception type, whose message is just the name asked
        // for. An index out of range raises a message with the valid bounds instead.
        EXPECT_STREQ(error.GetMessage(), "height");
    }
    try {
        file.FieldGetInfo(3);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "Index 3 out of range; array is from 0 to 2");
    }
    EXPECT_THROW(file.GetFieldNumber(nullptr), KqException);
}

TEST_F(KqFileTest, CountsLocksAndAnswersWhenTheLastIsGone)
{
    Open();
    std::vector<std::string> log;
    Recorder recorder(log);
    file.AddActionListener(recorder);
    file.Lock(KQLOCK_READ);
    file.Lock(KQLOCK_READ);
    // One of two read locks is still held, so the answer is false, though the listener hears the
    // release. The third call finds no lock, answers true and sends nothing, which is why the log
    // has only two Unlock256 entries.
    EXPECT_FALSE(file.Unlock(KQLOCK_READ));
    EXPECT_TRUE(file.Unlock(KQLOCK_READ));
    EXPECT_TRUE(file.Unlock(KQLOCK_READ));
    // No write lock held: true, and nothing is sent.
    EXPECT_TRUE(file.Unlock(KQLOCK_WRITE));
    file.Lock(KQLOCK_WRITE);
    // With false the listeners are switched off without a Deactivate event, and none appears in
    // the log.
    file.DeactivateListeners(false);
    EXPECT_TRUE(file.Unlock(KQLOCK_WRITE));
    // The last write lock reactivates the listeners and refreshes them first.
    EXPECT_TRUE(file.GetListenersActive());
    EXPECT_EQ(log, (std::vector<std::string>{"Lock256", "Lock256", "Unlock256", "Unlock256",
                                             "Lock512", "Refresh", "Unlock512"}));
    // The recorder is local while the file belongs to the fixture and outlives it, so it has to be
    // taken off before the test returns.
    file.RemoveActionListener(recorder);
}

TEST_F(KqFileTest, RemovingACategoryRenumbersTheFields)
{
    Open();
    for (const char *name : {"zero", "one", "two"})
        file.AddCategory(name);
    // Removing category 1 moves higher numbers down by one, so 2 becomes 1. A field in the removed
    // category falls back to 0, and -1 is left alone.
    file.FieldGetInfo(0).SetCategory(2);
    file.FieldGetInfo(1).SetCategory(1);
    file.FieldGetInfo(2).SetCategory(-1);
    file.RemoveCategory(1);
    EXPECT_EQ(file.GetNumCategories(), 2);
    EXPECT_STREQ(file.GetCategory(1), "two");
    EXPECT_EQ(file.FieldGetInfo(0).GetCategory(), 1);
    EXPECT_EQ(file.FieldGetInfo(1).GetCategory(), 0);
    EXPECT_EQ(file.FieldGetInfo(2).GetCategory(), -1);
    EXPECT_THROW(file.RemoveCategory(5), KqException);
    // The field at 1 moves down to 0, and the one already in the removed category 0 stays at 0.
    file.RemoveCategory(0);
    EXPECT_EQ(file.FieldGetInfo(0).GetCategory(), 0);
    EXPECT_EQ(file.FieldGetInfo(1).GetCategory(), 0);
    // With the last category gone the fields keep their numbers.
    file.FieldGetInfo(2).SetCategory(5);
    file.RemoveCategory(0);
    EXPECT_EQ(file.GetNumCategories(), 0);
    EXPECT_EQ(file.FieldGetInfo(2).GetCategory(), 5);
}

TEST_F(KqFileTest, RefreshKeepsTheSelectionUnlessTheRecordCountChanged)
{
    Open();
    file.GetSystemSet().SelectRecord(1, false);
    file.CheckSystemSet();
    file.Refresh();
    EXPECT_EQ(file.GetSystemSet().GetCount(), 4);
    // Record 1 is no longer selected, so the current record is 2, the first that still is.
    EXPECT_EQ(file.GetCurrentRecordNumber(), 2);
    file.AddRow({"60", "y", "1"});
    file.Refresh();
    // Five records have become six, so the old selection no longer fits: the sets are rebuilt with
    // everything selected and the current record returns to 1.
    EXPECT_EQ(file.GetSystemSet().GetNumRecords(), 6);
    EXPECT_EQ(file.GetSystemSet().GetCount(), 6);
    EXPECT_EQ(file.GetAllRecordsSet().GetCount(), 6);
    EXPECT_EQ(file.GetCurrentRecordNumber(), 1);
}

TEST_F(KqFileTest, PasswordChangesNeedThePresentPassword)
{
    file.Open("data.mem", KQIO_READ, "Secret", nullptr, nullptr);
    EXPECT_STREQ(file.GetPassword(), "Secret");
    try {
        // The comparison respects case. The refused attempt must change nothing, as "Secret" still
        // has to work afterwards.
        file.SetPassword("secret", "new");
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "Invalid password modification attempted.");
    }
    file.SetPassword("Secret", "new");
    EXPECT_STREQ(file.GetPassword(), "new");
}

TEST_F(KqFileTest, TellsItsListenersOfOpenCloseAndDestruction)
{
    // The log and the recorder are declared outside the inner block so that they still exist when
    // the file's destructor sends its last events.
    std::vector<std::string> log;
    Recorder recorder(log);
    {
        MemoryFile other({{"A", 'A', 1}});
        other.AddActionListener(recorder);
        other.Open("other.mem", KQIO_READ, "", nullptr, nullptr);
        other.CheckSystemSet();
        // With true the change is announced: Deactivate goes out before the listeners fall silent,
        // and Activate once they are back.
        other.DeactivateListeners(true);
        other.Refresh(); // not heard while inactive
        other.ActivateListeners(true);
        other.ActivateListeners(true); // already active: nothing
        other.Refresh();
        other.Close();
        // Left open on purpose of the sequence: leaving the block sends Destroy and then Close.
        other.Open("other.mem", KQIO_READ, "", nullptr, nullptr);
    }
    // Every open begins by closing the file.
    EXPECT_EQ(log,
              (std::vector<std::string>{"Close", "Open", "CheckSystemSet", "Deactivate", "Activate",
                                        "Refresh", "Close", "Close", "Open", "Destroy", "Close"}));
}

TEST_F(KqFileTest, ListenersHearEventsLastAddedFirst)
{
    Open();
    std::vector<std::string> log;
    Recorder a(log, "A"), b(log, "B"), c(log, "C");
    KqMultiFileListener list;
    for (Recorder *listener : {&a, &b, &c})
        list.Add(*listener);
    list.FLRefresh(file);
    EXPECT_EQ(log, (std::vector<std::string>{"CRefresh", "BRefresh", "ARefresh"}));

    // Adding twice keeps one membership and counts two references.
    list.Add(b);
    EXPECT_EQ(list.GetNumListeners(), 3);
    EXPECT_EQ(b.GetReferenceCount(), 2);
    // One Remove ends the membership even though b was added twice, and drops only one reference.
    // The second Remove finds no member and changes nothing.
    list.Remove(b);
    EXPECT_EQ(list.GetNumListeners(), 2);
    EXPECT_EQ(b.GetReferenceCount(), 1);
    list.Remove(b);
    EXPECT_EQ(b.GetReferenceCount(), 1);
    // A list that held itself would pass each event back to itself, so this is refused.
    EXPECT_THROW(list.Add(list), KqException);

    log.clear();
    list.SetIsInactive(true);
    list.FLRefresh(file);
    EXPECT_TRUE(log.empty());
}

TEST_F(KqFileTest, AListenerThatRaisesEndsTheDispatch)
{
    Open();
    class Raiser : public KqFileListener
    {
    public:
        void FLRefresh(KqFile &) override { KqThrowException("refused", "Raiser"); }
    };
    std::vector<std::string> log;
    Recorder a(log, "A"), c(log, "C");
    Raiser b;
    KqMultiFileListener list;
    // Dispatch runs backwards: c hears the event, b raises, and a is never reached. The exception
    // goes on to the caller with the list's own frame added to its call path.
    list.Add(a);
    list.Add(b);
    list.Add(c);
    try {
        list.FLRefresh(file);
        FAIL();
    } catch (KqException &error) {
        EXPECT_NE(std::string(error.GetCallpath()).find("FLRefresh() of KqMultiFileListener"),
                  std::string::npos);
    }
    EXPECT_EQ(log, std::vector<std::string>{"CRefresh"});
}

TEST_F(KqFileTest, ActionHandlerHearsCodesForStateAndRecordEvents)
{
    Open();
    CodeListener listener;
    // The events are sent straight to the listener; the open file only supplies a record to pass
    // along.
    KqFileRecord &record = *file.GetCurrentRecord();
    listener.FLRecordAdded(file, 7, record);
    listener.FLRecordChanged(file, 2, record, 3, record);
    listener.FLRecordReplaced(file, 4, record, 5, record, true, true);
    listener.FLRecordRemoved(file, 6, record);
    listener.FLOpen(file);
    listener.FLRefresh(file);
    listener.FLDestroy(file);
    listener.FLTransactionBegun(file);
    listener.FLTransactionEnded(file);
    listener.FLLock(file, KQLOCK_WRITE);
    listener.FLUnlock(file, KQLOCK_WRITE);
    listener.FLClose(file);
    // Twelve calls give nine codes: Lock, Unlock and Close produce none. Changed and Replaced
    // report their second record number, 3 and 5, and events without a record carry -1.
    std::vector<std::pair<int, int32_t>> expected = {{0, 7},  {3, 3},  {8, 5},  {1, 6}, {5, -1},
                                                     {4, -1}, {2, -1}, {6, -1}, {7, -1}};
    EXPECT_EQ(listener.heard, expected);
}

TEST_F(KqFileTest, CheckpointsRestoreTheSelectionUntilTheFileChanges)
{
    Open();
    file.GetSystemSet().SelectRecord(3, false);
    std::unique_ptr<KqFileCheckPoint> point(file.GetNewCheckPoint());
    file.GetSystemSet().AllRecords();
    // Locks without a write lock change nothing.
    file.Lock(KQLOCK_READ);
    file.Unlock(KQLOCK_READ);
    // The copy is taken while the checkpoint is valid, and must expire along with it below.
    std::unique_ptr<KqFileCheckPoint> copy(point->Clone());
    point->Restore();
    // Record 3 was left out when the checkpoint was made, so restoring turns 5 selected records
    // back into 4.
    EXPECT_EQ(file.GetSystemSet().GetCount(), 4);

    // Releasing the last write lock refreshes, which expires every checkpoint.
    file.Lock(KQLOCK_WRITE);
    file.Unlock(KQLOCK_WRITE);
    EXPECT_TRUE(point->GetIsModified());
    EXPECT_TRUE(copy->GetIsModified());
    try {
        point->Restore();
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(), "Cannot restore file state from an expired checkpoint.");
    }
    // An expired checkpoint is off the list already; destroying it leaves the list alone.
    point.reset();
    copy.reset();
}

TEST_F(KqFileTest, ACheckpointOfAnotherRecordCountIsRefused)
{
    Open();
    std::unique_ptr<KqFileCheckPoint> point(file.GetNewCheckPoint());
    // Refresh is not called, so the difference in count is found by the restore itself: 5 records
    // against 6.
    file.AddRow({"60", "y", "1"});
    try {
        file.RestoreCheckPoint(*point);
        FAIL();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetMessage(),
                     "Checkpoint had 5 records in set, but file contains 6 records");
    }
    EXPECT_EQ(file.GetSystemSet().GetNumRecords(), 6);
    // The refused restore leaves a set sized for 6 records with none selected, so a caller that
    // goes on must select again.
    EXPECT_EQ(file.GetSystemSet().GetCount(), 0);
}

TEST_F(KqFileTest, OpeningForWritingCreatesTheTransactionLog)
{
    // The directory is local while the file belongs to the fixture, so the file is closed before
    // the test ends.
    const ScratchDir scratch("kqfile");
    const std::filesystem::path &dir = scratch.Path();
    std::string name = (dir / "data.mem").string();
    file.Open(name.c_str(), KQIO_READ | KQIO_WRITE, "", nullptr, nullptr);
    EXPECT_NE(file.GetTransactionLog(), nullptr);
    // An empty list file with one list: magic, version, free link, one head.
    EXPECT_EQ(std::filesystem::file_size(dir / "data.klg"), 32u);
    file.Close();
    // Opening again keeps the log as it is.
    file.Open(name.c_str(), KQIO_READ | KQIO_WRITE, "", nullptr, nullptr);
    file.Close();
    EXPECT_EQ(std::filesystem::file_size(dir / "data.klg"), 32u);
    // Close gives up the log and the fields, so asking for the log now raises an error instead of
    // returning null.
    EXPECT_EQ(MessageOf([&] { file.GetTransactionLog(); }),
              "No transaction log available; file is either not open or read-only.");
    EXPECT_EQ(file.GetNumFields(), 0);
}

} // namespace
