#include "kq/file/KqUpdateAction.h"

#include <memory>

bool KqUpdateAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return file.GetPrimaryKeyFields() != 0;
}

KqRecordAction *KqUpdateAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        // The old image goes to the current record, where the caller finds
        // it after the commit: the bookkeeping of an update never reads
        // another record into the current one, so nothing overwrites it.
        KqFileRecord &image = *file.GetCurrentRecord();
        AtomicUpdate(file, *m_record, &image);
        std::unique_ptr<KqRecordAction> inverse;
        try {
            inverse = std::make_unique<KqUpdateAction>(image);
        } catch (KqException &error) {
            UndoUpdate(file, error, image, *m_record);
            throw;
        }
        return inverse.release();
    });
}

KqRecordAction *KqUpdateAction::GenerateInverse(KqFile &file)
{
    return KqWithCallpath("GenerateInverse()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        file.GotoRecordByPrimaryKeys(*m_record, file.GetCurrentRecord());
        return new KqUpdateAction(*file.GetCurrentRecord());
    });
}

void KqUpdateAction::PermanentCommit(KqFile &file)
{
    KqWithCallpath("PermanentCommit()", kClassName, [&] {
        (void)file;
        AtomicUpdate(file, *m_record, nullptr);
    });
}
