/*
 * Appends the action's record to a file, with or without a primary key. Commit's inverse deletes
 * by the number the append gave, while GenerateInverse, which appends nothing and so has no
 * number, makes its inverse from the record itself.
 */
#include "kq/file/KqAppendAction.h"

#include "kq/file/KqDeleteAction.h"
#include "kq/file/KqRemoveAction.h"

#include <memory>

bool KqAppendAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return true;
}

KqRecordAction *KqAppendAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        int32_t n = AtomicAppend(file, *m_record);
        std::unique_ptr<KqRecordAction> inverse;
        // The append has already happened, so when the inverse cannot be made, record n is taken
        // out again before the error goes on.
        try {
            inverse = std::make_unique<KqDeleteAction>(static_cast<uint32_t>(n));
        } catch (KqException &error) {
            UndoAppend(file, error, n);
            throw;
        }
        return inverse.release();
    });
}

KqRecordAction *KqAppendAction::GenerateInverse(KqFile &file)
{
    return KqWithCallpath("GenerateInverse ( KqFile &theTable )", kClassName,
                          [&]() -> KqRecordAction * {
                              (void)file;
                              return new KqRemoveAction(*m_record);
                          });
}

void KqAppendAction::PermanentCommit(KqFile &file)
{
    KqWithCallpath("PermanentCommit()", kClassName, [&] {
        (void)file;
        AtomicAppend(file, *m_record);
    });
}
