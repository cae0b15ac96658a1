/*
 * Checks that changes gathered in a logged transaction reach a data file whole or not at all. The
 * fixture lays down a two-record text file; a test then adds actions to a transaction and commits
 * it, drops it or makes it fail part way. Results are read from the bytes of the data file, from
 * the state letter the log holds for each action, and from the letter of the transaction itself.
 * The file object is flushed or destroyed before its bytes are compared by path. The closing tests
 * damage the log by hand and expect it to be refused.
 */
#include "kq/index/KqTransactionNew.h"

#include "IndexTestFiles.h"

#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqSet.h"
#include "kq/core/KqString.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqDeleteAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqModifyAction.h"
#include "kq/index/KqCommitFailure.h"
#include "kq/index/KqFileTransactionLog.h"
#include "kq/index/KqFileTransactionStatus.h"
#include "kq/index/KqRecordActionListWrapper.h"
#include "kq/index/KqRollbackFailure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using indextest::Field;

namespace {

class LoggedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Record numbers count from 1 and field numbers from 0: ann is record 1, and her name is
        // field 1.
        path = indextest::WriteTextFile(scratch, "log", fields, {{"1", "ann"}, {"2", "bob"}});
        // Taken before the file is opened for writing, so it is the state that every undo has to
        // bring back byte for byte.
        original = ReadWholeFile(path);
        file = indextest::OpenForWriting(path);
    }
    std::unique_ptr<KqFileRecord> Record(int32_t id, const char *name)
    {
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        record->PutLong(0, id);
        record->PutAlpha(1, name);
        return record;
    }
    // Gives one letter per action in the order the log lists them, so "RFK" speaks of the first,
    // second and third action added. The letters are read back from the log, not from the action
    // objects the test still holds.
    std::string States(KqTransactionNew &transaction)
    {
        KqFileTransactionLog &log = *file->GetTransactionLog();
        std::string states;
        for (nativeint node : log.GetActionNodes(log.FindTransaction(transaction.GetId()))) {
            KqRecordActionListWrapper action(*file);
            log.ReadAction(node, action);
            states += action.GetState();
        }
        return states;
    }
    char Status(KqTransactionNew &transaction)
    {
        return file->GetTransactionLog()->GetStatus(transaction.GetId()).GetState();
    }

    // Members are destroyed in reverse order, so the open file goes before the scratch directory
    // it lies in. Keep the directory first and the file last.
    ScratchDir scratch;
    std::vector<Field> fields = {{"Id", 'I', 3}, {"Name", 'A', 5}};
    std::string path;
    std::string original;
    std::unique_ptr<TXDFile> file;
};

TEST_F(LoggedTest, TheLogStartsAsAnEmptyListFile)
{
    // The length 10 is the eight letters of the name plus two bytes; with 22 zero bytes the empty
    // log is 32 bytes long. Its last eight bytes, from offset 24, are the word the damage tests
    // below read as the offset of the first node.
    EXPECT_EQ(ReadWholeFile(scratch / "log.klg"),
              std::string("ListFile\x1C\x02", 10) + std::string(22, '\0'));
    TXDFile readOnly(path.c_str());
    EXPECT_KQ_MESSAGE(readOnly.StartTransaction(1, "x"),
                      "New transactions require the ability to create a log file");
}

// Transactions made in quick succession, many within one millisecond, each
// get an id of their own, later than the one before, and each id finds its
// own transaction.
TEST_F(LoggedTest, IdsMadeInARowAreUniqueAndAscending)
{
    KqFileTransactionLog &log = *file->GetTransactionLog();
    std::vector<std::string> ids;
    // The loop index is stored as the transaction's number, so that looking an id up later shows
    // whose transaction it found.
    for (uint32_t i = 0; i < 50; ++i)
        ids.emplace_back(log.CreateTransaction(i, "quick").GetString());
    for (uint32_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            // Ids are compared as text, which agrees with time order because they are digit
            // strings of one width, largest unit first.
            EXPECT_GT(ids[i], ids[i - 1]) << i;
        }
        // The id is rebuilt from its text alone, so the lookup cannot lean on the object that
        // CreateTransaction returned.
        KqTimestamp id;
        id.SetString(ids[i].c_str());
        EXPECT_EQ(log.GetStatus(id).GetNumber(), i) << ids[i];
    }
}

