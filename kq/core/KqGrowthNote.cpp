#include "kq/core/KqGrowthNote.h"

#include "platform/os/LittleEndian.h"
#include "platform/os/OsFile.h"
#include "platform/os/OsRangeLock.h"

#include <cstring>

namespace {
// Where the fields of the note stand (KqGrowthNote.h).
constexpr int kDeviceAt = 8;
constexpr int kInodeAt = 16;
constexpr int kSizeAt = 24;
constexpr int kEndAt = 32;

bool SameFile(const os::FileStamp &a, const os::FileStamp &b)
{
    return a.device == b.device && a.inode == b.inode;
}
} // namespace

KqGrowthNote::~KqGrowthNote() { Close(); }

bool KqGrowthNote::Hold(int data, const std::string &dataName)
{
    if (m_note != -1)
        return true;
    if (m_unable)
        return false;
    const os::FileStamp written = os::HandleStamp(data);
    const std::string name = NameFor(dataName);
    // A note another writer removes between its open here and the lock is
    // another file than the name leads to by then: it is made again.
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        os::OpenMode mode;
        mode.write = true;
        mode.create = true;
        const int note = os::OpenFile(name, mode);
        if (note < 0)
            break;
        if (os::SetRangeLock(note, os::RangeLockMode::Shared, 0, 1, false) ==
                os::RangeLockResult::Granted &&
            SameFile(os::HandleStamp(note), os::PathStamp(name))) {
            m_note = note;
            m_name = name;
            m_device = written.device;
            m_inode = written.inode;
            return true;
        }
        os::CloseFile(note);
    }
    m_unable = true;
    return false;
}

void KqGrowthNote::Write(int64_t size, int64_t end)
{
    uint8_t bytes[kSize] = {};
    std::memcpy(bytes, kMagic, 8);
    os::StoreLittleEndian(bytes + kDeviceAt, m_device, 8);
    os::StoreLittleEndian(bytes + kInodeAt, m_inode, 8);
    os::StoreLittleEndian(bytes + kSizeAt, static_cast<uint64_t>(size), 8);
    os::StoreLittleEndian(bytes + kEndAt, static_cast<uint64_t>(end), 8);
    // One write of a few bytes at the start of a file: whole or not at all.
    (void)os::WriteNoteAt(m_note, bytes, sizeof bytes, 0);
}

void KqGrowthNote::Before(int data, const std::string &dataName, int64_t size, int64_t end)
{
    if (!Hold(data, dataName))
        return;
    Write(size, end);
    m_set = true;
}

void KqGrowthNote::After()
{
    if (!m_set)
        return;
    Write(0, 0);
    m_set = false;
}

void KqGrowthNote::Clear()
{
    if (m_note == -1 || !m_set)
        return;
    Write(0, 0);
    m_set = false;
}

void KqGrowthNote::Close()
{
    if (m_note == -1) {
        m_unable = false;
        return;
    }
    // Held alone, no other writer uses the note, and none opens it before
    // it is gone: one that opened it meanwhile finds its name leads
    // elsewhere, and makes it again.
    if (!m_set && os::SetRangeLock(m_note, os::RangeLockMode::Exclusive, 0, 1, false) ==
                      os::RangeLockResult::Granted)
        (void)os::RemoveNote(m_name);
    os::CloseFile(m_note);
    m_note = -1;
    m_name.clear();
    m_set = false;
    m_unable = false;
}

bool KqGrowthNote::CutShort(int data, const std::string &dataName, int64_t start, int64_t size)
{
    const int note = os::OpenFile(NameFor(dataName), os::OpenMode());
    if (note < 0)
        return false;
    uint8_t bytes[kSize] = {};
    const int64_t got = os::ReadAt(note, bytes, sizeof bytes, 0);
    os::CloseFile(note);
    if (got != kSize || std::memcmp(bytes, kMagic, 8) != 0)
        return false;
    const os::FileStamp written = os::HandleStamp(data);
    const auto before = static_cast<int64_t>(os::LoadLittleEndian(bytes + kSizeAt, 8));
    const auto end = static_cast<int64_t>(os::LoadLittleEndian(bytes + kEndAt, 8));
    return os::LoadLittleEndian(bytes + kDeviceAt, 8) == written.device &&
           os::LoadLittleEndian(bytes + kInodeAt, 8) == written.inode && before <= start &&
           size < end;
}

void KqGrowthNote::RemoveAbandoned(const std::string &dataName)
{
    const std::string name = NameFor(dataName);
    os::OpenMode mode;
    mode.write = true;
    const int note = os::OpenFile(name, mode);
    if (note < 0)
        return;
    // Held alone, and still under its name: no writer holds it, and one
    // that opens it now finds it gone and makes it again.
    if (os::SetRangeLock(note, os::RangeLockMode::Exclusive, 0, 1, false) ==
            os::RangeLockResult::Granted &&
        SameFile(os::HandleStamp(note), os::PathStamp(name)))
        (void)os::RemoveNote(name);
    os::CloseFile(note);
}
