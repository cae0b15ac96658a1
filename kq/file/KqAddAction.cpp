/*
 * Adds the action's record to a file and answers the action that takes it out again. Commit
 * changes the file and makes the inverse, GenerateInverse only makes it, and PermanentCommit only
 * changes the file. GetIsApplicable asks for primary key fields.
 */
#include "kq/file/KqAddAction.h"

#include "kq/file/KqRemoveAction.h"

#include <memory>

bool KqAddAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return file.GetPrimaryKeyFields() != 0;
}

KqRecordAction *KqAddAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        AtomicAdd(file, *m_record);
        std::unique_ptr<KqRecordAction> inverse;
        // The record is already in the file here, so when a KqException stops the inverse from
        // being made, the add is undone before the error goes on.
        try {
            inverse = std::make_unique<KqRemoveAction>(*m_record);
        } catch (KqException &error) {
            UndoAdd(file, error, *m_record);
            throw;
        }
        return inverse.release();
    });
}

KqRecordAction *KqAddAction::GenerateInverse(KqFile &file)
{
    return KqWithCallpath("GenerateInverse ( KqFile &theTable )", kClassName,
                          [&]() -> KqRecordAction * {
                              (void)file;
                              return new KqRemoveAction(*m_record);
                          });
}

void KqAddAction::PermanentCommit(KqFile &file)
{
    KqWithCallpath("PermanentCommit()", kClassName, [&] {
        (void)file;
        AtomicAdd(file, *m_record);
    });
}
