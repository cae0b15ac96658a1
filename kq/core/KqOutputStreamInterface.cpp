/*
 * Turns typed values and texts into bytes for the stream's virtual Write, in the layouts that the
 * reading side takes apart. Fixed-width values share WriteLittleEndian, while texts go out
 * directly. Nothing is buffered here, so a writer that makes several Write calls can leave its
 * first part in the stream when a later one fails.
 */
#include "kq/core/KqOutputStreamInterface.h"

#include "kq/core/KqException.h"
#include "platform/os/LittleEndian.h"

#include <cstring>

namespace {

const char kClass[] = "KqOutputStreamInterface";

// Writes the low count bytes of value, least significant first.
void WriteLittleEndian(KqOutputStreamInterface &stream, uint64_t value, int count)
{
    // Eight bytes hold the widest value, so count must not exceed 8.
    unsigned char bytes[8];
    os::StoreLittleEndian(bytes, value, count);
    stream.Write(bytes, static_cast<uint32_t>(count));
}

} // namespace

void KqOutputStreamInterface::WriteBool(bool value)
{
    KqWithCallpath("WriteBool()", kClass, [&] { WriteLittleEndian(*this, value ? 1 : 0, 1); });
}

void KqOutputStreamInterface::WriteShort(int16_t value)
{
    // The value -2 becomes 0xFFFE and goes out as FE FF.
    KqWithCallpath("WriteShort()", kClass,
                   [&] { WriteLittleEndian(*this, static_cast<uint16_t>(value), 2); });
}

void KqOutputStreamInterface::WriteUnsignedShort(uint16_t value)
{
    KqWithCallpath("WriteUnsignedShort()", kClass, [&] { WriteLittleEndian(*this, value, 2); });
}

void KqOutputStreamInterface::WriteLong(int32_t value)
{
    KqWithCallpath("WriteLong()", kClass,
                   [&] { WriteLittleEndian(*this, static_cast<uint32_t>(value), 4); });
}

void KqOutputStreamInterface::WriteInt(int32_t value)
{
    KqWithCallpath("WriteInt()", kClass, [&] { WriteLong(value); });
}

void KqOutputStreamInterface::WriteUnsignedLong(uint32_t value)
{
    KqWithCallpath("WriteUnsignedLong()", kClass, [&] { WriteLittleEndian(*this, value, 4); });
}

void KqOutputStreamInterface::WriteUnsignedNative(uint64_t value)
{
    KqWithCallpath("WriteUnsignedNative()", kClass, [&] { WriteLittleEndian(*this, value, 8); });
}

void KqOutputStreamInterface::WriteDouble(double value)
{
    KqWithCallpath("WriteDouble()", kClass, [&] {
        uint64_t bits;
        // Copies the bit pattern; a cast would convert the number to an integer and lose its
        // fraction.
        std::memcpy(&bits, &value, sizeof bits);
        WriteLittleEndian(*this, bits, 8);
    });
}

void KqOutputStreamInterface::WriteCString(const char *text)
{
    KqWithCallpath("WriteCString()", kClass, [&] {
        // A null text writes the count 0 and an empty one the count 1 with its NUL, yet
        // ReadCString returns an empty text for both. "abc" writes the count 4 and then four
        // bytes.
        if (text == nullptr) {
            WriteInt(0);
            return;
        }
        uint32_t count = static_cast<uint32_t>(std::strlen(text)) + 1;
        WriteInt(static_cast<int32_t>(count));
        Write(text, count);
    });
}

void KqOutputStreamInterface::WriteString(const char *text, bool withNul)
{
    KqWithCallpath("WriteString()", kClass, [&] {
        // Null is refused here, whereas the bounded overload treats it as empty.
        if (text == nullptr)
            KqGenerateException("Null pointer passed to WriteString", kClass);
        uint32_t count = static_cast<uint32_t>(std::strlen(text));
        Write(text, withNul ? count + 1 : count);
    });
}

void KqOutputStreamInterface::WriteString(const char *text, uint32_t maximum, char terminator)
{
    KqWithCallpath("WriteString()", kClass, [&] {
        uint32_t length = text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text));
        // With a maximum of 5, "abc" takes four bytes, terminator included, with no padding; with
        // a maximum of 3 it takes three and no terminator. ReadString with the same maximum and
        // terminator stops at the same place.
        uint32_t count = length < maximum ? length : maximum;
        if (count > 0)
            Write(text, count);
        if (count < maximum)
            Write(&terminator, 1);
    });
}

void KqOutputStreamInterface::WriteLine(const char *text)
{
    KqWithCallpath("WriteLine()", kClass, [&] {
        if (text != nullptr)
            Write(text, static_cast<uint32_t>(std::strlen(text)));
        // The text is not searched for line ends: an LF inside it makes ReadLine see two lines,
        // and a lone CR makes ReadLine raise.
        Write("\r\n", 2);
    });
}

void KqOutputStreamInterface::WriteKqHeader(char type, int16_t version)
{
    KqWithCallpath("WriteKqHeader()", kClass, [&] {
        // The cast fixes the sign extension whatever the signedness of plain char: a type of 0xE1
        // is stored as E1 FF FF FF.
        WriteInt(static_cast<signed char>(type));
        WriteShort(version);
    });
}