TEST_F(LoggedTest, ActionsApplyOnlyAtCommitAndInOrder)
{
    std::unique_ptr<KqTransactionNew> transaction(file->StartTransaction(7, "three"));
    // The record is a temporary that is gone at the end of this statement, while the action is
    // used until the commit.
    KqAppendAction first(*Record(3, "cy"));
    KqAppendAction second(*Record(4, "dan"));
    KqDeleteAction third(1);
    transaction->AddAction(*file, first);
    transaction->AddAction(*file, second);
    transaction->AddAction(*file, third);
    // Without the flush, changes still held in a buffer would go unseen and the comparison below
    // would prove nothing.
    file->Flush();
    EXPECT_EQ(ReadWholeFile(path), original);
    EXPECT_EQ(Status(*transaction), 'K');
    KqFileTransactionStatus status = file->GetTransactionLog()->GetStatus(transaction->GetId());
    EXPECT_EQ(status.GetNumber(), 7u);
    EXPECT_STREQ(status.GetDescription(), "three");
    // This is the end time reported while a transaction has not ended: the first day of year 1.
    EXPECT_STREQ(status.GetEndTime().GetString(), "00010101000000000");

    transaction->Commit();
    file->Flush();
    // Two records plus two appended less one deleted leaves three. The delete names record 1,
    // which is ann, and the appended records follow bob in the order they were added.
    EXPECT_EQ(ReadWholeFile(path), indextest::Line(fields, {"2", "bob"}) +
                                       indextest::Line(fields, {"3", "cy"}) +
                                       indextest::Line(fields, {"4", "dan"}));
    EXPECT_EQ(States(*transaction), "KKK");
    // A committed transaction is marked so and cannot be rolled back.
    EXPECT_EQ(Status(*transaction), 'C');
    EXPECT_KQ_MESSAGE(transaction->Rollback(),
                      "Cannot rollback a transaction which is \"Committed\"");
    KqTimestamp id = transaction->GetId();
    // Destroying a committed transaction must leave it committed, whereas one that was never
    // committed is rolled back when destroyed.
    transaction.reset();
    EXPECT_EQ(file->GetTransactionLog()->GetStatus(id).GetState(), 'C');
}

TEST_F(LoggedTest, AFailureAtTheSecondActionLeavesTheFileAsItWas)
{
    std::unique_ptr<KqTransactionNew> transaction(file->StartTransaction(1, "fails"));
    KqAppendAction first(*Record(3, "cy"));
    // Even with the first append applied the file has only three records, so deleting record 9
    // fails in the middle of the list.
    KqDeleteAction missing(9);
    KqAppendAction third(*Record(4, "dan"));
    transaction->AddAction(*file, first);
    transaction->AddAction(*file, missing);
    transaction->AddAction(*file, third);
    bool commitFailure = false;
    try {
        transaction->Commit();
    } catch (const KqCommitFailure &failure) {
        commitFailure = true;
        // Finding the text at position 0 makes this a test of the prefix only; the quoted reason
        // after it is left open.
        EXPECT_EQ(std::string(failure.GetMessage()).rfind("The commit failed because \"", 0), 0u)
            << failure.GetMessage();
    }
    EXPECT_TRUE(commitFailure);
    file->Flush();
    EXPECT_EQ(ReadWholeFile(path), original);
    // The append was applied and then undone (R), the delete failed (F), and the third action was
    // never reached and keeps its K.
    EXPECT_EQ(States(*transaction), "RFK");
    EXPECT_EQ(Status(*transaction), 'F');
    EXPECT_EQ(file->GetNumRecords(), 2);
}

// An action whose application raises something other than a library
// exception, or whose inverse cannot be written to the rollback file for
// such a reason.
class StrangeAction : public KqRecordAction
{
public:
    static constexpr char kType = 'z';
    // The first two modes are given to a test's action and pick where it goes wrong: in Commit
    // itself, or later, when the inverse that Commit returned is written. The third mode marks
    // that inverse.
    enum Mode : unsigned char { kThrows, kUnwritableInverse, kInverse };
    explicit StrangeAction(Mode mode) : m_mode(mode) {}

