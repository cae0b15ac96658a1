// Deletes the record at a position.
#pragma once

#include "kq/file/KqRecordAction.h"

#include <cstdint>

class KqDeleteAction : public KqRecordAction
{
public:
    static constexpr char kType = 'D';

    explicit KqDeleteAction(uint32_t position);
    KqDeleteAction(const KqDeleteAction &other);
    ~KqDeleteAction() override;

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
    KqDeleteAction() = default;

    uint32_t m_position = 0;
};
