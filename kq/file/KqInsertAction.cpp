#include "kq/file/KqInsertAction.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqFileRecord.h"
#include "kq/file/KqDeleteAction.h"
#include "kq/file/KqRemoveAction.h"

#include <memory>

namespace {
constexpr const char *kClassName = "KqInsertAction";
} // namespace

KqInsertAction::KqInsertAction(uint32_t position, KqFileRecord &record)
    : m_record(nullptr), m_position(position)
{
    KqWithCallpath("KqInsertAction()", kClassName,
                   [&] { m_record = static_cast<KqFileRecord *>(record.Clone()); });
}

KqInsertAction::KqInsertAction(const KqInsertAction &other)
    : KqRecordAction(other), m_record(nullptr), m_position(other.m_position)
{
    m_record = static_cast<KqFileRecord *>(other.m_record->Clone());
}

KqInsertAction::~KqInsertAction() { delete m_record; }

KqRecordAction *KqInsertAction::ReadData(KqFile &file, KqInputStreamInterface &stream)
{
    return KqWithCallpath("ReadData()", kClassName, [&]() -> KqRecordAction * {
        std::unique_ptr<KqInsertAction> action(new KqInsertAction());
        KqWithCallpath("KqInsertAction()", kClassName, [&] {
            action->m_record = file.GetNewRecord();
            action->m_record->RawSerialRead(stream);
            action->m_position = stream.ReadUnsignedLong();
        });
        return action.release();
    });
}

void KqInsertAction::WriteData(KqOutputStreamInterface &stream)
{
    KqWithCallpath("WriteData()", kClassName, [&] {
        m_record->RawSerialWrite(stream);
        stream.WriteUnsignedLong(m_position);
    });
}

bool KqInsertAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return true;
}

KqRecordAction *KqInsertAction::Clone() { return new KqInsertAction(*this); }

KqRecordAction *KqInsertAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        int32_t n = AtomicInsert(file, static_cast<int32_t>(m_position), *m_record);
        std::unique_ptr<KqRecordAction> inverse;
        try {
            inverse = std::make_unique<KqDeleteAction>(static_cast<uint32_t>(n));
        } catch (KqException &error) {
            UndoInsert(file, error, n);
            throw;
        }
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
