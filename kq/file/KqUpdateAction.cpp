#include "kq/file/KqUpdateAction.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"

#include <memory>

namespace {
constexpr const char *kClassName = "KqUpdateAction";
} // namespace

KqUpdateAction::KqUpdateAction(KqFileRecord &record) : m_record(nullptr)
{
    KqWithCallpath("KqUpdateAction()", kClassName,
                   [&] { m_record = static_cast<KqFileRecord *>(record.Clone()); });
}

KqUpdateAction::KqUpdateAction(const KqUpdateAction &other)
    : KqRecordAction(other), m_record(nullptr)
{
    m_record = static_cast<KqFileRecord *>(other.m_record->Clone());
}

KqUpdateAction::~KqUpdateAction() { delete m_record; }

KqRecordAction *KqUpdateAction::ReadData(KqFile &file, KqInputStreamInterface &stream)
{
    return KqWithCallpath("ReadData()", kClassName, [&]() -> KqRecordAction * {
        std::unique_ptr<KqUpdateAction> action(new KqUpdateAction());
        KqWithCallpath("KqUpdateAction()", kClassName, [&] {
            action->m_record = file.GetNewRecord();
            action->m_record->RawSerialRead(stream);
        });
        return action.release();
    });
}

void KqUpdateAction::WriteData(KqOutputStreamInterface &stream)
{
    KqWithCallpath("WriteData()", kClassName, [&] { m_record->RawSerialWrite(stream); });
}

bool KqUpdateAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return file.GetPrimaryKeyFields() != 0;
}

KqRecordAction *KqUpdateAction::Clone() { return new KqUpdateAction(*this); }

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

KqString &KqUpdateAction::AppendDescription(KqString &text)
{
    text << "update the record " << *m_record;
    return text;
}
