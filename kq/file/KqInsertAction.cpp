/*
 * Carries out the insertion of a record and supplies the action that reverses it. Commit inserts
 * first and then builds a delete action for the place the insertion reported, while
 * GenerateInverse only builds a remove action from the record and leaves the file alone.
 * PermanentCommit inserts without preparing any way back.
 */
#include "kq/file/KqInsertAction.h"

#include "kq/file/KqDeleteAction.h"
#include "kq/file/KqRemoveAction.h"

#include <memory>

bool KqInsertAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return true;
}

KqRecordAction *KqInsertAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        int32_t n = AtomicInsert(file, static_cast<int32_t>(m_position), *m_record);
        std::unique_ptr<KqRecordAction> inverse;
        // The record is already in the file here, so a KqException while building the inverse must
        // undo the insertion before it travels on.
        try {
            inverse = std::make_unique<KqDeleteAction>(static_cast<uint32_t>(n));
        } catch (KqException &error) {
            UndoInsert(file, error, n);
            throw;
        }
        // The caller takes ownership of the inverse.
        return inverse.release();
    });
}

KqRecordAction *KqInsertAction::GenerateInverse(KqFile &file)
{
    return KqWithCallpath("GenerateInverse ( KqFile &theTable )", kClassName,
                          [&]() -> KqRecordAction * {
                              (void)file;
                              return new KqRemoveAction(*m_record);
                          });
}

void KqInsertAction::PermanentCommit(KqFile &file)
{
    KqWithCallpath("PermanentCommit()", kClassName, [&] {
        (void)file;
        AtomicInsert(file, static_cast<int32_t>(m_position), *m_record);
    });
}

KqString &KqInsertAction::AppendDescription(KqString &text)
{
    text << "insert the record " << *m_record << " at " << static_cast<unsigned long>(m_position);
    return text;
}
