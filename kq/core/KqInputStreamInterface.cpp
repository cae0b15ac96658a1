/*
 * Builds the typed readers on a stream's one virtual Read. Fixed-width values pass through
 * ReadLittleEndian and ReadExactly, so a short read raises instead of giving a partial value,
 * while the text readers stop at a stored count, a line end or a terminator. No state is kept
 * here: the position belongs to the stream, so values must be read in the order and width in which
 * they were written, and a reader that raises does not move the position back.
 */
#include "kq/core/KqInputStreamInterface.h"

#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIOStreamingException.h"
#include "kq/core/KqString.h"
#include "platform/os/LittleEndian.h"

#include <algorithm>

#include <cstring>

namespace {

const char kClass[] = "KqInputStreamInterface";

// A counted text is read in pieces of at most this many bytes, so that a
// stored count larger than what the stream holds costs no more memory than
// the bytes that are really there.
constexpr uint32_t kCStringPiece = 64 * 1024;

// The line reader of a whole line reads pieces of this size.
constexpr uint32_t kLinePiece = 1024;

} // namespace

// The count must lie between 1 and 8, the size of the local array. The result is unsigned, and the
// signed readers cast it to their own width: the bytes FE FF give 0xFFFE, which ReadShort returns
// as -2.
uint64_t KqInputStreamInterface::ReadLittleEndian(int count)
{
    unsigned char bytes[8];
    ReadExactly(bytes, static_cast<uint32_t>(count));
    return os::LoadLittleEndian(bytes, count);
}

void KqInputStreamInterface::ReadExactly(void *buffer, uint32_t count)
{
    Read(buffer, count, true);
}

bool KqInputStreamInterface::ReadBool()
{
    return KqWithCallpath("ReadBool()", kClass, [&] {
        unsigned char byte = 0;
        ReadExactly(&byte, 1);
        return byte != 0;
    });
}

int16_t KqInputStreamInterface::ReadShort()
{
    return KqWithCallpath("ReadShort()", kClass,
                          [&] { return static_cast<int16_t>(ReadLittleEndian(2)); });
}

uint16_t KqInputStreamInterface::ReadUnsignedShort()
{
    return KqWithCallpath("ReadUnsignedShort()", kClass,
                          [&] { return static_cast<uint16_t>(ReadLittleEndian(2)); });
}

int32_t KqInputStreamInterface::ReadLong()
{
    return KqWithCallpath("ReadLong()", kClass,
                          [&] { return static_cast<int32_t>(ReadLittleEndian(4)); });
}

int32_t KqInputStreamInterface::ReadInt()
{
    return KqWithCallpath("ReadInt()", kClass, [&] { return ReadLong(); });
}

uint32_t KqInputStreamInterface::ReadUnsignedLong()
{
    return KqWithCallpath("ReadUnsignedLong()", kClass,
                          [&] { return static_cast<uint32_t>(ReadLittleEndian(4)); });
}

uint64_t KqInputStreamInterface::ReadUnsignedNative()
{
    return KqWithCallpath("ReadUnsignedNative()", kClass, [&] { return ReadLittleEndian(8); });
}

