// Rewrites the record with the same primary key.
#pragma once

#include "kq/file/KqRecordCopyAction.h"

// Commit has the old image placed in the file's current record and returns it as another update
// action, so an update's inverse is itself an update; PermanentCommit asks for no old image and
// returns nothing.
class KqUpdateAction : public KqRecordCopyAction<KqUpdateAction>
{
public:
    static constexpr char kType = 'U';
    static constexpr const char *kClassName = "KqUpdateAction";
    static constexpr const char *kVerb = "update";

    explicit KqUpdateAction(KqFileRecord &record) : KqRecordCopyAction(record) {}

    bool GetIsApplicable(KqFile &file) override;
    KqRecordAction *Commit(KqFile &file) override;
    KqRecordAction *GenerateInverse(KqFile &file) override;
    void PermanentCommit(KqFile &file) override;

private:
    friend class KqRecordCopyAction<KqUpdateAction>;

    KqUpdateAction() = default;
};
