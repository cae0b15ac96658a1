/*
 * Exercises the record actions (add, append, delete, insert, modify, remove, update, replace and
 * the null action) against a small three-record data file, along with the old-style transactions
 * that run them. An action travels as a letter plus its data, is committed to a file, and hands
 * back an inverse whose own commit should restore the original bytes. The failure tests subclass
 * TXDFile so that a chosen data step or bookkeeping step refuses. They then check whether the
 * caller hears of a commit failure or a rollback failure, and whether the data came back. Most
 * tests share one fixture, whose open file also serves as the factory for records, so it must be
 * open before a record is made.
 */
#include "kq/file/KqRecordAction.h"

#include "IndexTestFiles.h"

#include "kq/core/KqNullProgress.h"
#include "kq/core/KqSet.h"
#include "kq/core/KqString.h"
#include "kq/file/KqAddAction.h"
#include "kq/file/KqAppendAction.h"
#include "kq/file/KqDeleteAction.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqInsertAction.h"
#include "kq/file/KqModifyAction.h"
#include "kq/file/KqNullAction.h"
#include "kq/file/KqRemoveAction.h"
#include "kq/file/KqReplaceAction.h"
#include "kq/file/KqUpdateAction.h"
#include "kq/index/KqIndex.h"
#include "kq/index/KqDatabaseTransactionOld.h"
#include "kq/index/KqIndexKey.h"
#include "kq/index/KqCommitFailure.h"
#include "kq/index/KqRollbackFailure.h"
#include "kq/index/KqTransactionOld.h"

#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using indextest::Field;

namespace {

using indextest::Hex;

// Gives each test its own directory, a data file holding ann, bob and cy under the keys 1, 2 and
// 3, and that file opened for writing. The members are destroyed in reverse order, so file is
// closed before scratch goes.
class ActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string structure = indextest::Structure(fields);
        // The key line has to go in before the "Use CR" text. If the generated structure lacked
        // that text, find would return npos and insert would throw out_of_range, failing the test
        // in SetUp.
        structure.insert(structure.find("Use CR"), "PrimaryKeyFields=1\r\n");
        scratch.Write("data.kqs", structure);
        // Kept as the exact bytes on disk, because later tests compare the whole file with it and
        // write it back between cases.
        original = indextest::Line(fields, {"1", "ann", "x"}) +
                   indextest::Line(fields, {"2", "bob", "y"}) +
                   indextest::Line(fields, {"3", "cy", ""});
        path = scratch.Write("data.txd", original);
        file = indextest::OpenForWriting(path);
    }
    // The layout comes from whatever file is open at the moment of the call, so this cannot be
    // used between file.reset() and the next open. An omitted note is stored as empty text.
    std::unique_ptr<KqFileRecord> Record(int32_t id, const char *name, const char *note = "")
    {
        std::unique_ptr<KqFileRecord> record(file->GetNewRecord());
        record->PutLong(0, id);
        record->PutAlpha(1, name);
        record->PutAlpha(2, note);
        return record;
    }
    // Gives the printed form of a record, which lets tests compare two records as strings, for
    // example "( 5, "Bob" )".
    std::string Text(KqFileRecord &record)
    {
        KqString text;
        text << record;
        return text.GetCString();
    }

    // Declared ahead of file so that it outlives it.
    ScratchDir scratch;
    std::vector<Field> fields = {{"Id", 'I', 4}, {"Name", 'A', 6}, {"Note", 'A', 4, false}};
    std::string original;
    std::string path;
    std::unique_ptr<TXDFile> file;
};

TEST_F(ActionTest, SerialFormByteForByte)
{
    // The blank vector has one bit per field, counted from the low end, so field 2 gives 1 << 2 =
    // 04. A blank field adds no data bytes, which is why nothing follows the NUL of "abc".
    auto record = Record(5, "abc");
    record->PutBlank(2);
    MemoryStream stream;
    record->RawSerialWrite(stream);
    // Field 2 blank: the blank vector is 04; then the long 5 and "abc" NUL.
    EXPECT_EQ(Hex(stream.Bytes()), "04 05 00 00 00 61 62 63 00");
    // With no blank field the vector is 00, and -1 is four FF bytes. "abcdef" fills its six places
    // and goes without a NUL, while "zz" is shorter than its four and needs one so that a reader
    // can find its end.
    auto full = Record(-1, "abcdef", "zz");
    MemoryStream whole;
    full->RawSerialWrite(whole);
    // A text as long as its field has no NUL after it.
    EXPECT_EQ(Hex(whole.Bytes()), "00 FF FF FF FF 61 62 63 64 65 66 7A 7A 00");

    // One record takes both reads on purpose: the second must clear the blank mark that the first
    // left on field 2, or "zz" would not show.
    auto back = Record(0, "");
    stream.Rewind();
    back->RawSerialRead(stream);
    EXPECT_EQ(Text(*back), Text(*record));
    whole.Rewind();
    back->RawSerialRead(whole);
    EXPECT_EQ(Text(*back), "( -1, \"abcdef\", \"zz\" )");

    // Holds the vector and only two of the four bytes of the long. The explicit length is needed
    // because the literal contains NUL bytes. Calling rfind with position 0 tests for a prefix, so
    // the rest of the message is free to vary.
    MemoryStream shortStream(std::string("\x00\x05\x00", 3));
    EXPECT_EQ(MessageOf([&] { back->RawSerialRead(shortStream); }).rfind("Unable to perform", 0),
              0u);
}