    // Reads the mode back as the short that WriteData wrote; the two must stay in step.
    // RegisterAction ties this function to the letter kType.
    static KqRecordAction *ReadData(KqFile &, KqInputStreamInterface &stream)
    {
        return new StrangeAction(static_cast<Mode>(stream.ReadShort()));
    }
    void WriteData(KqOutputStreamInterface &stream) override
    {
        // Only the inverse refuses to be written, so adding the action itself to the log still
        // works. A standard exception is raised because the library's own kind would take a
        // different path.
        if (m_mode == kInverse)
            throw std::runtime_error("cannot be written");
        stream.WriteShort(m_mode);
    }
    bool GetIsApplicable(KqFile &) override { return true; }
    KqRecordAction *Clone() override { return new StrangeAction(m_mode); }
    KqRecordAction *Commit(KqFile &) override
    {
        if (m_mode == kThrows)
            throw std::runtime_error("not the library's");
        // The action changes nothing in the file; the inverse it hands back exists only to fail
        // when written.
        return new StrangeAction(kInverse);
    }
    KqRecordAction *GenerateInverse(KqFile &) override { return new StrangeAction(kInverse); }
    void PermanentCommit(KqFile &) override {}
    KqString &AppendDescription(KqString &text) override { return text; }
    char GetType() override { return kType; }

private:
    Mode m_mode;
};

// A file whose deletions can be made to fail, so that an undo fails.
class FailingDeletes : public TXDFile
{
public:
    using TXDFile::TXDFile;
    // Undoing an append means deleting the appended record, so a failure raised here stops the
    // rollback of the first action in the test below.
    void DataDelete(int32_t position, KqFileRecord *oldImage) override
    {
        if (fail)
            KqThrowException("No deletions today", "FailingDeletes");
        TXDFile::DataDelete(position, oldImage);
    }
    bool fail = false;
};

