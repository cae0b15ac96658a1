/*
 * Changes a file's records and indexes together, and takes such changes back. Each Atomic method
 * goes through TwoStages(): the data call yields a position, which the index upkeep then uses. If
 * the upkeep fails, the data change is reversed and a commit failure raised, or a rollback failure
 * if the reversal fails too. The Undo methods make the opposite calls, data first and indexes
 * second, and add failures as notes to the error they are given. A registry of readers by type
 * letter lets Read() rebuild what Write() put on a stream.
 */
#include "kq/file/KqRecordAction.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqRecordActionAgain.h"

#include <cstdio>
#include "kq/file/KqRecordActionUnknown.h"
#include "kq/index/KqCommitFailure.h"
#include "kq/index/KqRollbackFailure.h"

#include <map>

namespace {
constexpr const char *kClassName = "KqRecordAction";

std::map<char, KqRecordAction::Reader> &Registry()
{
    // Being local to the function, the map is built on the first call, so an action registered
    // during static initialization finds it ready whatever the order of the source files.
    static std::map<char, KqRecordAction::Reader> readers;
    return readers;
}

// The letter as the message shows it: a letter that prints as itself, any
// other byte as \xNN, so that a NUL (the null action's letter) does not end
// the message where it stands.
template <class Exception> [[noreturn]] void Raise(const char *format, char letter)
{
    // Plain char may be signed, and a byte above 127 would then be negative in the range test and
    // widen wrongly for %02X.
    const unsigned char byte = static_cast<unsigned char>(letter);
    char shown[8];
    // These are the printable ASCII characters, from the space to the tilde.
    if (byte >= 32 && byte < 127)
        std::snprintf(shown, sizeof shown, "%c", letter);
    else
        std::snprintf(shown, sizeof shown, "\\x%02X", byte);
    Exception error;
    // The number is the letter as a char: where char is signed, byte 0xE9 is shown as \xE9 with
    // the number -23.
    error.SetMessage(format, shown, static_cast<int>(letter));
    error.SetClassName(kClassName);
    throw error;
}

// The texts of one two-stage change.
struct Change
{
    // Goes into the rollback messages, which add the parentheses themselves.
    const char *name; // e.g. "AtomicAdd"
    const char *noun; // e.g. "addition"
};

[[noreturn]] void CommitFailed(const Change &change, const KqException *error)
{
    // The error is null when something other than a KqException was caught, and then there is no
    // message or callpath to pass on.
    if (error != nullptr)
        ThrowKqCommitFailure("The %s of a record failed with message \"%s\"", kClassName,
                             error->GetCallpath(), change.noun, error->GetMessage());
    ThrowKqCommitFailure("The %s of a record failed for an unknown reason", kClassName, nullptr,
                         change.noun);
}

// Stage 1 changes the data, stage 2 does the bookkeeping; when stage 2
// fails the data change is taken back. A rollback failure raised by stage 1
// itself (the data file could not restore its own half-done change) passes
// unchanged: the data is suspect, and a caller must not hear otherwise.
// The data stage's raw writes leave the indexes to the bookkeeping; the
// rollback's do not, since a bookkeeping that failed may have changed some
// indexes and not others.
template <class Data, class Books, class Back>
int32_t TwoStages(KqFile &file, const Change &change, Data &&data, Books &&books, Back &&back)
{
    int32_t n = 0;
    try {
        // The guard is confined to this block, so it is gone, after a failure too, before the
        // bookkeeping starts.
        KqFile::MaintainedChange maintained(file);
        n = data();
    } catch (KqRollbackFailure &) {
        // This handler has to stand first. Handlers are tried in order, and a later one would turn
        // the rollback failure into a commit failure.
        throw;
    } catch (KqException &error) {
        // The data stage did not complete, so there is no change for back to reverse.
        CommitFailed(change, &error);
    } catch (...) {
        CommitFailed(change, nullptr);
    }
    try {
        // Suppose AtomicAdd() put the record at position 7. If the indexes refuse it here, back
        // deletes position 7 and the caller gets a commit failure for the addition; if that delete
        // fails as well, the caller gets a rollback failure naming both messages.
        books(n);
    } catch (KqException &error) {
        try {
            back(n);
        } catch (KqException &rollback) {
            ThrowKqRollbackFailure(
                "%s() rollback failed with message \"%s\" for an original exception of \"%s\"",
                kClassName, error.GetCallpath(), change.name, rollback.GetMessage(),
                error.GetMessage());
        }
        // Reached only when the rollback went through, so a commit failure tells the caller that
        // the data change was reversed.
        CommitFailed(change, &error);
    } catch (...) {
        try {
            back(n);
        } catch (KqException &rollback) {
            ThrowKqRollbackFailure(
                "%s() rollback failed with message \"%s\" for an unknown original exception",
                kClassName, nullptr, change.name, rollback.GetMessage());
        }
        CommitFailed(change, nullptr);
    }
    return n;
}

// Runs one stage of an undo; a failure becomes a note on the error.
template <class Stage>
void UndoStage(KqException &error, const char *name, const char *what, Stage &&stage)
{
    KqString note;
    try {
        stage();
        // Success leaves the error's message as it was.
        return;
    } catch (KqException &failure) {
        note << "(Could not " << name << "() of " << what << " : \"" << failure.GetMessage()
             << "\")";
    } catch (...) {
        note << "(Could not " << name << "() of " << what << " : \"unknown error\")";
    }
    // The failure stops here and is not thrown again, so the caller goes on to its next stage and
    // the original error remains the one reported.
    error.AddToMessage(note, false);
}

// An undo's stage of the records, whose stage of the indexes follows.
template <class Stage>
void UndoRecords(KqFile &file, KqException &error, const char *name, Stage &&stage)
{
    UndoStage(error, name, "record", [&] {
        // Made inside the stage, the guard ends with it and does not cover the index stage that
        // follows.
        KqFile::MaintainedChange maintained(file);
        stage();
    });
}

KqFileRecord &OldImage(KqFile &file, KqFileRecord *oldImage)
{
    // An image is needed for the rollback even if the caller wants none. The scratch record
    // belongs to the file and is shared, so an image in it lasts only until the next change that
    // uses it.
    return oldImage != nullptr ? *oldImage : *file.GetScratchRecord();
}
} // namespace

