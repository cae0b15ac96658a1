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
        (void)file;
        std::unique_ptr<KqFileRecord> image(file.GetNewRecord());
        AtomicUpdate(file, *m_record, image.get());
        std::unique_ptr<KqRecordAction> inverse;
        try {
            inverse = std::make_unique<KqUpdateAction>(*image);
        } catch (KqException &error) {
            UndoUpdate(file, error, *image, *m_record);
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
