// Removes the record with the keys of one record and adds another.
#pragma once

#include "kq/file/KqRecordAction.h"

#include <cstdint>

class KqReplaceAction : public KqRecordAction
{
public:
    static constexpr char kType = 'C';

    KqReplaceAction(KqFileRecord &remove, KqFileRecord &add);
    KqReplaceAction(const KqReplaceAction &other);
    ~KqReplaceAction() override;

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
    KqReplaceAction() = default;

    KqFileRecord *m_record = nullptr;
    KqFileRecord *m_added = nullptr;
};