KqRecordAction::~KqRecordAction() = default;

void KqRecordAction::RegisterAction(char type, Reader reader)
{
    KqWithCallpath("RegisterAction()", kClassName, [&] {
        // Tested beforehand because the assignment below would silently replace the earlier
        // reader. A second registration of a letter raises and keeps the first.
        if (Registry().count(type) != 0)
            Raise<KqRecordActionAgain>("File action for type '%s' (%d) already exists", type);
        Registry()[type] = reader;
    });
}

bool KqRecordAction::GetIsRegistered(char type) { return Registry().count(type) != 0; }

KqRecordAction *KqRecordAction::Read(KqFile &file, KqInputStreamInterface &stream)
{
    return KqWithCallpath("Read()", kClassName, [&] {
        char type = 0;
        stream.Read(&type, 1, true);
        // Uses find() because operator[] would insert an empty entry for an unknown letter, and
        // GetIsRegistered() would then answer true for it.
        auto reader = Registry().find(type);
        if (reader == Registry().end())
            Raise<KqRecordActionUnknown>("Cannot use file action of type '%s' (%d)", type);
        // The letter is already consumed, so the reader starts at the data that WriteData() wrote.
        return reader->second(file, stream);
    });
}

void KqRecordAction::Write(KqOutputStreamInterface &stream)
{
    KqWithCallpath("Write()", kClassName, [&] {
        // The letter must go first, since Read() needs it to choose the reader for the rest.
        char type = GetType();
        stream.Write(&type, 1);
        WriteData(stream);
    });
}

// ---- Two-stage changes --------------------------------------------------------------

void KqRecordAction::AtomicAdd(KqFile &file, KqFileRecord &record)
{
    // The position from DataAdd() serves both the indexes and the rollback but is not returned,
    // unlike in AtomicAppend().
    TwoStages(
        file, {"AtomicAdd", "addition"}, [&] { return file.DataAdd(record); },
        [&](int32_t n) { file.FileMaintenanceAdd(n, record); },
        [&](int32_t n) { file.DataDelete(n, nullptr); });
}

int32_t KqRecordAction::AtomicAppend(KqFile &file, KqFileRecord &record)
{
    return TwoStages(
        file, {"AtomicAppend", "appending"}, [&] { return file.DataAppend(record); },
        [&](int32_t n) { file.FileMaintenanceAdd(n, record); },
        [&](int32_t n) { file.DataDelete(n, nullptr); });
}

