// Inserts a record at a position; the records from there move up.
#pragma once

#include "kq/file/KqRecordAction.h"

#include <cstdint>

class KqInsertAction : public KqRecordAction
{
public:
    static constexpr char kType = 'I';

    KqInsertAction(uint32_t position, KqFileRecord &record);
    KqInsertAction(const KqInsertAction &other);
    ~KqInsertAction() override;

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
    KqInsertAction() = default;

    KqFileRecord *m_record = nullptr;
    uint32_t m_position = 0;
};
