// One counted region lock of a file: locking a region already held in the
// same mode only counts a level; the operating system is called on the first
// level and on the release of the last.
#pragma once

#include "kq/core/KqIOInterface.h"

class KqIOLock
{
public:
    KqIOLock(int mode, nativeint offset, nativeint length);
    virtual ~KqIOLock();

    // The operating-system calls: take the region (waiting, or not), release it.
    virtual void TrueLock() = 0;
    virtual bool TrueTryLock() = 0;
    virtual void TrueUnlock() = 0;
    // A lock of the same class with the same mode, offset and length, count 0.
    virtual KqIOLock *Clone() const = 0;

    // Count 0: TrueLock; then one level more.
    void Lock();
    // As Lock, but false (count left at 0) when the region is held elsewhere.
    bool TryLock();
    // Releases one level; true when none is left (also when none was held).
    bool Unlock();
    // Releases the region when held, then describes another with count 0.
    void Reset(int mode, nativeint offset, nativeint length);

    int GetMode() const { return m_mode; }
    nativeint GetOffset() const { return m_offset; }
    nativeint GetLength() const { return m_length; }
    int GetCount() const { return m_count; }
    // One past the last byte; a length of 0 reaches to the end of the range.
    nativeint GetEnd() const;

    // Ordered by offset, then length, both as unsigned values; the mode is no
    // part of the order.
    bool operator<(const KqIOLock &other) const;
    bool operator==(const KqIOLock &other) const;

    // "WRITE" for the write mode, "READ" for any other.
    static const char *ModeName(int mode);

protected:
    KqIOLock(const KqIOLock &other);
    KqIOLock &operator=(const KqIOLock &) = delete;

    int m_mode;
    nativeint m_offset;
    nativeint m_length;
    int m_count = 0;
};
