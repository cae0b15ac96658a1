// Removes the record with the primary key of a key record.
#pragma once

#include "kq/file/KqRecordCopyAction.h"

// Carries its key record in the base's m_record and adds only the removal itself. The friend
// declaration lets the base's ReadData call the private empty constructor, after which the record
// must be filled before use.
class KqRemoveAction : public KqRecordCopyAction<KqRemoveAction>
{
public:
    static constexpr char kType = 'R';
    static constexpr const char *kClassName = "KqRemoveAction";
    static constexpr const char *kVerb = "remove";

    explicit KqRemoveAction(KqFileRecord &record) : KqRecordCopyAction(record) {}

    bool GetIsApplicable(KqFile &file) override;
    KqRecordAction *Commit(KqFile &file) override;
    KqRecordAction *GenerateInverse(KqFile &file) override;
    void PermanentCommit(KqFile &file) override;

private:
    friend class KqRecordCopyAction<KqRemoveAction>;

    KqRemoveAction() = default;
};
