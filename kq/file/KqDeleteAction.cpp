/*
 * Deletes the record at a position, either reversibly or for good. Commit deletes through
 * AtomicDelete while keeping the record's image and returns a KqInsertAction that puts the image
 * back; GenerateInverse builds such an action without deleting, and PermanentCommit deletes
 * without an image. WriteData and ReadData carry the position, the action's only state of its own,
 * to and from a stream.
 */
#include "kq/file/KqDeleteAction.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqInsertAction.h"

#include <memory>

namespace {
constexpr const char *kClassName = "KqDeleteAction";
} // namespace

KqDeleteAction::KqDeleteAction(uint32_t position) : m_position(position) {}

KqDeleteAction::KqDeleteAction(const KqDeleteAction &other)
    : KqRecordAction(other), m_position(other.m_position)
{
}

KqDeleteAction::~KqDeleteAction() {}

KqRecordAction *KqDeleteAction::ReadData(KqFile &file, KqInputStreamInterface &stream)
{
    return KqWithCallpath("ReadData()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        // The default constructor is private, out of reach of std::make_unique. The pointer frees
        // the action should the stream read throw.
        std::unique_ptr<KqDeleteAction> action(new KqDeleteAction());
        KqWithCallpath("KqDeleteAction()", kClassName,
                       [&] { action->m_position = stream.ReadUnsignedLong(); });
        return action.release();
    });
}

void KqDeleteAction::WriteData(KqOutputStreamInterface &stream)
{
    KqWithCallpath("WriteData()", kClassName, [&] { stream.WriteUnsignedLong(m_position); });
}

bool KqDeleteAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return true;
}

KqRecordAction *KqDeleteAction::Clone() { return new KqDeleteAction(*this); }

KqRecordAction *KqDeleteAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        // The deleted image is kept in a record of its own: the bookkeeping
        // may read a neighbour into the current record when the deleted
        // record was the current one.
        std::unique_ptr<KqFileRecord> image(file.GetNewRecord());
        AtomicDelete(file, static_cast<int32_t>(m_position), image.get());
        std::unique_ptr<KqRecordAction> inverse;
        try {
            inverse = std::make_unique<KqInsertAction>(m_position, *image);
        } catch (KqException &error) {
            // Without an inverse the caller could not take the deletion back, so the record is
            // restored from the image before the error goes on.
            UndoDelete(file, error, static_cast<int32_t>(m_position), *image);
            throw;
        }
        return inverse.release();
    });
}

KqRecordAction *KqDeleteAction::GenerateInverse(KqFile &file)
{
    return KqWithCallpath("GenerateInverse ( KqFile &theTable )", kClassName,
                          [&]() -> KqRecordAction * {
                              (void)file;
                              // Moves the file's current record to the position. The insert takes
                              // its image from there, so this has to run while the record still
                              // exists.
                              file.GotoRecord(static_cast<int32_t>(m_position), nullptr);
                              return new KqInsertAction(m_position, *file.GetCurrentRecord());
                          });
}

void KqDeleteAction::PermanentCommit(KqFile &file)
{
    KqWithCallpath("PermanentCommit()", kClassName, [&] {
        (void)file;
        // A null image: nothing is kept to undo the deletion from.
        AtomicDelete(file, static_cast<int32_t>(m_position), nullptr);
    });
}

KqString &KqDeleteAction::AppendDescription(KqString &text)
{
    text << "delete the record at " << static_cast<unsigned long>(m_position);
    return text;
}
