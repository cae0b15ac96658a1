// Inserts a record at a position; the records from there move up.
#pragma once

#include "kq/file/KqRecordCopyAction.h"

// Declares the action that puts a record into a file at a given position, with its type letter and
// names as constants. The class passes itself to its base template, and Commit hands back the
// action that reverses the insertion.
class KqInsertAction : public KqPositionedRecordAction<KqInsertAction>
{
public:
    static constexpr char kType = 'I';
    static constexpr const char *kClassName = "KqInsertAction";
    static constexpr const char *kVerb = "insert";

    KqInsertAction(uint32_t position, KqFileRecord &record)
        : KqPositionedRecordAction(position, record)
    {
    }

    bool GetIsApplicable(KqFile &file) override;
    KqRecordAction *Commit(KqFile &file) override;
    KqRecordAction *GenerateInverse(KqFile &file) override;
    void PermanentCommit(KqFile &file) override;
    KqString &AppendDescription(KqString &text) override;

private:
    // Opens the private default constructor to this template.
    friend class KqRecordCopyAction<KqInsertAction>;

    KqInsertAction() = default;
};
