// Rewrites the record with the same primary key.
#pragma once

#include "kq/file/KqRecordAction.h"

#include <cstdint>

class KqUpdateAction : public KqRecordAction
{
public:
    static constexpr char kType = 'U';

    explicit KqUpdateAction(KqFileRecord &record);
    KqUpdateAction(const KqUpdateAction &other);
    ~KqUpdateAction() override;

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
    KqUpdateAction() = default;

    KqFileRecord *m_record = nullptr;
};
