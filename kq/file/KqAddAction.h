// Adds a record whose primary key the file does not hold yet.
#pragma once

#include "kq/file/KqRecordAction.h"

#include <cstdint>

class KqAddAction : public KqRecordAction
{
public:
    static constexpr char kType = 'A';

    explicit KqAddAction(KqFileRecord &record);
    KqAddAction(const KqAddAction &other);
    ~KqAddAction() override;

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
    KqAddAction() = default;

    KqFileRecord *m_record = nullptr;
};
