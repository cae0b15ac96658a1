// Rewrites the record at a position.
#pragma once

#include "kq/file/KqRecordAction.h"

#include <cstdint>

class KqModifyAction : public KqRecordAction
{
public:
    static constexpr char kType = 'M';

    KqModifyAction(uint32_t position, KqFileRecord &record);
    KqModifyAction(const KqModifyAction &other);
    ~KqModifyAction() override;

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
    KqModifyAction() = default;

    KqFileRecord *m_record = nullptr;
    uint32_t m_position = 0;
};
