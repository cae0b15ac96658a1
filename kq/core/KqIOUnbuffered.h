// A file without a buffer: every read, write and seek goes straight to the
// operating system, so several objects open on one file always see each
// other's bytes.
#pragma once

#include <string>

#include "kq/core/KqIOInterfaceWithLocking.h"

class KqIOUnbuffered : public KqIOInterfaceWithLocking
{
public:
    KqIOUnbuffered();
    KqIOUnbuffered(const char *name, int flags);
    KqIOUnbuffered(const KqIOUnbuffered &other);
    KqIOUnbuffered &operator=(const KqIOUnbuffered &) = delete;
    ~KqIOUnbuffered() override;

    uint32_t Read(void *buffer, uint32_t length, bool mustRead) override;
    void Write(const void *buffer, uint32_t length) override;
    KqIOInterface *Clone() override;
    KqIOInterface *Clone(const char *name, int flags) override;
    // Closes the file; the name stays, so a copy of a closed object opens it again.
    void Close() override;
    void Flush() override;
    const char *GetFileName() override;
    using KqIOInterface::GetFileName;
    nativeint GetFileSize64() override;
    using KqIOInterface::GetFileSize;
    bool GetIsEOF() override;
    bool GetIsOpen() override;
    int GetOpenFlags() override;
    void Open(const char *name, int flags) override;
    uint32_t ReadFrom(nativeint offset, void *buffer, uint32_t length, bool mustRead) override;
    void Seek64Absolute(nativeint position) override;
    nativeint Seek64FromCurrent(nativeint distance) override;
    nativeint Seek64FromEnd(nativeint distance) override;
    nativeint Tell64() override;
    void Truncate64(nativeint count) override;
    void WriteTo(nativeint offset, const void *buffer, uint32_t length) override;
    KqOSLock *CreateOSLock(int mode, nativeint offset, nativeint length) override;

private:
    nativeint SysFileSeek(nativeint distance, int origin);

    int m_handle = -1;
    int m_flags = 0;
    std::string m_name;
};