void KqRecordAction::AtomicDelete(KqFile &file, int32_t position, KqFileRecord *oldImage)
{
    KqFileRecord &image = OldImage(file, oldImage);
    TwoStages(
        file, {"AtomicDelete", "deletion"},
        [&] {
            // The deleted record is saved in image, as the rollback needs its contents to insert
            // it again at the same position.
            file.DataDelete(position, &image);
            return position;
        },
        [&](int32_t) { file.FileMaintenanceDelete(position); },
        [&](int32_t) { file.DataInsert(position, image); });
}

int32_t KqRecordAction::AtomicInsert(KqFile &file, int32_t position, KqFileRecord &record)
{
    // The indexes and the rollback use the position that DataInsert() returns, not the one asked
    // for.
    return TwoStages(
        file, {"AtomicInsert", "insertion"}, [&] { return file.DataInsert(position, record); },
        [&](int32_t n) { file.FileMaintenanceAdd(n, record); },
        [&](int32_t n) { file.DataDelete(n, nullptr); });
}

int32_t KqRecordAction::AtomicModify(KqFile &file, int32_t position, KqFileRecord &record,
                                     KqFileRecord *oldImage)
{
    KqFileRecord &image = OldImage(file, oldImage);
    return TwoStages(
        file, {"AtomicModify", "modification"},
        [&] { return file.DataModify(position, record, &image); },
        [&](int32_t n) {
            // A modified record may end up at another position. If the record at 12 stays there,
            // its index entries are changed in place; if DataModify() returns 40, the entries for
            // 12 are removed and new ones made for 40.
            if (n == position)
                file.FileMaintenanceModify(n, image, record);
            else
                OutOfPlaceModify(file, position, image, n, record);
        },
        [&](int32_t n) { file.DataModify(n, image, nullptr); });
}

int32_t KqRecordAction::AtomicRemove(KqFile &file, KqFileRecord &key, KqFileRecord *oldImage)
{
    KqFileRecord &image = OldImage(file, oldImage);
    // DataRemove() finds the record by key and returns the position it had, which is how the
    // bookkeeping knows what to drop.
    return TwoStages(
        file, {"AtomicRemove", "removal"}, [&] { return file.DataRemove(key, &image); },
        [&](int32_t n) { file.FileMaintenanceDelete(n); },
        // The record goes back to its place: an add would look its keys up
        // in indexes that the failed bookkeeping may have left naming it.
        [&](int32_t n) { file.DataInsert(n, image); });
}

void KqRecordAction::AtomicReplace(KqFile &file, KqFileRecord &remove, KqFileRecord &add)
{
    KqFileRecord &scratch = *file.GetScratchRecord();
    // A stage returns one number but a replacement has two positions, so DataReplace() fills these
    // variables and the later stages read them, ignoring their own argument.
    int32_t removed = 0;
    int32_t added = 0;
    TwoStages(
        file, {"AtomicReplace", "replacement"},
        [&] {
            file.DataReplace(remove, add, &scratch, removed, added);
            return added;
        },
        [&](int32_t) { file.FileMaintenanceReplace(removed, added, scratch, add); },
        [&](int32_t) {
            // By position, not by keys: the indexes may not know the added
            // record when the bookkeeping failed.
            file.DataDelete(added, nullptr);
            // The added record is deleted first, so that the old place is free again if both
            // records had the same position.
            file.DataInsert(removed, scratch);
        });
}

int32_t KqRecordAction::AtomicUpdate(KqFile &file, KqFileRecord &record, KqFileRecord *oldImage)
{
    KqFileRecord &image = OldImage(file, oldImage);
    // The record is located by its own contents, so the rollback can hand the old image to
    // DataUpdate() and needs no position.
    return TwoStages(
        file, {"AtomicUpdate", "updating"}, [&] { return file.DataUpdate(record, &image); },
        [&](int32_t n) { file.FileMaintenanceModify(n, image, record); },
        [&](int32_t) { file.DataUpdate(image, nullptr); });
}

void KqRecordAction::OutOfPlaceModify(KqFile &file, int32_t oldPosition, KqFileRecord &oldRecord,
                                      int32_t newPosition, KqFileRecord &newRecord)
{
    KqWithCallpath("OutOfPlaceModify()", kClassName, [&] {
        // The old entries go first, since an index that refuses duplicate keys would reject the
        // new record while the old one still holds an unchanged key. A failure here leaves at
        // once, before anything is added.
        file.FileMaintenanceDelete(oldPosition);
        try {
            file.FileMaintenanceAdd(newPosition, newRecord);
        } catch (KqException &error) {
            try {
                // Puts the old entries back, so that a failed move does not leave the record
                // missing from the indexes.
                file.FileMaintenanceAdd(oldPosition, oldRecord);
            } catch (KqException &rollback) {
                KqString note;
                note << "(OutOfPlaceModify() rollback failed with message \""
                     << rollback.GetMessage() << "\")";
                error.AddToMessage(note, false);
            }
            // Throws the first error again, with the note if one was added, so a failed restore
            // does not hide why the move failed.
            throw;
        }
    });
}

