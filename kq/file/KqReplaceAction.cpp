/*
 * Swaps one record for another as a single change, and undoes it with a second replacement whose
 * roles are reversed. The action owns copies of both records through raw pointers, so its
 * constructors and destructor manage them by hand. Commit applies the change first and then builds
 * the inverse; PermanentCommit applies it without one.
 */
#include "kq/file/KqReplaceAction.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"

#include <memory>

namespace {
constexpr const char *kClassName = "KqReplaceAction";
} // namespace

KqReplaceAction::KqReplaceAction(KqFileRecord &remove, KqFileRecord &add)
    : m_record(nullptr), m_added(nullptr)
{
    KqWithCallpath("KqReplaceAction()", kClassName, [&] {
        // The destructor does not run for an object whose constructor throws. The first copy
        // therefore stays in a unique_ptr until the second clone has succeeded, and would be freed
        // if that clone failed.
        std::unique_ptr<KqFileRecord> removed(static_cast<KqFileRecord *>(remove.Clone()));
        m_added = static_cast<KqFileRecord *>(add.Clone());
        m_record = removed.release();
    });
}

KqReplaceAction::KqReplaceAction(const KqReplaceAction &other)
    : KqRecordAction(other), m_record(nullptr), m_added(nullptr)
{
    // Same order as in the other constructor, so a failing second clone does not leak the first.
    // The source must have both records set.
    std::unique_ptr<KqFileRecord> removed(static_cast<KqFileRecord *>(other.m_record->Clone()));
    m_added = static_cast<KqFileRecord *>(other.m_added->Clone());
    m_record = removed.release();
}

KqReplaceAction::~KqReplaceAction()
{
    // Either pointer may be null when reading from a stream failed halfway; deleting null does
    // nothing.
    delete m_record;
    delete m_added;
}

KqRecordAction *KqReplaceAction::ReadData(KqFile &file, KqInputStreamInterface &stream)
{
    return KqWithCallpath("ReadData()", kClassName, [&]() -> KqRecordAction * {
        // The object is fully built here, so when a read below raises, the unique_ptr runs the
        // destructor and frees the records made so far.
        std::unique_ptr<KqReplaceAction> action(new KqReplaceAction());
        KqWithCallpath("KqReplaceAction()", kClassName, [&] {
            action->m_record = file.GetNewRecord();
            action->m_record->RawSerialRead(stream);
            action->m_added = file.GetNewRecord();
            action->m_added->RawSerialRead(stream);
        });
        return action.release();
    });
}

void KqReplaceAction::WriteData(KqOutputStreamInterface &stream)
{
    KqWithCallpath("WriteData()", kClassName, [&] {
        // The removed record goes first and the added one second; ReadData reads them in this
        // order.
        m_record->RawSerialWrite(stream);
        m_added->RawSerialWrite(stream);
    });
}

bool KqReplaceAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    // The record to remove is found by its keys, so a file without primary key fields cannot take
    // this action.
    return file.GetPrimaryKeyFields() != 0;
}

KqRecordAction *KqReplaceAction::Clone() { return new KqReplaceAction(*this); }

KqRecordAction *KqReplaceAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        AtomicReplace(file, *m_record, *m_added);
        std::unique_ptr<KqRecordAction> inverse;
        try {
            // The inverse adds back the whole removed record, which the
            // replacement left in the scratch record, not just its keys.
            inverse = std::make_unique<KqReplaceAction>(*m_added, *file.GetScratchRecord());
        } catch (KqException &error) {
            // The replacement is already in the file, so it is taken back before the error goes on
            // to the caller.
            UndoReplace(file, error, *m_record, *m_added);
            throw;
        }
        return inverse.release();
    });
}

KqRecordAction *KqReplaceAction::GenerateInverse(KqFile &file)
{
    return KqWithCallpath("GenerateInverse()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        // The roles swap: what was added is to be removed, and the other way round. Nothing is
        // read from the file.
        return new KqReplaceAction(*m_added, *m_record);
    });
}

void KqReplaceAction::PermanentCommit(KqFile &file)
{
    KqWithCallpath("PermanentCommit()", kClassName, [&] {
        (void)file;
        AtomicReplace(file, *m_record, *m_added);
    });
}

KqString &KqReplaceAction::AppendDescription(KqString &text)
{
    text << "replace record " << *m_added << " with record " << *m_record;
    return text;
}
