#include "kq/file/KqAppendAction.h"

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
constexpr const char *kClassName = "KqAppendAction";
} // namespace

KqAppendAction::KqAppendAction(KqFileRecord &record) : m_record(nullptr)
{
    KqWithCallpath("KqAppendAction()", kClassName,
                   [&] { m_record = static_cast<KqFileRecord *>(record.Clone()); });
}

KqAppendAction::KqAppendAction(const KqAppendAction &other)
    : KqRecordAction(other), m_record(nullptr)
{
    m_record = static_cast<KqFileRecord *>(other.m_record->Clone());
}

KqAppendAction::~KqAppendAction() { delete m_record; }

KqRecordAction *KqAppendAction::ReadData(KqFile &file, KqInputStreamInterface &stream)
{
    return KqWithCallpath("ReadData()", kClassName, [&]() -> KqRecordAction * {
        std::unique_ptr<KqAppendAction> action(new KqAppendAction());
        KqWithCallpath("KqAppendAction()", kClassName, [&] {
            action->m_record = file.GetNewRecord();
            action->m_record->RawSerialRead(stream);
        });
        return action.release();
    });
}

void KqAppendAction::WriteData(KqOutputStreamInterface &stream)
{
    KqWithCallpath("WriteData()", kClassName, [&] { m_record->RawSerialWrite(stream); });
}

bool KqAppendAction::GetIsApplicable(KqFile &file)
{
    (void)file;
    return true;
}

KqRecordAction *KqAppendAction::Clone() { return new KqAppendAction(*this); }

KqRecordAction *KqAppendAction::Commit(KqFile &file)
{
    return KqWithCallpath("Commit()", kClassName, [&]() -> KqRecordAction * {
        (void)file;
        int32_t n = AtomicAppend(file, *m_record);
        std::unique_ptr<KqRecordAction> inverse;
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

KqString &KqAppendAction::AppendDescription(KqString &text)
{
    text << "append the record " << *m_record;
    return text;
}
