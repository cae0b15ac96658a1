// The buffered file that the whole system reads and writes through. One
// buffer holds a window of the file: sequential reads and writes inside it
// are memory copies, and a window changed by writes ("dirty") is written
// back when the position leaves it, on Flush and Close, and by the
// operations that need the file itself up to date. Positioned reads and
// writes go to the file for the parts of their range outside the window and
// to the buffer for the part inside it, and leave the position alone.
#pragma once

#include <string>

#include "kq/core/KqIOInterfaceWithLocking.h"

class KqIO : public KqIOInterfaceWithLocking
{
public:
    static constexpr int32_t kDefaultBufferSize = 8000;
    static constexpr int32_t kMaximumBufferSize = 1024000;

    KqIO();
    KqIO(const char *name, int flags);
    KqIO(const KqIO &other);
    KqIO &operator=(const KqIO &) = delete;
    ~KqIO() override;

    uint32_t Read(void *buffer, uint32_t length, bool mustRead) override;
    void Write(const void *buffer, uint32_t length) override;
    KqIOInterface *Clone() override;
    KqIOInterface *Clone(const char *name, int flags) override;
    void Close() override;
    void Flush() override;
    const char *GetFileName() override;
    using KqIOInterface::GetFileName;
    // The size on disk: bytes of a dirty window past the end are not counted
    // until they are written back.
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

    // Writes the buffered bytes and waits until the device holds them.
    void Sync();
    // Forgets the bytes written since the window was last written back and
    // reads the window again: after a write the device refused, what the
    // file holds and what this object shows are the same again.
    void DropChanges();
    // Sizes the buffer, kept between the default and the maximum size.
    void SetBufferSize(int32_t size);
    int32_t GetBufferSize() const { return m_capacity; }

private:
    // Writes a dirty window back; the buffer stays dirty when that fails.
    void WriteBack();
    // Makes the window start at the offset and fills it from the file.
    void LoadWindow(nativeint offset);
    // Writes back, then loads the window that follows the current one.
    void LoadNextWindow();
    bool InWindow(nativeint position) const;
    // Moves the position, reloading the window when it leaves it.
    void MoveTo(nativeint position);
    void CopyFrom(const KqIO &other);

    int m_handle = -1;
    int m_flags = 0;
    std::string m_name;
    char *m_buffer = nullptr;
    int32_t m_capacity = 0;
    nativeint m_windowOffset = 0; // file offset of the buffer's first byte
    int32_t m_position = 0;       // current position inside the buffer
    int32_t m_fill = 0;           // valid bytes at the start of the buffer
    bool m_clean = true;          // false while the buffer holds bytes not yet written back
};
