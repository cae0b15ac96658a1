// The action that changes nothing.
#pragma once

#include "kq/file/KqRecordAction.h"

#include <cstdint>

class KqNullAction : public KqRecordAction
{
public:
    static constexpr char kType = 0;

    KqNullAction();
    KqNullAction(const KqNullAction &other);
    ~KqNullAction() override;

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
};
