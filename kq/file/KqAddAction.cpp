#include "kq/file/KqAddAction.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqRemoveAction.h"

#include <memory>

namespace {
constexpr const char *kClassName = "KqAddAction";
} // namespace

KqAddAction::KqAddAction(KqFileRecord &record) : m_record(nullptr)
{
    KqWithCallpath("KqAddAction()", kClassName,
                   [&] { m_record = static_cast<KqFileRecord *>(record.Clone()); });
}

KqAddAction::KqAddAction(const KqAddAction &other) : KqRecordAction(other), m_record(nullptr)
{
    m_record = static_cast<KqFileRecord *>(other.m_record->Clone());
}

KqAddAction::~KqAddAction() { delete m_record; }

KqRecordAction *KqAddAction::ReadData(KqFile &file, KqInputStreamInterface &stream)
{
    return KqWithCallpath("ReadData()", kClassName, [&]() -> KqRecordAction * {
        std::unique_ptr<KqAddAction> action(new KqAddAction());
        KqWithCallpath("KqAddAction()", kClassName, [&] {
            action->m_record = file.GetNewRecord();
            action->m_record->RawSerialRead(stream);
        });
        return action.release();
    });
}

void KqAddAction::WriteData(KqOutputStreamInterface &stream)
{
    KqWithCallpath("WriteData()", kClassName, [&] { m_record->RawSerialWrite(stream); });
}

bool KqAddAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return file.GetPrimaryKeyFields() != 0;
}

KqRecordAction *KqAddAction::Clone() { return new KqAddAction(*this); }

KqRecordAction *KqAddAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        AtomicAdd(file, *m_record);
        std::unique_ptr<KqRecordAction> inverse;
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

KqString &KqAddAction::AppendDescription(KqString &text)
{
    text << "add the record " << *m_record;
    return text;
}
