// A checkpoint that keeps a copy of the file's record set.
#pragma once

#include "kq/core/KqSet.h"
#include "kq/file/KqFileCheckPoint.h"

class KqPlainFCheckPoint : public KqFileCheckPoint
{
public:
    KqPlainFCheckPoint(KqFile &file, const KqSet &recordSet);
    KqPlainFCheckPoint(const KqPlainFCheckPoint &other) = default;
    ~KqPlainFCheckPoint() override;

    KqFileCheckPoint *Clone() const override;
    void CopyRecordSetTo(KqSet &set) const override;

private:
    KqSet m_recordSet;
};
