// Appends a record at the end of the file.
#pragma once

#include "kq/file/KqRecordAction.h"

#include <cstdint>

class KqAppendAction : public KqRecordAction
{
public:
    static constexpr char kType = 'P';

    explicit KqAppendAction(KqFileRecord &record);
    KqAppendAction(const KqAppendAction &other);
    ~KqAppendAction() override;

    // Builds the action from its stream data, with records of the file.
    static KqRecordAction *ReadData(KqFile &file, KqInputStreamInterface &stream);

    void WriteData(KqOutputStreamInterface &stream) override;
    bool GetIsApplicable(KqFile &file) override;
    KqRecordAction *Clone() override;
    KqRecordAction *Commit(KqFile &file) override;
    KqRecordAction *GenerateInverse(KqFile &file) override;
    void PermanentCommit(KqFile &file) override;
    KqString &AppendDescription(KqString &text) override;
    char GetType() override { return kType; }

private:
    KqAppendAction() = default;

    KqFileRecord *m_record = nullptr;
};
