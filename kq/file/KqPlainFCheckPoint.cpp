/*
 * Carries a record set through a checkpoint: construction and Clone() copy it, Clone() returns a
 * new object, and CopyRecordSetTo() replaces the contents of the caller's set.
 */
#include "kq/file/KqPlainFCheckPoint.h"

#include "kq/core/KqException.h"

KqPlainFCheckPoint::KqPlainFCheckPoint(KqFile &file, const KqSet &recordSet)
    : KqFileCheckPoint(file), m_recordSet(recordSet)
{
}

KqPlainFCheckPoint::~KqPlainFCheckPoint() = default;

KqFileCheckPoint *KqPlainFCheckPoint::Clone() const
{
    return KqWithStdCallpath("Clone()", "KqPlainFCheckPoint",
                             [&] { return new KqPlainFCheckPoint(*this); });
}

void KqPlainFCheckPoint::CopyRecordSetTo(KqSet &set) const { set = m_recordSet; }