double KqInputStreamInterface::ReadDouble()
{
    return KqWithCallpath("ReadDouble()", kClass, [&] {
        uint64_t bits = ReadLittleEndian(8);
        double value;
        // The bit pattern is copied, because a cast would convert the integer's numeric value
        // instead.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    });
}

char *KqInputStreamInterface::ReadCString(char *&text)
{
    return KqWithCallpath("ReadCString()", kClass, [&]() -> char * {
        int32_t count = ReadInt();
        // The old text is released only once the count has been read, so a failure in ReadInt
        // leaves the caller's text as it was. From here on text stays null until the new one is
        // complete.
        KqFree(text);
        text = nullptr;
        // A count of 0 is accepted and gives an allocated empty text, not null.
        if (count < 0)
            KqGenerateException("Stored text length %d is negative", kClass, count);

        // The buffer grows only as bytes arrive, so a count that runs past
        // the end of the stream fails with the stream's required-read error
        // before much memory is taken.
        uint32_t capacity = count < static_cast<int32_t>(kCStringPiece) ? count : kCStringPiece;
        // The extra byte is for the NUL set at buffer[count], since the stored bytes need not end
        // in one.
        char *buffer = static_cast<char *>(KqAllocate(static_cast<int32_t>(capacity) + 1));
        try {
            uint32_t done = 0;
            while (done < static_cast<uint32_t>(count)) {
                uint32_t piece = static_cast<uint32_t>(count) - done;
                if (piece > kCStringPiece)
                    piece = kCStringPiece;
                // The capacity doubles but stops at the count. For a count of 200000 it goes
                // 65536, 131072, 200000, and the last piece read is 3392 bytes.
                if (done + piece > capacity) {
                    uint32_t grown = capacity * 2 > static_cast<uint32_t>(count)
                                         ? static_cast<uint32_t>(count)
                                         : capacity * 2;
                    if (grown < done + piece)
                        grown = done + piece;
                    // The larger block is taken before the old one is freed, so if this allocation
                    // throws, buffer still names a live block for the handler below to free.
                    char *larger = static_cast<char *>(KqAllocate(static_cast<int32_t>(grown) + 1));
                    std::memcpy(larger, buffer, done);
                    KqFree(buffer);
                    buffer = larger;
                    capacity = grown;
                }
                Read(buffer + done, piece, true);
                done += piece;
            }
            buffer[count] = '\0';
        } catch (...) {
            KqFree(buffer);
            throw;
        }
        text = buffer;
        return text;
    });
}

// A size of 1 stores only the NUL and returns 0 without reading, so 0 means the end of the stream
// only for sizes of 2 or more.
uint32_t KqInputStreamInterface::ReadLine(char *buffer, uint32_t size)
{
    return KqWithCallpath("ReadLine()", kClass, [&]() -> uint32_t {
        if (size == 0)
            return 0;
        // The two counts differ by the line end: "ab" with CR LF stores 2 and consumes 4.
        uint32_t stored = 0;
        uint32_t consumed = 0;
        char last = '\0';
        bool atLineEnd = false;
        while (stored < size - 1) {
            // The bytes at hand are taken up to the line end or the room
            // left, as the reads of one byte below would take them.
            const char *held = nullptr;
            const uint32_t available = PeekHeld(held);
            if (available > 0) {
                const uint32_t scan = std::min(available, size - 1 - stored);
                uint32_t n = 0;
                while (n < scan && held[n] != '\n' && held[n] != '\r')
                    ++n;
                std::memcpy(buffer + stored, held, n);
                stored += n;
                consumed += n;
                if (n < scan) {
                    last = held[n];
                    atLineEnd = true;
                    // The line end is taken along with the text before it; the held bytes after it
                    // stay for the next read.
                    SkipHeld(n + 1);
                    ++consumed;
                    break;
                }
                SkipHeld(n);
                continue;
            }
            char byte;
            // The end of the stream is no error here: a last line without a line end is returned
            // as it stands.
            if (Read(&byte, 1, false) == 0)
                break;
            ++consumed;
            if (byte == '\n' || byte == '\r') {
                last = byte;
                atLineEnd = true;
                break;
            }
            buffer[stored++] = byte;
        }
        // The LF is fetched through Read, because it may lie beyond the bytes that were held. This
        // happens only when the CR was met inside the loop: if the text fills the buffer exactly,
        // its line end stays in the stream and the next call returns an empty line.
        if (atLineEnd && last == '\r') {
            char next;
            if (Read(&next, 1, false) == 0 || next != '\n')
                KqGenerateException(
                    "Return character not followed by newline; unknown end of line type", kClass);
            ++consumed;
        }
        buffer[stored] = '\0';
        return consumed;
    });
}

uint32_t KqInputStreamInterface::ReadLine(KqString &line)
{
    return KqWithCallpath("ReadLine()", "KQInputStreamInterface", [&] {
        line.Clear();
        char piece[kLinePiece];
        uint32_t total = 0;
        for (;;) {
            // This slot holds the last text byte of a full piece, and the preset NUL tells a cut
            // from a line that merely consumes as much. A line of 1021 bytes with CR LF also
            // consumes 1023, but leaves this slot untouched, so it is not taken for cut. A line of
            // exactly 1023 bytes counts as cut, and the next round takes just its end.
            piece[kLinePiece - 2] = '\0';
            uint32_t consumed = ReadLine(piece, kLinePiece);
            total += consumed;
            line.Append(piece);
            // A piece that filled the buffer without meeting a line end was
            // cut; the line goes on in the stream.
            bool cut = consumed == kLinePiece - 1 && piece[kLinePiece - 2] != '\0';
            if (!cut)
                return total;
        }
    });
}

char *KqInputStreamInterface::ReadString(char *buffer, uint32_t maximum, char terminator)
{
    return KqWithCallpath("ReadString()", kClass, [&] {
        for (uint32_t i = 0; i < maximum; ++i) {
            // Bytes are read singly so that nothing past the terminator is taken. At the end of
            // the stream buffer[i] was not filled, so the count must be tested first.
            if (Read(buffer + i, 1, false) == 0 || buffer[i] == terminator) {
                buffer[i] = '\0';
                break;
            }
        }
        return buffer;
    });
}

void KqInputStreamInterface::ReadString(KqString &text, char terminator)
{
    KqWithCallpath("ReadString()", kClass, [&] {
        text.Clear();
        char byte;
        do {
            // The end of the stream before the terminator raises, and text then keeps the bytes
            // gathered so far.
            Read(&byte, 1, true);
            text.Append(byte);
        } while (byte != terminator);
    });
}

int16_t KqInputStreamInterface::ReadKqHeader(char type)
{
    return KqWithCallpath("ReadKqHeader()", kClass, [&] {
        int32_t tag = ReadInt();
        // Only the low byte is compared, with both sides as signed char so that the signedness of
        // plain char does not matter. On a mismatch the four tag bytes are already consumed.
        if (static_cast<signed char>(tag & 0xFF) != static_cast<signed char>(type))
            throw KqIOStreamingException("Invalid header found", kClass);
        return ReadShort();
    });
}