// ---- Undoing ----------------------------------------------------------------------------

void KqRecordAction::UndoAdd(KqFile &file, KqException &error, KqFileRecord &record)
{
    int32_t n = 0;
    // The caller gives no position, so the one that DataRemove() reports is passed to the index
    // stage.
    UndoRecords(file, error, "UndoAdd", [&] { n = file.DataRemove(record, nullptr); });
    UndoStage(error, "UndoAdd", "indexes", [&] { file.FileMaintenanceDelete(n); });
}

void KqRecordAction::UndoAppend(KqFile &file, KqException &error, int32_t position)
{
    // An append is undone by position, which the caller kept from AtomicAppend(), so no lookup by
    // key is needed.
    UndoRecords(file, error, "UndoAppend", [&] { file.DataDelete(position, nullptr); });
    UndoStage(error, "UndoAppend", "indexes", [&] { file.FileMaintenanceDelete(position); });
}

void KqRecordAction::UndoDelete(KqFile &file, KqException &error, int32_t position,
                                KqFileRecord &record)
{
    // The record returns to its former position, so the new index entries can name the same place
    // as before.
    UndoRecords(file, error, "UndoDelete", [&] { file.DataInsert(position, record); });
    UndoStage(error, "UndoDelete", "indexes", [&] { file.FileMaintenanceAdd(position, record); });
}

void KqRecordAction::UndoInsert(KqFile &file, KqException &error, int32_t position)
{
    UndoRecords(file, error, "UndoInsert", [&] { file.DataDelete(position, nullptr); });
    UndoStage(error, "UndoInsert", "indexes", [&] { file.FileMaintenanceDelete(position); });
}

void KqRecordAction::UndoModify(KqFile &file, KqException &error, KqFileRecord &oldRecord,
                                int32_t position, KqFileRecord &newRecord)
{
    int32_t m = 0;
    // The position is where the new version stands now. Writing the old version back may move the
    // record once more, so the index stage compares m with it just as AtomicModify() does.
    UndoRecords(file, error, "UndoModify",
                [&] { m = file.DataModify(position, oldRecord, nullptr); });
    UndoStage(error, "UndoModify", "indexes", [&] {
        // Old and new trade places here: the entries to drop are those of newRecord, and those to
        // make belong to oldRecord.
        if (m == position)
            file.FileMaintenanceModify(m, newRecord, oldRecord);
        else
            OutOfPlaceModify(file, position, newRecord, m, oldRecord);
    });
}

void KqRecordAction::UndoRemove(KqFile &file, KqException &error, KqFileRecord &record)
{
    int32_t n = 0;
    // The record is added afresh and may land at another position than it had, so the indexes take
    // the position that DataAdd() returns.
    UndoRecords(file, error, "UndoRemove", [&] { n = file.DataAdd(record); });
    UndoStage(error, "UndoRemove", "indexes", [&] { file.FileMaintenanceAdd(n, record); });
}

void KqRecordAction::UndoReplace(KqFile &file, KqException &error, KqFileRecord &removed,
                                 KqFileRecord &added)
{
    int32_t r = 0;
    int32_t a = 0;
    // A replacement run backwards: the record once added is now the one to remove, so r is the
    // place it leaves and a the place where the earlier record comes back.
    UndoRecords(file, error, "UndoReplace",
                [&] { file.DataReplace(added, removed, file.GetScratchRecord(), r, a); });
    UndoStage(error, "UndoReplace", "indexes",
              [&] { file.FileMaintenanceReplace(r, a, added, removed); });
}

void KqRecordAction::UndoUpdate(KqFile &file, KqException &error, KqFileRecord &oldRecord,
                                KqFileRecord &newRecord)
{
    int32_t n = 0;
    // The old version is written back through DataUpdate(), and the index stage then changes the
    // entries at that one position from the new keys to the old.
    UndoRecords(file, error, "UndoUpdate", [&] { n = file.DataUpdate(oldRecord, nullptr); });
    UndoStage(error, "UndoUpdate", "indexes",
              [&] { file.FileMaintenanceModify(n, newRecord, oldRecord); });
}
