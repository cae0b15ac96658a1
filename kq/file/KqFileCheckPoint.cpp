/*
 * Keeps a checkpoint among its file's listeners until the first event that makes it stale.
 * m_modified and the registration move together: the object is listed while the flag is false, and
 * once SetModified has set it the destructor leaves the file alone, which matters after FLDestroy.
 */
#include "kq/file/KqFileCheckPoint.h"

#include "kq/core/KqException.h"
#include "kq/file/KqFile.h"

namespace {
constexpr const char *kClassName = "KqFileCheckPoint";
} // namespace

KqFileCheckPoint::KqFileCheckPoint(KqFile &file) : m_file(file), m_modified(false)
{
    m_file.AddActionListener(*this);
}

// The base starts afresh instead of being copied, since the copy's reference count must begin at
// 0.
KqFileCheckPoint::KqFileCheckPoint(const KqFileCheckPoint &other)
    : KqFileListener(), m_file(other.m_file), m_modified(other.m_modified)
{
    if (!m_modified)
        m_file.AddActionListener(*this);
}

KqFileCheckPoint::~KqFileCheckPoint()
{
    if (m_modified)
        return;
    try {
        m_file.RemoveActionListener(*this);
    } catch (...) {
    }
}

void KqFileCheckPoint::SetModified()
{
    KqWithCallpath("SetModified()", kClassName, [&] {
        if (m_modified)
            return;
        // Set before the removal, so that the destructor does not repeat a removal that threw.
        m_modified = true;
        m_file.RemoveActionListener(*this);
    });
}

void KqFileCheckPoint::Restore() { m_file.RestoreCheckPoint(*this); }

void KqFileCheckPoint::FLClose(KqFile &) { SetModified(); }

void KqFileCheckPoint::FLDestroy(KqFile &) { SetModified(); }

void KqFileCheckPoint::FLOpen(KqFile &) { SetModified(); }

void KqFileCheckPoint::FLRefresh(KqFile &) { SetModified(); }

void KqFileCheckPoint::FLRecordRemoved(KqFile &, int32_t, KqFileRecord &) { SetModified(); }

void KqFileCheckPoint::FLRecordAdded(KqFile &, int32_t, KqFileRecord &) { SetModified(); }

void KqFileCheckPoint::FLRecordChanged(KqFile &, int32_t, KqFileRecord &, int32_t, KqFileRecord &)
{
    SetModified();
}