// A commit whose action raises something other than a library exception is
// undone like any failed commit, and ends with its lock and its copy of the
// data gone.
TEST_F(LoggedTest, AFailureThatIsNotTheLibrarysIsUndoneToo)
{
    // Registering a letter twice raises an exception, so a second run in the same process has to
    // skip it.
    if (!KqRecordAction::GetIsRegistered(StrangeAction::kType))
        KqRecordAction::RegisterAction(StrangeAction::kType, StrangeAction::ReadData);
    // In each case an append comes first, then the strange action, then another append. The
    // letters are R for an append undone and F for one whose undo failed. The strange action keeps
    // its K here, unlike the delete in the test above, which was marked F.
    struct Case
    {
        StrangeAction::Mode mode;
        bool undoFails;
        const char *failure;
        const char *message;
        const char *states;
    } cases[] = {
        {StrangeAction::kThrows, false, "KqCommitFailure",
         "The commit failed for an unknown reason", "RKK"},
        {StrangeAction::kThrows, true, "KqRollbackFailure",
         "The commit failed for an unknown reason and a rollback could not be performed.\n\n"
         "You should consider the data in table \"log\" suspect and should probably restore "
         "from a backup.",
         "FKK"},
        {StrangeAction::kUnwritableInverse, false, "KqCommitFailure",
         "The commit failed because \"An unkown error occurred while adding an inverse action to "
         "the rollback file\"",
         "RKK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // The fixture's own file object is closed first, because the data is rewritten by path and
        // then opened as a FailingDeletes.
        file.reset();
        WriteWholeFile(path, original);
        auto data = std::make_unique<FailingDeletes>(path.c_str(), KQIO_READ | KQIO_WRITE);
        std::unique_ptr<KqTransactionNew> transaction(data->StartTransaction(1, "strange"));
        std::unique_ptr<KqFileRecord> record(data->GetNewRecord());
        record->PutLong(0, 3);
        record->PutAlpha(1, "cy");
        KqAppendAction append(*record);
        StrangeAction strange(c.mode);
        KqAppendAction third(*record);
        for (KqRecordAction *action :
             std::initializer_list<KqRecordAction *>{&append, &strange, &third})
            transaction->AddAction(*data, *action);
        // Set only after the actions have been added, so that the failure strikes during the undo
        // and nowhere earlier.
        data->fail = c.undoFails;
        // The kind of exception is kept as text, so a wrong kind, or none at all, appears by name
        // in the failed expectation.
        std::string caught = "nothing";
        std::string message;
        try {
            transaction->Commit();
        } catch (const KqCommitFailure &failure) {
            caught = "KqCommitFailure";
            message = failure.GetMessage();
        } catch (const KqRollbackFailure &failure) {
            caught = "KqRollbackFailure";
            message = failure.GetMessage();
        } catch (...) {
            caught = "something else";
        }
        EXPECT_EQ(caught, c.failure);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(data->GetWriteLockCount(), 0);
        KqFileTransactionLog &log = *data->GetTransactionLog();
        std::string states;
        // The same walk as States, which cannot be used here because it reads through the
        // fixture's file, closed at this point.
        for (nativeint node : log.GetActionNodes(log.FindTransaction(transaction->GetId()))) {
            KqRecordActionListWrapper action(*data);
            log.ReadAction(node, action);
            states += action.GetState();
        }
        EXPECT_EQ(states, c.states);
        // The transaction is destroyed while its file is still open; closing the file afterwards
        // lets the bytes be read by path.
        transaction.reset();
        data.reset();
        // After a failed undo the file may still hold the appended record, so it is compared only
        // through the reopening below.
        if (!c.undoFails) {
            EXPECT_EQ(ReadWholeFile(path), original);
            EXPECT_FALSE(std::filesystem::exists(
                KqFileTransactionLog::ImageName(path.c_str()).GetCString()));
        }
        // Whatever the undo did, the next open finds the data as it was.
        file = indextest::OpenForWriting(path);
        EXPECT_EQ(file->GetNumRecords(), 2);
    }
}

// A failed commit over records that name texts in the blob store, undone
// in place, leaves the data file and the store as they were, together:
// every record names a text the store still holds.
TEST_F(LoggedTest, AFailedCommitOverBlobsLeavesDataAndStoreAsTheyWere)
{
    const std::vector<Field> withMemo = {{"Id", 'I', 3}, {"Name", 'A', 5}, {"Memo", 'B', 8, false}};
    auto memo = [](KqFileRecord &record, const std::string &text) {
        KqBlob blob(text.data(), static_cast<uint32_t>(text.size()));
        record.PutBLOB(2, blob);
    };
    struct Case
    {
        const char *what;
        // A function and not a ready action, because the modify needs a record made by the file
        // that is open at that moment.
        std::function<KqRecordAction *(KqFile &)> make;
    } cases[] = {
        {"delete", [](KqFile &) { return new KqDeleteAction(1); }},
        {"modify",
         [&](KqFile &data) {
             std::unique_ptr<KqFileRecord> record(data.GetNewRecord());
             record->PutLong(0, 1);
             record->PutAlpha(1, "ANN");
             memo(*record, "a new text for ann, longer than the field");
             return new KqModifyAction(1, *record);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        file.reset();
        ScratchDir dir;
        dir.Write("memo.kqs", indextest::Structure(withMemo));
        std::string data = dir.Write("memo.txd", "");
        {
            // The inner scope closes the file before the two reference copies are read, so they
            // hold everything written.
            TXDFile made(data.c_str(), KQIO_READ | KQIO_WRITE);
            for (int32_t id : {1, 2, 3}) {
                std::unique_ptr<KqFileRecord> record(made.GetNewRecord());
                record->PutLong(0, id);
                record->PutAlpha(1, "name");
                memo(*record, "the text of record " + std::to_string(id) + ", kept apart");
                made.DataAppend(*record);
            }
        }
        const std::string oldData = ReadWholeFile(data);
        const std::string oldStore = ReadWholeFile(dir / "memo.kqb");
        {
            TXDFile edited(data.c_str(), KQIO_READ | KQIO_WRITE);
            std::unique_ptr<KqTransactionNew> transaction(edited.StartTransaction(1, "memo"));
            std::unique_ptr<KqRecordAction> change(c.make(edited));
            // The file has three records, so this second action fails and forces the first one,
            // already applied over a blob, to be undone.
            KqDeleteAction missing(9);
            transaction->AddAction(edited, *change);
            transaction->AddAction(edited, missing);
            EXPECT_THROW(transaction->Commit(), KqCommitFailure);
            // The file object reads what the files hold.
            for (int32_t n = 1; n <= 3; ++n) {
                edited.GotoRecord(n, nullptr);
                KqBlob text;
                // The macro compares the message raised with the one given; this text stands for
                // no exception, so the line demands that the read succeeds.
                EXPECT_KQ_MESSAGE(edited.GetCurrentRecord()->GetBLOB(2, text), "(nothing raised)");
                EXPECT_EQ(
                    std::string(reinterpret_cast<const char *>(text.GetBytes()), text.GetLength()),
                    "the text of record " + std::to_string(n) + ", kept apart");
            }
        }
        EXPECT_EQ(ReadWholeFile(data), oldData);
        EXPECT_EQ(ReadWholeFile(dir / "memo.kqb"), oldStore);
    }
}

TEST_F(LoggedTest, ATransactionNeverCommittedIsRolledBack)
{
    KqTimestamp id;
    {
        std::unique_ptr<KqTransactionNew> transaction(file->StartTransaction(1, "dropped"));
        KqAppendAction first(*Record(3, "cy"));
        transaction->AddAction(*file, first);
        // The id is copied out because the transaction is destroyed at the end of the block, and
        // the log is asked about it afterwards.
        id = transaction->GetId();
        // Two transactions are open on one file at the same time here; neither is committed, and
        // the data must stay untouched by both.
        std::unique_ptr<KqTransactionNew> second(file->StartTransaction(2, "second"));
        EXPECT_STRNE(second->GetId().GetString(), id.GetString());
    }
    file->Flush();
    EXPECT_EQ(ReadWholeFile(path), original);
    EXPECT_EQ(file->GetTransactionLog()->GetStatus(id).GetState(), 'R');
    KqTimestamp unknown;
    unknown.SetString("19990101000000000");
    // Stabilize has two refusals: an id the log does not know, and a transaction that has already
    // been rolled back.
    EXPECT_KQ_MESSAGE(file->GetTransactionLog()->Stabilize(unknown), "Transaction not found");
    EXPECT_KQ_MESSAGE(file->GetTransactionLog()->Stabilize(id),
                      "Unable to examine transaction in state \"Rolled Back\"");
}

// A log whose links close a cycle is refused instead of walked for ever.
TEST_F(LoggedTest, ALogWalkEndsOnACycle)
{
    std::unique_ptr<KqTransactionNew> transaction(file->StartTransaction(1, "cycle"));
    KqTimestamp id = transaction->GetId();
    // The transaction goes before its file, and both before the log is patched, so that no open
    // object writes over the damage.
    transaction.reset();
    file.reset();
    std::string log = ReadWholeFile(scratch / "log.klg");
    // The first transaction node's link word points back at the node.
    uint64_t node = 0;
    // Offset 24 holds the offset of the first node, and the node's link word lies 8 bytes into it.
    // For a node at 32, the word at 40 would be set to 32.
    std::memcpy(&node, log.data() + 24, 8);
    std::memcpy(log.data() + node + 8, &node, 8);
    WriteWholeFile(scratch / "log.klg", log);
    file = indextest::OpenForWriting(path);
    std::string message = MessageOf([&] { file->GetTransactionLog()->GetStatus(id); });
    EXPECT_NE(message.find("does not end"), std::string::npos) << message;
}

// A link word is read from the file, so one that cannot be an offset in it
// is refused instead of added to and followed.
TEST_F(LoggedTest, ALogLinkOutsideTheFileIsRefused)
{
    std::unique_ptr<KqTransactionNew> transaction(file->StartTransaction(1, "far"));
    KqTimestamp id = transaction->GetId();
    transaction.reset();
    file.reset();
    const std::string log = ReadWholeFile(scratch / "log.klg");
    // Each value breaks a different check. The first is 3 below the largest signed 64-bit number,
    // so adding 8 to it overflows; the second is -8 when read as signed, and adding 8 gives 0; the
    // third is positive and adds without overflow but lies far past the end of the file.
    for (uint64_t link : {uint64_t{0x7ffffffffffffffc}, ~uint64_t{7}, uint64_t{1} << 62}) {
        // Each round damages a new copy of the sound log, so one bad link does not carry over into
        // the next round.
        std::string damaged = log;
        uint64_t node = 0;
        std::memcpy(&node, damaged.data() + 24, 8);
        std::memcpy(damaged.data() + node + 8, &link, 8);
        WriteWholeFile(scratch / "log.klg", damaged);
        file = indextest::OpenForWriting(path);
        std::string message = MessageOf([&] { file->GetTransactionLog()->GetStatus(id); });
        // Any message will do, since the three links may be refused for different reasons; what
        // matters is that the lookup raises and returns.
        EXPECT_FALSE(message.empty()) << link;
        file.reset();
    }
}

} // namespace
