/*
 * Overwrites a record in place and keeps what is needed to put the former one back. Commit has the
 * old content saved in an image record, and its inverse is another modify action that writes this
 * image. Without a commit there is no image, so GenerateInverse can only throw.
 */
#include "kq/file/KqModifyAction.h"

#include "kq/index/KqRollbackFailure.h"

#include <memory>

bool KqModifyAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return true;
}

KqRecordAction *KqModifyAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        // Obtained before the file is changed, so a failure here leaves the record as it was.
        std::unique_ptr<KqFileRecord> image(file.GetNewRecord());
        int32_t n = AtomicModify(file, static_cast<int32_t>(m_position), *m_record, image.get());
        std::unique_ptr<KqRecordAction> inverse;
        try {
            inverse = std::make_unique<KqModifyAction>(static_cast<uint32_t>(n), *image);
        } catch (KqException &error) {
            // The modification has already happened, so it is taken back with the saved image
            // before the exception goes on.
            UndoModify(file, error, *image, n, *m_record);
            throw;
        }
        return inverse.release();
    });
}

KqRecordAction *KqModifyAction::GenerateInverse(KqFile &file)
{
    return KqWithCallpath(
        "GenerateInverse ( KqFile &theTable )", kClassName, [&]() -> KqRecordAction * {
            (void)file;
            ThrowKqRollbackFailure(
                "Cannot perform delayed rollbacks on modifications; do not know the original value",
                kClassName, nullptr);
        });
}

void KqModifyAction::PermanentCommit(KqFile &file)
{
    KqWithCallpath("PermanentCommit()", kClassName, [&] {
        (void)file;
        // A null image means the old content is not kept, so no inverse can be built.
        AtomicModify(file, static_cast<int32_t>(m_position), *m_record, nullptr);
    });
}

KqString &KqModifyAction::AppendDescription(KqString &text)
{
    text << "modify the record at " << static_cast<unsigned long>(m_position) << "to be "
         << *m_record;
    return text;
}