// Texts longer than a fixed work buffer used to overrun it: the serial
// and text forms size their buffers from the field.
TEST_F(ActionTest, LongTextsTravelWhole)
{
    ScratchDir other;
    std::vector<Field> wide = {{"Long", 'A', 700, false}};
    // The text is 650 + 3 = 653 characters, inside the 700 of the field. The distinct ending makes
    // a cut-off tail visible, which a run of one letter would hide.
    std::string text(650, 'x');
    text += "end";
    std::string path700 = indextest::WriteTextFile(other, "wide", wide, {{text}});
    TXDFile file700(path700.c_str());
    file700.GotoRecord(1, nullptr);
    MemoryStream stream;
    file700.GetCurrentRecord()->RawSerialWrite(stream);
    // One byte of blank vector, the 653 characters and the closing NUL make 655.
    EXPECT_EQ(stream.Bytes().size(), 1u + text.size() + 1u);
    std::unique_ptr<KqFileRecord> back(file700.GetNewRecord());
    stream.Rewind();
    back->RawSerialRead(stream);
    EXPECT_EQ(Text(*back), "( \"" + text + "\" )");
}

TEST_F(ActionTest, SerialFormOfManyFieldsAndTheTextForm)
{
    // Nine fields are one more than a single vector byte can describe, so this is the smallest
    // record that needs a second byte.
    ScratchDir other;
    std::vector<Field> nine;
    const char *names[] = {"F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"};
    for (const char *name : names)
        nine.push_back({name, 'I', 3, false});
    std::string wide =
        indextest::WriteTextFile(other, "nine", nine, {{"1", "", "", "", "", "", "", "", ""}});
    TXDFile file9(wide.c_str());
    std::unique_ptr<KqFileRecord> record(file9.GetNewRecord());
    // Passing a record fills that record. With nullptr, as further down, the result is read from
    // the file's current record instead.
    file9.GotoRecord(1, record.get());
    MemoryStream stream;
    // Fields 1 to 7 set bits 1 to 7 of the first byte, which is FE, and field 8 moves on to bit 0
    // of the second, which is 01.
    record->RawSerialWrite(stream);
    // Fields 1 to 8 blank: FE, then 01 for field 8 alone.
    EXPECT_EQ(Hex(std::vector<unsigned char>(stream.Bytes().begin(), stream.Bytes().begin() + 2)),
              "FE 01");

    std::vector<Field> two = {{"Count", 'I', 3, false}, {"Name", 'A', 5, false}};
    std::string small = indextest::WriteTextFile(other, "two", two, {{"5", "Bob"}});
    TXDFile file2(small.c_str());
    file2.GotoRecord(1, nullptr);
    // Numbers print bare and texts print in quotes, separated by a comma and a space.
    EXPECT_EQ(Text(*file2.GetCurrentRecord()), "( 5, \"Bob\" )");
}

TEST_F(ActionTest, ActionsStreamAsTheirLetterAndData)
{
    // The record passed in is a temporary that dies at the end of this statement, so the action
    // has to hold its own copy for the clone and the write that follow.
    KqInsertAction insert(5, *Record(9, "ivy"));
    std::unique_ptr<KqRecordAction> copy(insert.Clone());
    MemoryStream stream;
    copy->Write(stream);
    MemoryStream serial;
    Record(9, "ivy")->RawSerialWrite(serial);
    // The order on the stream is letter, serial record, then the position as four bytes with the
    // lowest first, so 5 is 05 00 00 00. The length 4 keeps the NUL bytes in the literal.
    EXPECT_EQ(stream.Text(), "I" + serial.Text() + std::string("\x05\0\0\0", 4));
    stream.Rewind();
    // Read takes the letter to choose the class and leaves the rest of the data to that class. It
    // needs the file to know the layout of the record.
    std::unique_ptr<KqRecordAction> back(KqRecordAction::Read(*file, stream));
    EXPECT_EQ(back->GetType(), 'I');
    KqString description;
    back->AppendDescription(description);
    EXPECT_STREQ(description.GetCString(), "insert the record ( 9, \"ivy\", \"\" ) at 5");

    MemoryStream unknown(std::string("X"));
    EXPECT_KQ_MESSAGE(KqRecordAction::Read(*file, unknown),
                      "Cannot use file action of type 'X' (88)");
    // Letters are unique in the registry: a second registration is refused instead of replacing
    // the reader already there.
    EXPECT_KQ_MESSAGE(KqRecordAction::RegisterAction('A', KqAddAction::ReadData),
                      "File action for type 'A' (65) already exists");
    // A letter that does not print is shown by its code.
    MemoryStream control(std::string("\x01"));
    EXPECT_KQ_MESSAGE(KqRecordAction::Read(*file, control),
                      "Cannot use file action of type '\\x01' (1)");
    // The null action is a single zero byte with no data. The 7F behind it is a sentinel: a
    // position of 1 shows that the reader stopped after the letter.
    MemoryStream null(std::string("\0\x7F", 2));
    std::unique_ptr<KqRecordAction> nothing(KqRecordAction::Read(*file, null));
    EXPECT_EQ(null.Position(), 1u);

    KqString modify;
    KqModifyAction(7, *Record(1, "a")).AppendDescription(modify);
    EXPECT_STREQ(modify.GetCString(), "modify the record at 7to be ( 1, \"a\", \"\" )");
    // The action knows only the position and the new record, so an inverse cannot be worked out
    // ahead of time. Commit can return one, as the next test shows, because the old record is at
    // hand while the change is made.
    EXPECT_KQ_MESSAGE(
        KqModifyAction(7, *Record(1, "a")).GenerateInverse(*file),
        "Cannot perform delayed rollbacks on modifications; do not know the original value");
}

