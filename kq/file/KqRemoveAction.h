// Removes the record with the primary key of a key record.
#pragma once

#include "kq/file/KqRecordAction.h"

#include <cstdint>

class KqRemoveAction : public KqRecordAction
{
public:
    static constexpr char kType = 'R';

    explicit KqRemoveAction(KqFileRecord &record);
    KqRemoveAction(const KqRemoveAction &other);
    ~KqRemoveAction() override;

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
    KqRemoveAction() = default;

    KqFileRecord *m_record = nullptr;
};
