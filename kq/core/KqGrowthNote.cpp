#include "kq/core/KqGrowthNote.h"

#include "platform/os/LittleEndian.h"
#include "platform/os/OsFile.h"

#include <cerrno>

namespace {
// Where the fields of the note stand (KqGrowthNote.h).
constexpr int kSizeAt = 0;
constexpr int kEndAt = 8;
} // namespace

void KqGrowthNote::Before(int data, int64_t size, int64_t end)
{
    if (m_unable)
        return;
    uint8_t bytes[kSize] = {};
    os::StoreLittleEndian(bytes + kSizeAt, static_cast<uint64_t>(size), 8);
    os::StoreLittleEndian(bytes + kEndAt, static_cast<uint64_t>(end), 8);
    if (os::SetFileNote(data, kName, bytes, sizeof bytes)) {
        m_set = true;
        return;
    }
    // A file system that keeps no notes is not asked again while open.
    if (errno == ENOTSUP || errno == EOPNOTSUPP)
        m_unable = true;
}

void KqGrowthNote::After(int data)
{
    if (!m_set)
        return;
    (void)os::RemoveFileNote(data, kName);
    m_set = false;
}

void KqGrowthNote::Clear(int data) { After(data); }

void KqGrowthNote::Forget()
{
    m_set = false;
    m_unable = false;
}

bool KqGrowthNote::CutShort(int data, int64_t start, int64_t size)
{
    uint8_t bytes[kSize] = {};
    if (os::GetFileNote(data, kName, bytes, sizeof bytes) != kSize)
        return false;
    const auto before = static_cast<int64_t>(os::LoadLittleEndian(bytes + kSizeAt, 8));
    const auto end = static_cast<int64_t>(os::LoadLittleEndian(bytes + kEndAt, 8));
    return before <= start && size < end;
}

bool KqGrowthNote::IsOn(int data)
{
    uint8_t bytes[kSize] = {};
    return os::GetFileNote(data, kName, bytes, sizeof bytes) >= 0;
}

void KqGrowthNote::Remove(int data) { (void)os::RemoveFileNote(data, kName); }
