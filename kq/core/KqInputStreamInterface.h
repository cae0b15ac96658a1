// The reading side of every stream of the data library. Code that only reads
// holds this side; the typed readers are built on its one transfer operation.
// Binary values are little-endian with no padding; KqOutputStreamInterface.h
// gives the byte layouts.
#pragma once

#include <cstdint>

class KqString;

class KqInputStreamInterface
{
public:
    virtual ~KqInputStreamInterface() = default;

    // Assigns the stream's name to the string and returns it (for messages).
    virtual KqString &GetFileName(KqString &name) = 0;

    // Reads up to length bytes at the current position and advances it by
    // the count returned; with mustRead a short read raises.
    virtual uint32_t Read(void *buffer, uint32_t length, bool mustRead) = 0;

    bool ReadBool();
    int16_t ReadShort();
    uint16_t ReadUnsignedShort();
    int32_t ReadLong();
    int32_t ReadInt();
    uint32_t ReadUnsignedLong();
    uint64_t ReadUnsignedNative();
    double ReadDouble();

    // A counted text (int32 count including the NUL, then the bytes). The
    // old text is released with KqFree; the new one comes from KqAllocate
    // and is owned by the caller. A negative count, or one that runs past
    // the end of the stream, is refused with a KqException and text is left
    // null.
    char *ReadCString(char *&text);

    // One line ending at LF or CR LF; at most size - 1 bytes are stored and
    // the rest of a longer line stays in the stream. Returns the bytes taken
    // from the stream, the line end included (0 at the end of the stream).
    uint32_t ReadLine(char *buffer, uint32_t size);
    // One whole line of any length, without its end.
    uint32_t ReadLine(KqString &line);

    // Bytes up to a terminator (replaced by a NUL), the end of the stream,
    // or maximum bytes (then without a NUL).
    char *ReadString(char *buffer, uint32_t maximum, char terminator);
    // Bytes up to and including the terminator, which must come.
    void ReadString(KqString &text, char terminator);

    // Reads a library header, checks that its tag is the expected type and
    // returns the version.
    int16_t ReadKqHeader(char type);

protected:
    // The bytes a read at the current position would give next that the
    // stream already holds in memory, left in it: ReadLine scans them in
    // place instead of reading a byte at a time. A stream that holds none,
    // or cannot be read, answers 0 and is read through Read.
    virtual uint32_t PeekHeld(const char *&bytes)
    {
        bytes = nullptr;
        return 0;
    }
    // Takes that many of the held bytes, as a read of them would.
    virtual void SkipHeld(uint32_t) {}

private:
    // Reads exactly count bytes of a fixed-width value.
    void ReadExactly(void *buffer, uint32_t count);
    // Reads count bytes (at most 8) exactly and gives their little-endian value.
    uint64_t ReadLittleEndian(int count);
};
