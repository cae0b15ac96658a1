#include "kq/core/KqFileView.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "kq/core/KqException.h"
#include "kq/core/KqFileMapping.h"
#include "platform/os/OsMapping.h"

namespace {
const char *const kClass = "KqFileView";
// The least address room a resized view takes ahead: small files grow
// block by block, and each step should not cost a new mapping.
constexpr int64_t kLeastRoom = 1 << 20;
} // namespace

size_t KqFileView::MappedBytes() const
{
    return static_cast<size_t>(m_length) + m_delta + static_cast<size_t>(m_room);
}

KqFileView::KqFileView(KqFileMapping &mapping, uint32_t offset, int32_t length, bool readOnly)
    : m_offset(offset), m_length(length), m_readOnly(readOnly), m_mapping(mapping)
{
    KqWithCallpath("KqFileView()", kClass, [&] { Map(false); });
    m_mapping.m_views.push_back(this);
}

KqFileView::~KqFileView()
{
    if (m_address) {
        try {
            Unmap();
        } catch (...) {
            // A destructor cannot report.
        }
    }
    auto &views = m_mapping.m_views;
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

void KqFileView::Map(bool silent)
{
    m_delta = static_cast<uint32_t>(m_offset % KqFileMapping::GetAllocationGranularity());
    // A view past the end of the file would map pages that fault when
    // touched; it is refused here instead.
    const int64_t end = static_cast<int64_t>(m_offset) + m_length;
    void *address = nullptr;
    if (m_length <= 0 || end > m_mapping.m_extent)
        errno = ENXIO;
    else
        address = os::MapFile(m_mapping.m_handle, m_offset - m_delta, MappedBytes(), !m_readOnly);
    if (!address) {
        if (!silent)
            KqThrowSystemException("Unable to map %d bytes starting at %u -- ", false, kClass,
                                   m_length, m_offset);
        return;
    }
    m_address = static_cast<char *>(address);
}

void KqFileView::Unmap()
{
    if (!os::UnmapFile(m_address, MappedBytes()))
        KqThrowSystemException("Could not unmap view -- ", false, kClass);
    m_address = nullptr;
    if (m_held) {
        m_mapping.UnlockRegion(m_readOnly ? KQLOCK_READ : KQLOCK_WRITE, m_offset, m_length);
        m_held = false;
    }
}

// A view that a silent remap left unmapped has nothing to unmap: it is
// simply mapped anew.
void KqFileView::Reset(uint32_t offset, int32_t length)
{
    KqWithCallpath("Reset()", kClass, [&] {
        if (m_address)
            Unmap();
        m_offset = offset;
        m_length = length;
        m_room = 0;
        Map(false);
    });
}

void KqFileView::SetOffset(uint32_t offset, bool readOnly)
{
    KqWithCallpath("SetOffset()", kClass, [&] {
        if (m_address)
            Unmap();
        m_offset = offset;
        m_readOnly = readOnly;
        Map(false);
    });
}

void KqFileView::Resize(int32_t length)
{
    KqWithCallpath("Resize()", kClass, [&] {
        if (m_address && length > 0 && length <= m_length + m_room) {
            m_room += m_length - length;
            m_length = length;
            return;
        }
        if (m_address)
            Unmap();
        m_length = length;
        m_room = std::max<int64_t>(length, kLeastRoom);
        Map(false);
    });
}

void KqFileView::Flush()
{
    KqWithCallpath("Flush()", kClass, [&] {
        if (!m_address || !os::SyncMapping(m_address, static_cast<size_t>(m_length) + m_delta)) {
            if (!m_address)
                errno = EINVAL;
            KqThrowSystemException(
                "Could not flush view at 0x%08llx -- ", false, kClass,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(m_address)));
        }
    });
}
