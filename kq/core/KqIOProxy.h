// A stream that stands for another and gives its user a position of its
// own. Its reads and writes are the underlying stream's positioned ones, so
// any number of proxies can walk one stream without disturbing its position
// or its buffer. The proxy owns nothing: the underlying stream must outlive it.
#pragma once

#include "kq/core/KqIOInterface.h"

class KqIOProxy : public KqIOInterface
{
public:
    KqIOProxy(KqIOInterface &underlying, nativeint position = 0);
    KqIOProxy(const KqIOProxy &other) = default;
    KqIOProxy &operator=(const KqIOProxy &other) = default;
    ~KqIOProxy() override;

    uint32_t Read(void *buffer, uint32_t length, bool mustRead) override;
    void Write(const void *buffer, uint32_t length) override;
    // A new proxy on the same stream at the same position.
    KqIOInterface *Clone() override;
    // A stream of the underlying class on another file, not a proxy.
    KqIOInterface *Clone(const char *name, int flags) override;
    void Close() override;
    void Flush() override;
    const char *GetFileName() override;
    using KqIOInterface::GetFileName;
    nativeint GetFileSize64() override;
    using KqIOInterface::GetFileSize;
    bool GetIsEOF() override;
    bool GetIsOpen() override;
    int GetOpenFlags() override;
    void Lock(int mode, nativeint offset, nativeint length) override;
    void Open(const char *name, int flags) override;
    uint32_t ReadFrom(nativeint offset, void *buffer, uint32_t length, bool mustRead) override;
    void Seek64Absolute(nativeint position) override;
    nativeint Seek64FromCurrent(nativeint distance) override;
    nativeint Seek64FromEnd(nativeint distance) override;
    nativeint Tell64() override;
    void Truncate64(nativeint count) override;
    bool TryLock(int mode, nativeint offset, nativeint length) override;
    bool UnLock(int mode, nativeint offset, nativeint length) override;
    void WriteTo(nativeint offset, const void *buffer, uint32_t length) override;

    // Exchanges underlying streams and positions with the other proxy.
    virtual void Swap(KqIOProxy &other);

private:
    KqIOInterface *m_underlying;
    nativeint m_position;
};
