// Appends a record at the end of the file.
#pragma once

#include "kq/file/KqRecordCopyAction.h"

// Gives the shared base the append action's type letter, class name and verb as compile-time
// constants; the friend declaration opens the private default constructor, which takes no record,
// to that base.
class KqAppendAction : public KqRecordCopyAction<KqAppendAction>
{
public:
    static constexpr char kType = 'P';
    static constexpr const char *kClassName = "KqAppendAction";
    static constexpr const char *kVerb = "append";

    explicit KqAppendAction(KqFileRecord &record) : KqRecordCopyAction(record) {}

    bool GetIsApplicable(KqFile &file) override;
    KqRecordAction *Commit(KqFile &file) override;
    KqRecordAction *GenerateInverse(KqFile &file) override;
    void PermanentCommit(KqFile &file) override;

private:
    friend class KqRecordCopyAction<KqAppendAction>;

    KqAppendAction() = default;
};
