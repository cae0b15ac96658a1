#include "kq/file/KqModifyAction.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/index/KqRollbackFailure.h"

#include <memory>

namespace {
constexpr const char *kClassName = "KqModifyAction";
} // namespace

KqModifyAction::KqModifyAction(uint32_t position, KqFileRecord &record)
    : m_record(nullptr), m_position(position)
{
    KqWithCallpath("KqModifyAction()", kClassName,
                   [&] { m_record = static_cast<KqFileRecord *>(record.Clone()); });
}

KqModifyAction::KqModifyAction(const KqModifyAction &other)
    : KqRecordAction(other), m_record(nullptr), m_position(other.m_position)
{
    m_record = static_cast<KqFileRecord *>(other.m_record->Clone());
}

KqModifyAction::~KqModifyAction() { delete m_record; }

KqRecordAction *KqModifyAction::ReadData(KqFile &file, KqInputStreamInterface &stream)
{
    return KqWithCallpath("ReadData()", kClassName, [&]() -> KqRecordAction * {
        std::unique_ptr<KqModifyAction> action(new KqModifyAction());
        KqWithCallpath("KqModifyAction()", kClassName, [&] {
            action->m_record = file.GetNewRecord();
            action->m_record->RawSerialRead(stream);
            action->m_position = stream.ReadUnsignedLong();
        });
        return action.release();
    });
}

void KqModifyAction::WriteData(KqOutputStreamInterface &stream)
{
    KqWithCallpath("WriteData()", kClassName, [&] {
        m_record->RawSerialWrite(stream);
        stream.WriteUnsignedLong(m_position);
    });
}

bool KqModifyAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return true;
}

KqRecordAction *KqModifyAction::Clone() { return new KqModifyAction(*this); }

KqRecordAction *KqModifyAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        std::unique_ptr<KqFileRecord> image(file.GetNewRecord());
        int32_t n = AtomicModify(file, static_cast<int32_t>(m_position), *m_record, image.get());
        std::unique_ptr<KqRecordAction> inverse;
        try {
            inverse = std::make_unique<KqModifyAction>(static_cast<uint32_t>(n), *image);
        } catch (KqException &error) {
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
        AtomicModify(file, static_cast<int32_t>(m_position), *m_record, nullptr);
    });
}

KqString &KqModifyAction::AppendDescription(KqString &text)
{
    text << "modify the record at " << static_cast<unsigned long>(m_position) << "to be "
         << *m_record;
    return text;
}
