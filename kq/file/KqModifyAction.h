// Rewrites the record at a position.
#pragma once

#include "kq/file/KqRecordCopyAction.h"

// Declares the action that replaces the record at a position with another. Its inverse is of the
// same class but exists only after Commit, which captures the old record; asking GenerateInverse
// for one throws instead.
class KqModifyAction : public KqPositionedRecordAction<KqModifyAction>
{
public:
    static constexpr char kType = 'M';
    static constexpr const char *kClassName = "KqModifyAction";
    static constexpr const char *kVerb = "modify";

    KqModifyAction(uint32_t position, KqFileRecord &record)
        : KqPositionedRecordAction(position, record)
    {
    }

    bool GetIsApplicable(KqFile &file) override;
    KqRecordAction *Commit(KqFile &file) override;
    KqRecordAction *GenerateInverse(KqFile &file) override;
    void PermanentCommit(KqFile &file) override;
    KqString &AppendDescription(KqString &text) override;

private:
    // Lets this template use the private default constructor.
    friend class KqRecordCopyAction<KqModifyAction>;

    KqModifyAction() = default;
};
