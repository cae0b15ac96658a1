// A blob: a byte string of any length held in memory. It is a random-access
// stream, so whatever reads or writes a file can read or write a blob, and
// the library uses it as its general memory stream.
#pragma once

#include "kq/core/KqIOInterface.h"
#include "kq/core/KqResizableChunk.h"
#include "kq/core/KqString.h"

#include <cstdint>

class KqBlob : public KqIOInterface
{
public:
    explicit KqBlob(const void *bytes = nullptr, uint32_t length = 0);
    KqBlob(const KqBlob &other);
    KqBlob &operator=(const KqBlob &) = delete;
    ~KqBlob() override;

    uint32_t Read(void *buffer, uint32_t length, bool mustRead) override;
    void Write(const void *buffer, uint32_t length) override;
    KqIOInterface *Clone() override;
    // A new, empty blob; neither argument is used.
    KqIOInterface *Clone(const char *name, int flags) override;
    void Close() override {}
    void Flush() override {}
    const char *GetFileName() override { return m_name; }
    using KqIOInterface::GetFileName;
    nativeint GetFileSize64() override { return GetLength(); }
    using KqIOInterface::GetFileSize;
    bool GetIsEOF() override { return m_position >= GetLength(); }
    bool GetIsOpen() override { return true; }
    int GetOpenFlags() override { return KQIO_READ | KQIO_WRITE; }
    void Lock(int, nativeint, nativeint) override {}
    // Reads a whole file into the blob.
    void Open(const char *name, int flags) override;
    uint32_t ReadFrom(nativeint offset, void *buffer, uint32_t length, bool mustRead) override;
    void Seek64Absolute(nativeint position) override;
    nativeint Seek64FromCurrent(nativeint distance) override;
    nativeint Seek64FromEnd(nativeint distance) override;
    nativeint Tell64() override { return m_position; }
    // Cuts count bytes from the end, all of them for 0; the position goes to 0.
    void Truncate64(nativeint count) override;
    bool TryLock(int, nativeint, nativeint) override { return true; }
    bool UnLock(int, nativeint, nativeint) override { return true; }
    void WriteTo(nativeint offset, const void *buffer, uint32_t length) override;

    uint32_t GetLength() const { return m_bytes.GetSize(); }
    const unsigned char *GetBytes() const { return m_bytes.AsPtr<unsigned char>(); }
    // The blob becomes length bytes copied from bytes, or zero bytes when
    // none are given; the position goes to 0.
    void SetBlob(const void *bytes, uint32_t length);
    // The blob becomes exactly length bytes read from the stream.
    void Read(KqInputStreamInterface &stream, uint32_t length);
    void Write(KqOutputStreamInterface &stream);
    using KqIOInterface::Read;
    using KqIOInterface::Write;

private:
    void GrowTo(uint64_t length);

    KqResizableChunk m_bytes;
    uint32_t m_position = 0;
    KqString m_name;
};
