#include "kq/file/KqRemoveAction.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqAddAction.h"

#include <memory>

namespace {
constexpr const char *kClassName = "KqRemoveAction";
} // namespace

KqRemoveAction::KqRemoveAction(KqFileRecord &record) : m_record(nullptr)
{
    KqWithCallpath("KqRemoveAction()", kClassName,
                   [&] { m_record = static_cast<KqFileRecord *>(record.Clone()); });
}

KqRemoveAction::KqRemoveAction(const KqRemoveAction &other)
    : KqRecordAction(other), m_record(nullptr)
{
    m_record = static_cast<KqFileRecord *>(other.m_record->Clone());
}

KqRemoveAction::~KqRemoveAction() { delete m_record; }

KqRecordAction *KqRemoveAction::ReadData(KqFile &file, KqInputStreamInterface &stream)
{
    return KqWithCallpath("ReadData()", kClassName, [&]() -> KqRecordAction * {
        std::unique_ptr<KqRemoveAction> action(new KqRemoveAction());
        KqWithCallpath("KqRemoveAction()", kClassName, [&] {
            action->m_record = file.GetNewRecord();
            action->m_record->RawSerialRead(stream);
        });
        return action.release();
    });
}

void KqRemoveAction::WriteData(KqOutputStreamInterface &stream)
{
    KqWithCallpath("WriteData()", kClassName, [&] { m_record->RawSerialWrite(stream); });
}

bool KqRemoveAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return file.GetPrimaryKeyFields() != 0;
}

KqRecordAction *KqRemoveAction::Clone() { return new KqRemoveAction(*this); }

KqRecordAction *KqRemoveAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        AtomicRemove(file, *m_record, m_record);
        std::unique_ptr<KqRecordAction> inverse;
        try {
            inverse = std::make_unique<KqAddAction>(*m_record);
        } catch (KqException &error) {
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

KqString &KqRemoveAction::AppendDescription(KqString &text)
{
    text << "remove the record " << *m_record;
    return text;
}
