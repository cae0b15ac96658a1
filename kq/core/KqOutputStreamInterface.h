// The writing side of every stream of the data library. Code that only
// writes holds this side; the typed writers are built on its one transfer
// operation.
//
// Encodings, all little-endian and unpadded:
//   bool                 1 byte, 0 or 1 (any non-zero byte reads as true)
//   short                2 bytes, two's complement (unsigned short alike)
//   long, int            4 bytes, two's complement (unsigned long alike)
//   unsigned native      8 bytes, unsigned
//   double               8 bytes, IEEE 754 binary64
//   C string             int32 n = length + 1 (0 for a null text), then the
//                        n bytes including the NUL
//   line                 the text's bytes, then CR LF
//   library header       int32 type tag (sign-extended byte), int16 version
#pragma once

#include <cstdint>

class KqString;

class KqOutputStreamInterface
{
public:
    virtual ~KqOutputStreamInterface() = default;

    // Assigns the stream's name to the string and returns it (for messages).
    virtual KqString &GetFileName(KqString &name) = 0;

    // Writes the bytes at the current position and advances it by length.
    virtual void Write(const void *buffer, uint32_t length) = 0;

    void WriteBool(bool value);
    void WriteShort(int16_t value);
    void WriteUnsignedShort(uint16_t value);
    void WriteLong(int32_t value);
    void WriteInt(int32_t value);
    void WriteUnsignedLong(uint32_t value);
    void WriteUnsignedNative(uint64_t value);
    void WriteDouble(double value);

    // A counted text; a null text is written as the count 0 alone.
    void WriteCString(const char *text);
    // The text's bytes, followed by its NUL when withNul is set.
    void WriteString(const char *text, bool withNul);
    // At most maximum bytes of the text; when fewer were written, the
    // terminator follows. A null text counts as empty.
    void WriteString(const char *text, uint32_t maximum, char terminator);
    // The text, then CR LF.
    void WriteLine(const char *text);

    void WriteKqHeader(char type, int16_t version);
};