// The records of every key of an index, to compare with a fresh build.
std::vector<std::pair<std::string, std::vector<int32_t>>> Contents(KqIndex &index)
{
    // Keys are collected in the order the index numbers them, so comparing two results checks the
    // order of the keys as well as which records each one holds.
    std::vector<std::pair<std::string, std::vector<int32_t>>> contents;
    for (int32_t k = 0; k < index.GetNumKeys(); ++k) {
        // One byte longer than the value and zeroed, so that bytes GetKeyByNumber leaves untouched
        // compare equal between two indexes.
        std::vector<unsigned char> value(index.GetValueLength() + 1u, 0);
        index.GetKeyByNumber(k, value.data());
        KqSet records(index.GetNumRecords(), false);
        index.GetKeyAt(k).GetSet(records);
        std::vector<int32_t> members;
        // Record numbers start at 1, which frees 0 to mean both "start from the beginning" and "no
        // more members".
        for (int32_t r = records.GetNextInSet(0); r != 0; r = records.GetNextInSet(r))
            members.push_back(r);
        contents.emplace_back(Hex(value), members);
    }
    return contents;
}

TEST_F(ActionTest, EveryActionIsUndoneByItsInverse)
{
    // The table holds factories and not finished actions, because the file is closed and reopened
    // for each case and Record() should work from the one then open.
    struct Case
    {
        const char *what;
        int32_t current; // the current record before the commit
        std::function<KqRecordAction *()> make;
    } cases[] = {
        {"null", 1, [] { return new KqNullAction(); }},
        {"add", 1, [&] { return new KqAddAction(*Record(4, "dan", "n")); }},
        {"append", 3, [&] { return new KqAppendAction(*Record(5, "eve")); }},
        {"delete the current record", 2, [] { return new KqDeleteAction(2); }},
        {"insert", 1, [&] { return new KqInsertAction(2, *Record(6, "fay")); }},
        {"modify", 3, [&] { return new KqModifyAction(3, *Record(3, "CY", "w")); }},
        {"remove", 3, [&] { return new KqRemoveAction(*Record(3, "")); }},
        {"update", 2, [&] { return new KqUpdateAction(*Record(2, "BOB", "q")); }},
        {"replace", 1, [&] { return new KqReplaceAction(*Record(3, ""), *Record(7, "gus")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The file must be closed before its bytes are rewritten underneath it. The indexes are
        // deleted as well, since those left by the previous case would describe other data.
        file.reset();
        WriteWholeFile(path, original);
        KqFile::DeleteIndexesFor(path.c_str(), 3);
        file = indextest::OpenForWriting(path);
        std::unique_ptr<KqRecordAction> action(c.make());
        KqTransactionOld *transaction = file->BeginTransaction(false);
        // The current record is set differently per case so that the actions are tried with it
        // before, on and after the record they touch.
        file->GotoRecord(c.current, nullptr);
        // The action is committed straight to the file, inside a running transaction, and the
        // caller owns the inverse it returns.
        std::unique_ptr<KqRecordAction> inverse(action->Commit(*file));
        // The comparison reads the file from disk, so pending writes have to be flushed first.
        file->Flush();
        // This guards the test itself: if an action other than the null one changed nothing, its
        // undo would seem to work without having done anything.
        EXPECT_EQ(ReadWholeFile(path) != original, std::string(c.what) != "null");
        // The byte comparison also fixes the position. After record 2 is deleted, cy moves up to
        // 2, and the inverse must put bob back between ann and cy, not at the end. Committing an
        // inverse yields another inverse, held here only so that it is freed.
        std::unique_ptr<KqRecordAction> again(inverse->Commit(*file));
        file->Flush();
        EXPECT_EQ(ReadWholeFile(path), original);
        file->EndTransaction(transaction);
        // The maintained indexes hold what a fresh build finds.
        for (uint16_t field : {0, 1}) {
            // Built from the records as they now stand, this is the reference for the index that
            // was updated step by step through both commits.
            KqIndex fresh(*file, field, KqGlobalNullProgress);
            EXPECT_EQ(Contents(*file->GetIndex(field, false)), Contents(fresh)) << field;
        }
        EXPECT_EQ(file->GetSystemSet().GetNumRecords(), 3);
    }
}

TEST_F(ActionTest, KeyActionsNeedAPrimaryKey)
{
    ScratchDir other;
    // Unlike the fixture's file, this one has no primary key line added to its structure.
    std::string plain = indextest::WriteTextFile(other, "plain", fields, {{"1", "a", ""}});
    TXDFile keyless(plain.c_str());
    auto record = Record(1, "a");
    KqAddAction add(*record);
    KqRemoveAction remove(*record);
    KqUpdateAction update(*record);
    KqReplaceAction replace(*record, *record);
    KqAppendAction append(*record);
    KqDeleteAction erase(1);
    // These four find or check their record by primary key, so they cannot apply to a file without
    // one. Append goes to the end and delete names a position, so neither depends on a key.
    for (KqRecordAction *action :
         std::initializer_list<KqRecordAction *>{&add, &remove, &update, &replace})
        EXPECT_FALSE(action->GetIsApplicable(keyless)) << action->GetType();
    EXPECT_TRUE(append.GetIsApplicable(keyless));
    EXPECT_TRUE(erase.GetIsApplicable(keyless));
    EXPECT_TRUE(add.GetIsApplicable(*file));
}

TEST_F(ActionTest, AddingADuplicateKeyFailsBeforeAnythingChanges)
{
    KqTransactionOld *transaction = file->BeginTransaction(true);
    // Key 2 already belongs to bob. The check comes ahead of the write, so the count stays at 3
    // and the transaction can still take the append below.
    KqAddAction add(*Record(2, "dup"));
    std::string message = MessageOf([&] { transaction->AddAction(*file, add); });
    EXPECT_EQ(message,
              "The addition of a record failed with message \"Attempting to add new record, "
              "but the primary keys match those of record 2\"");
    EXPECT_EQ(file->GetNumRecords(), 3);
    KqAppendAction append(*Record(8, "hal"));
    transaction->AddAction(*file, append);
    EXPECT_EQ(file->GetNumRecords(), 4);
    EXPECT_KQ_MESSAGE(file->BeginTransaction(false),
                      "Transaction already in process.  Only one transaction allowed at a time.");
    // A transaction that this file did not begin is refused, and the running one is unaffected,
    // since the next call can still end it.
    KqDatabaseTransactionOld notRunning;
    EXPECT_KQ_MESSAGE(file->EndTransaction(&notRunning), "No transaction in process.");
    file->EndTransaction(transaction);
    int32_t eight = 8;
    // The set is sized for the four records now in the file, and the appended one must be the
    // first member found.
    KqSet found(4, false);
    file->Search(0, &eight, nullptr, found, 0, false);
    EXPECT_EQ(found.GetNextInSet(0), 4);

    // A second object on the same path. Both carry the name "data" in the message, which shows
    // that a transaction is tied to the file object and not to the path.
    TXDFile other(path.c_str());
    KqTransactionOld *mine = file->BeginTransaction(false);
    KqDeleteAction erase(1);
    EXPECT_KQ_MESSAGE(mine->AddAction(other, erase),
                      "This transaction was created for \"data\", but was used on \"data\"");
    // Actions of an old-style transaction are applied as they are added, so there is nothing held
    // back to discard. The transaction still has to be ended afterwards.
    EXPECT_KQ_MESSAGE(mine->Rollback(), "Old-style transactions cannot be rolled back");
    file->EndTransaction(mine);
}

// A file destroyed while its transaction runs ends the transaction: its
// records are kept and its lock is given up.
TEST_F(ActionTest, DestroyingAFileEndsItsTransaction)
{
    KqTransactionOld *transaction = file->BeginTransaction(true);
    KqAppendAction append(*Record(8, "hal"));
    transaction->AddAction(*file, append);
    // The transaction pointer must not be used after this point.
    file.reset();
    file = indextest::OpenForWriting(path);
    EXPECT_EQ(file->GetNumRecords(), 4);
    // Beginning another transaction through the new object would raise if the destroyed file had
    // kept its lock.
    EXPECT_KQ_MESSAGE(file->EndTransaction(file->BeginTransaction(true)), "(nothing raised)");
}

// A file whose data operations and bookkeeping fail on demand: from the
// k-th call on, an operation named in failAt raises "<name> refused", or a
// failure that is not the library's when it is named in strange. A modification
// named in move takes the record out and appends it, as formats that keep
// their records in order do.
class FaultyFile : public TXDFile
{
public:
    using TXDFile::TXDFile;
    // The number is a countdown per operation: 1 refuses the first call, 2 lets one through and
    // refuses the second. Once it runs out it keeps refusing until the entry is removed, so a
    // rollback that uses the same operation is refused too.
    std::map<std::string, int> failAt;
    // Only changes the kind of failure. A name listed here but missing from failAt raises nothing.
    std::set<std::string> strange;
    bool move = false;

    // Like the other overrides, this calls Step before the base class, so a refused operation has
    // not touched the data.
    int32_t DataAdd(KqFileRecord &record) override
    {
        Step("DataAdd");
        return TXDFile::DataAdd(record);
    }
    int32_t DataAppend(KqFileRecord &record) override
    {
        Step("DataAppend");
        return TXDFile::DataAppend(record);
    }
    void DataDelete(int32_t position, KqFileRecord *oldImage) override
    {
        Step("DataDelete");
        TXDFile::DataDelete(position, oldImage);
    }
    int32_t DataInsert(int32_t position, KqFileRecord &record) override
    {
        Step("DataInsert");
        return TXDFile::DataInsert(position, record);
    }
    int32_t DataModify(int32_t position, KqFileRecord &record, KqFileRecord *oldImage) override
    {
        Step("DataModify");
        if (!move)
            return TXDFile::DataModify(position, record, oldImage);
        // Cleared before the work, so only one modification moves its record and a later one, such
        // as a rollback, stays in place.
        move = false;
        // The base class is named explicitly, so these two steps bypass Step and do not use up the
        // countdowns of DataDelete and DataAppend. The returned position is the new one: moving
        // record 1 of 3 gives 3.
        TXDFile::DataDelete(position, oldImage);
        return TXDFile::DataAppend(record);
    }
    int32_t DataRemove(KqFileRecord &key, KqFileRecord *oldImage) override
    {
        Step("DataRemove");
        return TXDFile::DataRemove(key, oldImage);
    }
    void DataReplace(KqFileRecord &key, KqFileRecord &record, KqFileRecord *oldImage,
                     int32_t &oldNumber, int32_t &newNumber) override
    {
        Step("DataReplace");
        TXDFile::DataReplace(key, record, oldImage, oldNumber, newNumber);
    }
    int32_t DataUpdate(KqFileRecord &record, KqFileRecord *oldImage) override
    {
        Step("DataUpdate");
        return TXDFile::DataUpdate(record, oldImage);
    }
    void FileMaintenanceAdd(int32_t position, KqFileRecord &record) override
    {
        Step("FileMaintenanceAdd");
        TXDFile::FileMaintenanceAdd(position, record);
    }
    void FileMaintenanceDelete(int32_t position) override
    {
        Step("FileMaintenanceDelete");
        TXDFile::FileMaintenanceDelete(position);
    }
    void FileMaintenanceModify(int32_t position, KqFileRecord &oldRecord,
                               KqFileRecord &newRecord) override
    {
        Step("FileMaintenanceModify");
        TXDFile::FileMaintenanceModify(position, oldRecord, newRecord);
    }
    void FileMaintenanceReplace(int32_t oldPosition, int32_t newPosition, KqFileRecord &oldRecord,
                                KqFileRecord &record) override
    {
        Step("FileMaintenanceReplace");
        TXDFile::FileMaintenanceReplace(oldPosition, newPosition, oldRecord, record);
    }

private:
    // With a count of 2, the first call lowers it to 1 and returns, and the second lowers it to 0
    // and raises. Operations not in the map pass straight through.
    void Step(const std::string &name)
    {
        auto it = failAt.find(name);
        if (it == failAt.end() || --it->second > 0)
            return;
        // An exception from outside the library carries no library message, which drives the
        // "unknown reason" and "unknown original exception" wordings.
        if (strange.count(name) != 0)
            throw std::runtime_error(name);
        KqThrowException("%s refused", "FaultyFile", name.c_str());
    }
};

// The kind and message of what an expression raised.
template <class Body> std::string OutcomeOf(Body &&body)
{
    // Handlers are tried in order, so the general KqException stands last to keep it from
    // swallowing a more specific failure. An exception of another type passes through and fails
    // the test.
    try {
        body();
    } catch (const KqRollbackFailure &failure) {
        return std::string("rollback failure: ") + failure.GetMessage();
    } catch (const KqCommitFailure &failure) {
        return std::string("commit failure: ") + failure.GetMessage();
    } catch (const KqException &failure) {
        return std::string("failure: ") + failure.GetMessage();
    }
    return "(nothing raised)";
}

// Each two-stage change with its data step or its bookkeeping failing, and
// its rollback failing too: the caller hears which, and a change whose
// rollback succeeded leaves the data as it was.
TEST_F(ActionTest, TwoStageChangesTakeBackTheirDataOrSaySo)
{
    // The loop rewrites the data file, so the fixture's own handle is given up first.
    file.reset();
    struct Case
    {
        const char *what;
        std::map<std::string, int> failAt;
        std::set<std::string> strange;
        std::function<void(FaultyFile &)> change;
        const char *outcome;
        // False only skips the comparison. It does not require the data to differ.
        bool unchanged; // the data file reads as before
    } cases[] = {
        {"add, data step not the library's",
         {{"DataAdd", 1}},
         {"DataAdd"},
         [&](FaultyFile &f) { KqRecordAction::AtomicAdd(f, *Record(4, "dan")); },
         "commit failure: The addition of a record failed for an unknown reason",
         true},
        {"add, bookkeeping",
         {{"FileMaintenanceAdd", 1}},
         {},
         [&](FaultyFile &f) { KqRecordAction::AtomicAdd(f, *Record(4, "dan")); },
         "commit failure: The addition of a record failed with message \"FileMaintenanceAdd "
         "refused\"",
         true},
        {"append, bookkeeping and rollback",
         {{"FileMaintenanceAdd", 1}, {"DataDelete", 1}},
         {},
         [&](FaultyFile &f) { KqRecordAction::AtomicAppend(f, *Record(4, "dan")); },
         "rollback failure: AtomicAppend() rollback failed with message \"DataDelete refused\" "
         "for an original exception of \"FileMaintenanceAdd refused\"",
         false},
        {"delete, bookkeeping",
         {{"FileMaintenanceDelete", 1}},
         {},
         [&](FaultyFile &f) { KqRecordAction::AtomicDelete(f, 2, nullptr); },
         "commit failure: The deletion of a record failed with message \"FileMaintenanceDelete "
         "refused\"",
         true},
        {"insert, bookkeeping not the library's and rollback",
         {{"FileMaintenanceAdd", 1}, {"DataDelete", 1}},
         {"FileMaintenanceAdd"},
         [&](FaultyFile &f) { KqRecordAction::AtomicInsert(f, 2, *Record(4, "dan")); },
         "rollback failure: AtomicInsert() rollback failed with message \"DataDelete refused\" "
         "for an unknown original exception",
         false},
        {"modify in place, bookkeeping",
         {{"FileMaintenanceModify", 1}},
         {},
         [&](FaultyFile &f) { KqRecordAction::AtomicModify(f, 2, *Record(2, "BOB"), nullptr); },
         "commit failure: The modification of a record failed with message "
         "\"FileMaintenanceModify refused\"",
         true},
        {"modify out of place, bookkeeping and its own rollback",
         {{"FileMaintenanceAdd", 1}},
         {},
         [&](FaultyFile &f) {
             // The moved record gets a new position, so its bookkeeping is a delete and an add
             // instead of a modify. FileMaintenanceAdd refuses from the first call on, so the
             // attempt to take that bookkeeping back is refused as well, and its note is appended
             // in parentheses to the original message.
             f.move = true;
             KqRecordAction::AtomicModify(f, 1, *Record(1, "ANN"), nullptr);
         },
         "commit failure: The modification of a record failed with message "
         "\"FileMaintenanceAdd refused(OutOfPlaceModify() rollback failed with message "
         "\"FileMaintenanceAdd refused\")\"",
         false},
        {"remove, bookkeeping",
         {{"FileMaintenanceDelete", 1}},
         {},
         [&](FaultyFile &f) { KqRecordAction::AtomicRemove(f, *Record(2, ""), nullptr); },
         "commit failure: The removal of a record failed with message \"FileMaintenanceDelete "
         "refused\"",
         true},
        {"replace, bookkeeping",
         {{"FileMaintenanceReplace", 1}},
         {},
         [&](FaultyFile &f) {
             // Only the bookkeeping refuses here, so the data steps of the rollback go through and
             // the caller gets a plain commit failure.
             KqRecordAction::AtomicReplace(f, *Record(2, ""), *Record(7, "gus"));
         },
         "commit failure: The replacement of a record failed with message "
         "\"FileMaintenanceReplace refused\"",
         true},
        {"replace, bookkeeping and rollback",
         {{"FileMaintenanceReplace", 1}, {"DataInsert", 1}},
         {},
         [&](FaultyFile &f) {
             // The rollback puts the removed record back through DataInsert. Refusing that too
             // turns the outcome into a rollback failure that quotes both messages.
             KqRecordAction::AtomicReplace(f, *Record(3, ""), *Record(7, "gus"));
         },
         "rollback failure: AtomicReplace() rollback failed with message \"DataInsert "
         "refused\" for an original exception of \"FileMaintenanceReplace refused\"",
         false},
        {"update, bookkeeping",
         {{"FileMaintenanceModify", 1}},
         {},
         [&](FaultyFile &f) { KqRecordAction::AtomicUpdate(f, *Record(2, "BOB", "q"), nullptr); },
         "commit failure: The updating of a record failed with message \"FileMaintenanceModify "
         "refused\"",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(path, original);
        KqFile::DeleteIndexesFor(path.c_str(), 3);
        {
            // The inner scope closes this file before the bytes are compared.
            FaultyFile faulty(path.c_str(), KQIO_READ | KQIO_WRITE);
            // The indexes are loaded while no failure is armed, so there is bookkeeping to
            // maintain and none of the countdowns are spent on setup.
            faulty.LoadIndexes();
            // The records are made by a reader of the same file.
            file = std::make_unique<TXDFile>(path.c_str());
            // Armed only now, just ahead of the change under test.
            faulty.failAt = c.failAt;
            faulty.strange = c.strange;
            EXPECT_EQ(OutcomeOf([&] { c.change(faulty); }), c.outcome);
            // Without this, a countdown already run out could also refuse calls made while the
            // file is flushed and closed.
            faulty.failAt.clear();
            faulty.Flush();
            file.reset();
        }
        if (c.unchanged) {
            EXPECT_EQ(ReadWholeFile(path), original);
        }
    }
    file = indextest::OpenForWriting(path);
}

// A modification that moves its record keeps the indexes and the record
// set in step.
TEST_F(ActionTest, AMovedModificationKeepsItsBookkeeping)
{
    file.reset();
    KqFile::DeleteIndexesFor(path.c_str(), 3);
    FaultyFile faulty(path.c_str(), KQIO_READ | KQIO_WRITE);
    faulty.LoadIndexes();
    file = std::make_unique<TXDFile>(path.c_str());
    faulty.move = true;
    // Deleting ann moves bob to 1 and cy to 2, so the appended ANN lands at 3, the position
    // returned.
    EXPECT_EQ(KqRecordAction::AtomicModify(faulty, 1, *Record(1, "ANN"), nullptr), 3);
    for (uint16_t field : {0, 1}) {
        // If the indexes still used the old numbering, they would differ from this one, because
        // the move renumbers all three records.
        KqIndex fresh(faulty, field, KqGlobalNullProgress);
        EXPECT_EQ(Contents(*faulty.GetIndex(field, false)), Contents(fresh)) << field;
    }
    // The delete and the add each alter the set of records, and the two must cancel out.
    EXPECT_EQ(faulty.GetSystemSet().GetNumRecords(), 3);
    EXPECT_EQ(faulty.GetSystemSet().GetCount(), 3);
}

// The undo of an applied change never raises: each stage that fails leaves
// a note on the message it was given, the record's first.
TEST_F(ActionTest, UndoNotesNameTheStagesThatFailed)
{
    file.reset();
    struct Case
    {
        const char *what;
        std::map<std::string, int> failAt;
        std::set<std::string> strange;
        // The exception is passed by reference because the undo reports through it: notes are
        // added to its message and nothing is thrown.
        std::function<void(FaultyFile &, KqException &)> undo;
        const char *notes;
    } cases[] = {
        {"append",
         {{"DataDelete", 1}, {"FileMaintenanceDelete", 1}},
         {},
         [](FaultyFile &f, KqException &e) { KqRecordAction::UndoAppend(f, e, 3); },
         "(Could not UndoAppend() of record : \"DataDelete refused\")(Could not UndoAppend() of "
         "indexes : \"FileMaintenanceDelete refused\")"},
        {"add",
         {{"DataRemove", 1}, {"FileMaintenanceDelete", 1}},
         {"DataRemove"},
         [&](FaultyFile &f, KqException &e) { KqRecordAction::UndoAdd(f, e, *Record(3, "")); },
         "(Could not UndoAdd() of record : \"unknown error\")(Could not UndoAdd() of indexes : "
         "\"FileMaintenanceDelete refused\")"},
        {"modify",
         {{"FileMaintenanceModify", 1}},
         {},
         [&](FaultyFile &f, KqException &e) {
             // The arguments are the old image, the position and the new record. The modification
             // is never applied here, since only the notes left by the undo are of interest.
             KqRecordAction::UndoModify(f, e, *Record(2, "bob", "y"), 2, *Record(2, "BOB"));
         },
         "(Could not UndoModify() of indexes : \"FileMaintenanceModify refused\")"},
        {"delete, nothing fails",
         {},
         {},
         [&](FaultyFile &f, KqException &e) {
             // Record 2 is taken out first so that the undo has a real gap to fill with the old
             // image.
             f.DataDelete(2, nullptr);
             KqRecordAction::UndoDelete(f, e, 2, *Record(2, "bob", "y"));
         },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(path, original);
        KqFile::DeleteIndexesFor(path.c_str(), 3);
        FaultyFile faulty(path.c_str(), KQIO_READ | KQIO_WRITE);
        faulty.LoadIndexes();
        file = std::make_unique<TXDFile>(path.c_str());
        faulty.failAt = c.failAt;
        faulty.strange = c.strange;
        // A known message makes the notes exactly the part that follows it.
        KqException error("the change failed", "Test", 0);
        // This also covers the "add" case, where DataRemove raises an exception from outside the
        // library and the undo notes it as "unknown error".
        EXPECT_NO_THROW(c.undo(faulty, error));
        EXPECT_EQ(std::string(error.GetMessage()), std::string("the change failed") + c.notes);
        file.reset();
    }
    file = indextest::OpenForWriting(path);
}

// An old-style commit has nothing left to apply: its progress shows the
// whole of one step, the sub-range enabled.
TEST_F(ActionTest, AnOldStyleCommitShowsOneStep)
{
    // Writes the ranges to the log only when a position is set, so a range that arrives after the
    // position it belongs to would show up as a wrong entry.
    struct Calls : KqNullProgress
    {
        std::string log;
        int32_t minimum = 0, maximum = 0, subMinimum = 0, subMaximum = 0;
        int32_t GetMaximum() override { return maximum; }
        int32_t GetMinimum() override { return minimum; }
        int32_t GetSubMaximum() override { return subMaximum; }
        int32_t GetSubMinimum() override { return subMinimum; }
        void SetMaximum(int32_t v) override { maximum = v; }
        void SetMinimum(int32_t v) override { minimum = v; }
        void SetSubMaximum(int32_t v) override { subMaximum = v; }
        void SetSubMinimum(int32_t v) override { subMinimum = v; }
        void SetSubEnabled(bool on) override { log += on ? " sub on" : " sub off"; }
        void SetPosition(int32_t p) override
        {
            log += " range " + std::to_string(minimum) + ".." + std::to_string(maximum) + " sub " +
                   std::to_string(subMinimum) + ".." + std::to_string(subMaximum) + " at " +
                   std::to_string(p) + ";";
        }
    } progress;
    KqTransactionOld *transaction = file->BeginTransaction(false);
    transaction->Commit(progress);
    file->EndTransaction(transaction);
    // Both ranges are 0..1 before the first position, and the position then goes from 0 to 1.
    EXPECT_EQ(progress.log, " sub on range 0..1 sub 0..1 at 0; range 0..1 sub 0..1 at 1;");
    EXPECT_EQ(ReadWholeFile(path), original);
}

// After the commit of an update, the file's current record holds the
// record as it was, the image its inverse restores.
TEST_F(ActionTest, AnUpdateLeavesTheOldImageInTheCurrentRecord)
{
    KqUpdateAction update(*Record(2, "BOB", "q"));
    // The inverse of an update is again an update: the key is the same, so the old image is enough
    // to find the record and restore it.
    std::unique_ptr<KqRecordAction> inverse(update.Commit(*file));
    EXPECT_EQ(Text(*file->GetCurrentRecord()), "( 2, \"bob\", \"y\" )");
    KqString description;
    inverse->AppendDescription(description);
    EXPECT_STREQ(description.GetCString(), "update the record ( 2, \"bob\", \"y\" )");
}

// An action read from a stream that ends inside its data names the stream
// constructor of its class in the trail, before the reader.
TEST_F(ActionTest, AShortStreamNamesTheActionsConstructor)
{
    struct Case
    {
        char letter;
        std::string className;
    } cases[] = {{'A', "KqAddAction"},    {'P', "KqAppendAction"}, {'D', "KqDeleteAction"},
                 {'I', "KqInsertAction"}, {'M', "KqModifyAction"}, {'R', "KqRemoveAction"},
                 {'U', "KqUpdateAction"}, {'C', "KqReplaceAction"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.className);
        // Two bytes after the letter are too few for the data of the eight actions. A serial
        // record, for one, needs the vector and then four bytes for Id, and here only one of those
        // four is present.
        MemoryStream stream(std::string(1, c.letter) + std::string("\x00\x05", 2));
        // If nothing were raised, neither name would be found in this text, and the checks below
        // would fail and print it.
        std::string trail = "(nothing raised)";
        try {
            std::unique_ptr<KqRecordAction> action(KqRecordAction::Read(*file, stream));
        } catch (const KqException &error) {
            trail = error.GetCallpath();
        }
        // The trail lists the innermost routine first, so the constructor, which ReadData calls,
        // must appear ahead of it.
        size_t constructor = trail.find(c.className + "() of " + c.className);
        size_t reader = trail.find("ReadData() of " + c.className);
        EXPECT_NE(constructor, std::string::npos) << trail;
        EXPECT_NE(reader, std::string::npos) << trail;
        EXPECT_LT(constructor, reader) << trail;
    }
}

// A file whose adds all fail, so that a replacement cannot put back the
// record it removed.
class NoAdds : public TXDFile
{
public:
    using TXDFile::TXDFile;
    // Refuses each add, including the one that a failed replacement makes to restore its old
    // record.
    int32_t DataAdd(KqFileRecord &) override
    {
        KqThrowException("No room for the record", "NoAdds");
    }
};

// A replacement whose add failed and whose restore failed too used to
// reach the caller as a clean commit failure, though the record was gone.
TEST_F(ActionTest, AReplacementThatCannotRestoreReportsARollbackFailure)
{
    // The fixture's writer is closed before another file object opens the same data for writing.
    file.reset();
    NoAdds broken(path.c_str(), KQIO_READ | KQIO_WRITE);
    KqTransactionOld *transaction = broken.BeginTransaction(false);
    std::unique_ptr<KqFileRecord> key(broken.GetNewRecord());
    // Only the key field is filled in, which is enough to find the record to be replaced.
    key->PutLong(0, 2);
    std::unique_ptr<KqFileRecord> added(broken.GetNewRecord());
    added->PutLong(0, 9);
    KqReplaceAction replace(*key, *added);
    bool rollbackFailure = false;
    try {
        // Record 2 is removed, the add of key 9 is refused, and the add that should bring bob back
        // is refused too. The message gives the restore's failure in parentheses and the original
        // one after it, with the same text because both come from DataAdd.
        transaction->AddAction(broken, replace);
    } catch (const KqRollbackFailure &failure) {
        rollbackFailure = true;
        EXPECT_STREQ(failure.GetMessage(), "The replaced record could not be restored (\"No room "
                                           "for the record\") after \"No room for the record\"");
    }
    // Without the flag the test would pass if nothing were raised at all.
    EXPECT_TRUE(rollbackFailure);
    // The failed action does not end the transaction, so it is ended here while its file still
    // exists.
    broken.EndTransaction(transaction);
}

} // namespace
