/*
 * Applies a removal by primary key and builds the KqAddAction that undoes it.
 */
#include "kq/file/KqRemoveAction.h"

#include "kq/file/KqAddAction.h"

#include <memory>

bool KqRemoveAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return file.GetPrimaryKeyFields() != 0;
}

KqRecordAction *KqRemoveAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        // The one record is both the key and the place for the old image, so the inverse below is
        // built from what was removed.
        AtomicRemove(file, *m_record, m_record.get());
        std::unique_ptr<KqRecordAction> inverse;
        try {
            inverse = std::make_unique<KqAddAction>(*m_record);
        } catch (KqException &error) {
            // The removal already stands in the file; without an inverse nobody could undo it
            // later, so it is taken back here.
            UndoRemove(file, error, *m_record);
            throw;
        }
        return inverse.release();
    });
}

KqRecordAction *KqRemoveAction::GenerateInverse(KqFile &file)
{
    return KqWithCallpath("GenerateInverse ( KqFile &theTable )", kClassName,
                          [&]() -> KqRecordAction * {
                              (void)file;
                              // Copies m_record as it stands, without looking into the file.
                              return new KqAddAction(*m_record);
                          });
}

void KqRemoveAction::PermanentCommit(KqFile &file)
{
    KqWithCallpath("PermanentCommit()", kClassName, [&] {
        (void)file;
        AtomicRemove(file, *m_record, nullptr);
    });
}
