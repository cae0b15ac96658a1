#include "kq/core/KqGrowthNote.h"

#include "platform/os/LittleEndian.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsMapping.h"

#include <algorithm>
#include <cerrno>

namespace {
// Where the fields of the note stand (KqGrowthNote.h).
constexpr int kSizeAt = 0;
constexpr int kEndAt = 8;
constexpr int kMemoryAt = 16;
constexpr int kPageAt = 20;
constexpr int kLimitAt = 24;

// A page size a system can have: a power of two from 512 bytes on. A note
// whose page is none of them vouches for nothing.
bool IsPageSize(int64_t page) { return page >= 512 && (page & (page - 1)) == 0; }
} // namespace

void KqGrowthNote::Before(int data, int64_t size, const void *bytes, int64_t at, int64_t count)
{
    if (m_unable)
        return;
    const int64_t before = std::min(size, at);
    const int64_t page = os::PageSize();
    // The address the byte at `before` is copied from, or would be, were
    // the write to begin there.
    const auto source = reinterpret_cast<uintptr_t>(bytes) - static_cast<uintptr_t>(at - before);
    uint8_t note[kSize] = {};
    os::StoreLittleEndian(note + kSizeAt, static_cast<uint64_t>(before), 8);
    os::StoreLittleEndian(note + kEndAt, static_cast<uint64_t>(at + count), 8);
    os::StoreLittleEndian(note + kMemoryAt, source % static_cast<uintptr_t>(page), 4);
    os::StoreLittleEndian(note + kPageAt, static_cast<uint64_t>(page), 4);
    // A limit on the file's size stops the write at any byte.
    if (const int64_t limit = SizeLimit(); limit > before && limit < at + count)
        os::StoreLittleEndian(note + kLimitAt, static_cast<uint64_t>(limit), 8);
    if (os::SetFileNote(data, kName, note, sizeof note)) {
        m_set = true;
        return;
    }
    // A file system that keeps no notes is not asked again while open.
    if (errno == ENOTSUP || errno == EOPNOTSUPP)
        m_unable = true;
}

int64_t KqGrowthNote::SizeLimit()
{
    if (m_sizeLimit == -2)
        m_sizeLimit = os::FileSizeLimit();
    return m_sizeLimit;
}

bool KqGrowthNote::LimitStops(int64_t at, int64_t count)
{
    const int64_t limit = SizeLimit();
    return limit > at && limit < at + count;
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
    m_sizeLimit = -2;
}

bool KqGrowthNote::CutShort(int data, int64_t start, int64_t size)
{
    uint8_t note[kSize] = {};
    const int64_t length = os::GetFileNote(data, kName, note, sizeof note);
    if (length != kSize && length != kPagelessSize)
        return false;
    const auto before = static_cast<int64_t>(os::LoadLittleEndian(note + kSizeAt, 8));
    const auto end = static_cast<int64_t>(os::LoadLittleEndian(note + kEndAt, 8));
    if (!(before <= start && size < end))
        return false;
    if (length == kPagelessSize)
        return size % os::PageSize() == 0;
    const auto memory = static_cast<int64_t>(os::LoadLittleEndian(note + kMemoryAt, 4));
    const auto page = static_cast<int64_t>(os::LoadLittleEndian(note + kPageAt, 4));
    if (!IsPageSize(page) || memory >= page)
        return false;
    const auto limit = static_cast<int64_t>(os::LoadLittleEndian(note + kLimitAt, 8));
    // A page end of the file, or of the memory the write copied from, or
    // the writer's size limit.
    return size % page == 0 || (memory + size - before) % page == 0 ||
           (limit != 0 && size == limit);
}

bool KqGrowthNote::IsOn(int data)
{
    uint8_t bytes[kSize] = {};
    return os::GetFileNote(data, kName, bytes, sizeof bytes) >= 0;
}

void KqGrowthNote::Remove(int data) { (void)os::RemoveFileNote(data, kName); }
