// Adds a record whose primary key the file does not hold yet.
#pragma once

#include "kq/file/KqRecordCopyAction.h"

// Ties the add action to its shared base, which takes this class as its template argument and, as
// a friend, may use the default constructor; outside code must hand over a record.
class KqAddAction : public KqRecordCopyAction<KqAddAction>
{
public:
    static constexpr char kType = 'A';
    static constexpr const char *kClassName = "KqAddAction";
    static constexpr const char *kVerb = "add";

    explicit KqAddAction(KqFileRecord &record) : KqRecordCopyAction(record) {}

    bool GetIsApplicable(KqFile &file) override;
    KqRecordAction *Commit(KqFile &file) override;
    KqRecordAction *GenerateInverse(KqFile &file) override;
    void PermanentCommit(KqFile &file) override;

private:
    friend class KqRecordCopyAction<KqAddAction>;

    KqAddAction() = default;
};
