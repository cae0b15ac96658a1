/*
 * Holds a growable, NUL-terminated byte string together with its cached length, and adds a few
 * helpers for plain C buffers. Most edits end up in AppendBytes, InsertBytes or Copy, which call
 * ResizeStringBuffer when the text and its NUL would not fit. The rule shared by the edits is that
 * m_length equals the number of bytes before the first NUL in m_chunk, so code that writes through
 * Buffer() must update both. Pointers into the buffer stop being usable once it is resized or
 * swapped, which is why several methods deal specially with text that lies inside the string
 * itself.
 */
#include "kq/core/KqString.h"

#include "kq/core/KqAlloc.h"
#include "kq/core/KqMemoryException.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

const char kClass[] = "KqString";
// Capacity requests are rounded to whole blocks of this many bytes; it must not be 0, because
// ResizeStringBuffer divides by it.
constexpr int32_t kDefaultBlockSize = 32;

// Room for the "%-lf" text of any double: up to 309 integer digits, a sign,
// a point and six decimals.
constexpr size_t kNumberBufferSize = 400;

int32_t TextLength(const char *text) { return static_cast<int32_t>(std::strlen(text)); }

} // namespace

// Init passes the block size as the wanted length, so a new string asks for (32 + 1) / 32 + 1 = 2
// blocks, 64 bytes.
KqString::KqString() : m_blockSize(kDefaultBlockSize) { Init(kDefaultBlockSize); }

KqString::KqString(const char *text) : KqString() { Copy(text); }

// A c of 0 gives the empty string, since Copy measures the text up to its first NUL.
KqString::KqString(char c) : KqString()
{
    const char text[2] = {c, '\0'};
    Copy(text);
}

KqString::KqString(const KqString &other)
    : KqArrayPointerObject(), m_chunk(other.m_chunk), m_blockSize(other.m_blockSize),
      m_length(other.m_length)
{
}

KqString::~KqString() = default;

std::unique_ptr<KqString> KqString::Clone() const { return std::make_unique<KqString>(*this); }

// Grows chunk so that it can hold wantedLength characters and the NUL; it never shrinks it. The
// rounding leaves at least one byte more than needed: with blocks of 32, a length of 30 asks for
// 32 bytes and a length of 31 already asks for 64. The chunk is a parameter because vprintf also
// grows a temporary one.
void KqString::ResizeStringBuffer(int32_t wantedLength, KqResizableChunk &chunk, int32_t blockSize)
{
    KqWithCallpath("ResizeStringBuffer()", kClass, [&] {
        if (wantedLength <= 0)
            KqThrowException("lNewLength, value=%d, must be greater than 0.", kClass, wantedLength);
        // Computed in 64 bits, because adding 1 to the wanted length and rounding up can both pass
        // INT32_MAX. Such a result ends in the exception below instead of wrapping to a small or
        // negative size.
        int64_t capacity = (static_cast<int64_t>(wantedLength) + 1) / blockSize + 1;
        capacity *= blockSize;
        if (capacity > INT32_MAX) {
            char message[128];
            std::snprintf(message, sizeof message, "Out of memory - tried to allocate %d bytes.",
                          wantedLength);
            KqReleaseEmergencyReserve();
            throw KqMemoryException(message);
        }
        if (capacity > static_cast<int64_t>(chunk.GetSize()))
            chunk.Resize(static_cast<int32_t>(capacity));
    });
}

void KqString::Init(int32_t blockSize)
{
    KqWithCallpath("Init()", kClass, [&] {
        m_blockSize = blockSize;
        ResizeStringBuffer(blockSize, m_chunk, m_blockSize);
        Buffer()[0] = '\0';
        m_length = 0;
    });
}

// Replaces the contents; a null text clears the string rather than being an error, unlike in
// Append and Insert.
KqString &KqString::Copy(const char *text)
{
    return KqWithCallpath("Copy()", kClass, [&]() -> KqString & {
        if (text == nullptr)
            return Clear();
        int32_t length = TextLength(text);
        // A text inside this buffer is shorter than the capacity, so the
        // buffer does not move under it.
        if (length >= GetCapacity())
            ResizeStringBuffer(length, m_chunk, m_blockSize);
        // The text may be a tail of this same buffer, so the ranges can overlap and memcpy would
        // not do. The extra byte carries the NUL along.
        std::memmove(Buffer(), text, static_cast<size_t>(length) + 1);
        m_length = length;
        return *this;
    });
}

KqString &KqString::operator=(const KqString &other)
{
    if (this != &other) {
        m_chunk = other.m_chunk;
        m_blockSize = other.m_blockSize;
        m_length = other.m_length;
    }
    return *this;
}

KqString &KqString::operator=(char c)
{
    const char text[2] = {c, '\0'};
    return Copy(text);
}

KqString &KqString::operator=(short value) { return Clear().Append(value); }

KqString &KqString::operator=(int value) { return Clear().Append(value); }

KqString &KqString::operator=(long value) { return Clear().Append(value); }

// Shared end of the Append family, also used to build results in GetSubstring and Replace. It
// takes a length because the text may be a slice with no NUL after it; the slice must not contain
// a NUL, or m_length would count bytes past the end of the text. The method name is passed on to
// KqWithCallpath.
KqString &KqString::AppendBytes(const char *text, int32_t length, const char *method)
{
    return KqWithCallpath(method, kClass, [&]() -> KqString & {
        int32_t oldLength = GetLength();
        // The 1 keeps room for the NUL: with a capacity of 64 and 60 characters held, 3 more still
        // fit.
        if (GetCapacity() - oldLength - 1 < length) {
            // A text inside this buffer must be found again after it moves.
            const char *start = Buffer();
            bool inside = text >= start && text < start + GetCapacity();
            ptrdiff_t offset = text - start;
            int64_t capacity = GetCapacity();
            // Growth is at least the current capacity up to 1024 bytes, so that many small appends
            // do not each resize. With capacity 64, 60 characters held and 10 to add, it is max(10
            // + 5, 64) = 64, so 128 is wanted and rounding asks for 160.
            int64_t wanted = capacity + std::max<int64_t>(length + std::min(length / 2, 1024),
                                                          std::min<int64_t>(capacity, 1024));
            // The clamp keeps the cast in range. A request of INT32_MAX - 1 always rounds up past
            // INT32_MAX, so ResizeStringBuffer throws its out-of-memory exception for it.
            ResizeStringBuffer(static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX - 1)),
                               m_chunk, m_blockSize);
            if (inside)
                text = Buffer() + offset;
        }
        char *end = Buffer() + oldLength;
        std::memmove(end, text, static_cast<size_t>(length));
        // Written separately, since the source need not end in a NUL; when a string's own tail is
        // appended, the copy has just overwritten the old one.
        end[length] = '\0';
        m_length = oldLength + length;
        return *this;
    });
}

KqString &KqString::Append(const char *text)
{
    if (text == nullptr) {
        KqWithCallpath("Append(char *)", kClass,
                       [] { KqThrowException("null pointer: pString", kClass); });
    }
    return AppendBytes(text, TextLength(text), "Append(char *)");
}

KqString &KqString::Append(const KqString &text)
{
    // Appending a string to itself leaves it unchanged.
    if (&text == this)
        return *this;
    // Only the string object itself is skipped above. Appending its GetCString() goes through the
    // pointer overload instead and does double the text.
    return AppendBytes(text.GetCString(), text.GetLength(), "Append(char *)");
}

// A NUL is ignored, because storing it would make the length count a byte beyond the visible end.
KqString &KqString::Append(char c)
{
    if (c == '\0')
        return *this;
    return AppendBytes(&c, 1, "Append(char *)");
}

// The format comes before the method name because va_start needs the last fixed parameter. The
// value must have the type the format names after default promotion, so a short arrives as an int
// and matches "%-d".
KqString &KqString::AppendNumber(const char *format, const char *method, ...)
{
    char text[kNumberBufferSize];
    va_list args;
    va_start(args, method);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    KqDeblank(text, true, true);
    return AppendBytes(text, TextLength(text), method);
}

KqString &KqString::Append(short value) { return AppendNumber("%-d", "Append(short)", value); }

KqString &KqString::Append(int value) { return AppendNumber("%-d", "Append(int)", value); }

KqString &KqString::Append(long value) { return AppendNumber("%-ld", "Append(long)", value); }

KqString &KqString::Append(unsigned short value)
{
    return AppendNumber("%-hu", "Append(unsigned short)", value);
}

KqString &KqString::Append(unsigned int value)
{
    return AppendNumber("%-u", "Append(unsigned int)", value);
}

KqString &KqString::Append(unsigned long value)
{
    return AppendNumber("%-lu", "Append(unsigned long)", value);
}

// Gives six decimals whatever the value: 2.5 becomes "2.500000" and 0.0000001 becomes "0.000000".
KqString &KqString::Append(double value) { return AppendNumber("%-lf", "Append(double)", value); }

// The line end is CR LF on every platform. A manipulator other than the two handled here leaves
// the string unchanged.
KqString &KqString::operator<<(KqStringManipulator manipulator)
{
    switch (manipulator) {
    case KqClear:
        return Clear();
    case KqEndLine:
        return Append("\r\n");
    }
    return *this;
}

// Accepts 0 to length - 1, so the terminating NUL cannot be reached and an empty string rejects
// every position. Must be called inside a method that is about to index the buffer.
void KqString::CheckPosition(int32_t position) const
{
    int32_t length = GetLength();
    if (position < 0 || position >= length)
        KqThrowException("index (value=%d) is out of range, [%d, %d]", kClass, position, 0,
                         length - 1);
}

char KqString::GetCharAt(int32_t position) const
{
    return KqWithCallpath("GetCharAt", kClass, [&] {
        CheckPosition(position);
        return GetCString()[position];
    });
}

void KqString::SetCharAt(int32_t position, char c)
{
    KqWithCallpath("SetCharAt()", kClass, [&] {
        CheckPosition(position);
        Buffer()[position] = c;
        // A NUL ends the text there.
        if (c == '\0')
            m_length = position;
    });
}

// The length is tested first so that memcmp does not read past this string's text. An empty text
// matches every string.
bool KqString::BeginsWith(const char *text) const
{
    return KqWithCallpath("BeginsWith()", kClass, [&] {
        if (text == nullptr)
            KqThrowException("null pointer: sString", kClass);
        size_t length = std::strlen(text);
        return static_cast<size_t>(GetLength()) >= length &&
               std::memcmp(GetCString(), text, length) == 0;
    });
}

bool KqString::EndsWith(const char *text) const
{
    return KqWithCallpath("EndsWith()", kClass, [&] {
        if (text == nullptr)
            KqThrowException("null pointer: sString", kClass);
        int32_t length = TextLength(text);
        int32_t ownLength = GetLength();
        // The length test must come first: with a longer text, ownLength - length is negative and
        // the comparison would start before the buffer.
        return ownLength >= length && std::memcmp(GetCString() + ownLength - length, text,
                                                  static_cast<size_t>(length)) == 0;
    });
}

// A c of 0 becomes the empty text, for which the answer is true.
bool KqString::EndsWith(char c) const
{
    const char text[2] = {c, '\0'};
    return EndsWith(text);
}

// Answers the 0-based position of the first occurrence at or after start, or of the last one when
// last is set, and -1 when there is none. Start may equal the length, where only the empty text is
// found. In "aaaa", the last "aa" is reached by way of 0 and 1 and answered as 2.
int32_t KqString::Find(const char *text, int32_t start, bool last) const
{
    return KqWithCallpath("Find()", kClass, [&] {
        if (text == nullptr)
            KqThrowException("null pointer: sString", kClass);
        int32_t length = GetLength();
        if (start < 0 || start > length)
            KqThrowException("lStart (value=%d) is past end of string (length=%d)", kClass, start,
                             length);
        const char *buffer = GetCString();
        const char *found = std::strstr(buffer + start, text);
        if (found == nullptr)
            return -1;
        // The loop's bound on position matters for an empty text, which matches everywhere up to
        // the NUL: once position equals the length, another step would search beyond the
        // terminator.
        int32_t position = static_cast<int32_t>(found - buffer);
        // Occurrences may overlap, so the next search starts one byte on.
        while (last && position < length) {
            found = std::strstr(buffer + position + 1, text);
            if (found == nullptr)
                break;
            position = static_cast<int32_t>(found - buffer);
        }
        return position;
    });
}

int32_t KqString::Find(const KqString &text, int32_t start, bool last) const
{
    return Find(text.GetCString(), start, last);
}

int32_t KqString::Find(char c, int32_t start, bool last) const
{
    const char text[2] = {c, '\0'};
    return Find(text, start, last);
}

// Counts occurrences of the whole text, not of its single characters, and overlapping ones count
// separately: "aa" occurs 3 times in "aaaa".
int32_t KqString::GetCharCount(const char *text) const
{
    return KqWithCallpath("GetCharCount()", kClass, [&] {
        if (text == nullptr)
            KqThrowException("null pointer: pFindChars", kClass);
        // The empty text occurs nowhere.
        if (*text == '\0')
            return 0;
        int32_t count = 0;
        const char *buffer = GetCString();
        for (const char *found = std::strstr(buffer, text); found != nullptr;
             found = std::strstr(found + 1, text))
            ++count;
        return count;
    });
}

bool KqString::operator==(const KqString &other) const
{
    return std::strcmp(GetCString(), other.GetCString()) == 0;
}

// A null text equals no string, not even an empty one.
bool KqString::operator==(const char *text) const
{
    return text != nullptr && std::strcmp(GetCString(), text) == 0;
}

// Orders by byte value, as strcmp does, so case matters and "Z" comes before "a".
bool KqString::operator<(const KqString &other) const
{
    return std::strcmp(GetCString(), other.GetCString()) < 0;
}

// A negative length means the rest of the string from start. A start equal to the length is
// allowed and gives an empty result.
KqString KqString::GetSubstring(int32_t start, int32_t length) const
{
    return KqWithCallpath("GetSubstring()", kClass, [&] {
        int32_t ownLength = GetLength();
        if (start < 0 || start > ownLength)
            KqThrowException("lStart (value=%d) must not be greater than GetLength (value=%d)",
                             kClass, start, ownLength);
        if (length < 0)
            length = ownLength - start;
        // Compared by subtraction, since start + length could overflow; start is already known to
        // lie within the string.
        if (length > ownLength - start)
            KqThrowException("Substring length (value=%d) must be less than or equal to "
                             "GetLength (value=%d) minus lStart (value=%d).",
                             kClass, length, ownLength, start);
        KqString result;
        result.AppendBytes(GetCString() + start, length, "Append(char *)");
        return result;
    });
}

// Opens a gap by moving the tail up, then fills it. Position may equal the length, which appends.
// Inserting "XY" at 1 in "abc" moves "bc" and its NUL up by 2 and gives "aXYbc". The position is
// checked even when there is nothing to insert.
KqString &KqString::InsertBytes(const char *text, int32_t length, int32_t position,
                                const char *method)
{
    return KqWithCallpath(method, kClass, [&]() -> KqString & {
        int32_t ownLength = GetLength();
        if (position < 0 || position > ownLength)
            KqThrowException("lPosition (value=%d) is invalid for string of length=%d.", kClass,
                             position, ownLength);
        if (length == 0)
            return *this;
        const char *start = Buffer();
        if (text >= start && text < start + GetCapacity()) {
            // The text would move under the insertion: insert a copy.
            KqString copy;
            copy.AppendBytes(text, length, "Append(char *)");
            // The copy has a buffer of its own, so this recursion goes one level deep.
            return InsertBytes(copy.GetCString(), length, position, method);
        }
        if (GetAvailableLength() < length)
            ResizeStringBuffer(GetCapacity() + length, m_chunk, m_blockSize);
        char *at = Buffer() + position;
        std::memmove(at + length, at, static_cast<size_t>(ownLength - position) + 1);
        std::memcpy(at, text, static_cast<size_t>(length));
        m_length = ownLength + length;
        return *this;
    });
}

KqString &KqString::Insert(const char *text, int32_t position)
{
    if (text == nullptr) {
        KqWithCallpath("Insert()", kClass,
                       [] { KqThrowException("null pointer: pString", kClass); });
    }
    return InsertBytes(text, TextLength(text), position, "Insert()");
}

KqString &KqString::Insert(const KqString &text, int32_t position)
{
    return InsertBytes(text.GetCString(), text.GetLength(), position, "Insert()");
}

// Inserts c count times. With a count of 0 or a c of 0 the measured text is empty, so only the
// position is checked.
KqString &KqString::Insert(char c, int32_t position, uint16_t count)
{
    return KqWithCallpath("Insert()", kClass, [&]() -> KqString & {
        char *text = static_cast<char *>(KqAllocate(count + 1));
        std::memset(text, c, count);
        text[count] = '\0';
        try {
            InsertBytes(text, TextLength(text), position, "Insert()");
        } catch (...) {
            // InsertBytes throws on a bad position or when memory runs out, and the temporary
            // block has no owner that would release it.
            KqFree(text);
            throw;
        }
        KqFree(text);
        return *this;
    });
}

KqString &KqString::Remove(int32_t start, int32_t count)
{
    return KqWithCallpath("Remove()", kClass, [&]() -> KqString & {
        int32_t length = GetLength();
        // The sum is taken in 64 bits so that a large count cannot wrap around and pass the test.
        if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > length)
            KqThrowException(
                "Cannot remove %d characters starting at position %d from string of length %d.",
                kClass, count, start, length);
        if (count == 0)
            return *this;
        char *at = Buffer() + start;
        // Moves the tail with its NUL: removing 2 at 1 from "abcde" moves the 3 bytes "de" and
        // NUL, leaving "ade".
        std::memmove(at, at + count, static_cast<size_t>(length - start - count) + 1);
        m_length = length - count;
        return *this;
    });
}

// Replaces the first occurrence, or all of them from left to right. The result is built apart and
// copied in at the end, so search and replacement may point into this string.
KqString &KqString::Replace(const char *search, const char *replacement, bool all)
{
    return KqWithCallpath("Replace()", kClass, [&]() -> KqString & {
        if (search == nullptr)
            KqThrowException("null pointer: sOriginal", kClass);
        if (replacement == nullptr)
            KqThrowException("null pointer: sReplace", kClass);
        // An empty search text would be found again at the same place for
        // ever.
        if (*search == '\0')
            KqThrowException("empty text: sOriginal", kClass);
        int32_t searchLength = TextLength(search);
        int32_t replacementLength = TextLength(replacement);
        const char *buffer = GetCString();
        const char *found = std::strstr(buffer, search);
        if (found == nullptr)
            return *this;
        KqString result;
        const char *rest = buffer;
        while (found != nullptr) {
            result.AppendBytes(rest, static_cast<int32_t>(found - rest), "Append(char *)");
            result.AppendBytes(replacement, replacementLength, "Append(char *)");
            // The search goes on behind the match in the old text, so occurrences do not overlap
            // and replacements are not searched again: "aa" to "b" turns "aaa" into "ba", and "a"
            // to "aa" still ends.
            rest = found + searchLength;
            found = all ? std::strstr(rest, search) : nullptr;
        }
        result.AppendBytes(rest, TextLength(rest), "Append(char *)");
        return Copy(result.GetCString());
    });
}

// Can only shorten. A negative argument converts to a huge unsigned value and is rejected by the
// length test.
KqString &KqString::Truncate(uint32_t length)
{
    return KqWithCallpath("Truncate()", kClass, [&]() -> KqString & {
        int32_t ownLength = GetLength();
        if (length > static_cast<uint32_t>(ownLength))
            KqThrowException(
                "ulLength (value=%u) must not be greater than string length (value=%d).", kClass,
                length, ownLength);
        Buffer()[length] = '\0';
        m_length = static_cast<int32_t>(length);
        return *this;
    });
}

// Keeps the buffer, so refilling the string need not allocate.
KqString &KqString::Clear()
{
    Buffer()[0] = '\0';
    m_length = 0;
    return *this;
}

// KqDeblank edits the buffer in place and knows nothing of m_length, so the length has to be
// measured again here and in the two one-sided forms.
KqString &KqString::Deblank()
{
    m_length = TextLength(KqDeblank(Buffer(), true, true));
    return *this;
}

KqString &KqString::DeblankLeft()
{
    m_length = TextLength(KqDeblank(Buffer(), true, false));
    return *this;
}

KqString &KqString::DeblankRight()
{
    m_length = TextLength(KqDeblank(Buffer(), false, true));
    return *this;
}

KqString &KqString::ToUpper()
{
    // The cast to unsigned char is required: toupper is undefined for negative values, which bytes
    // above 127 have where char is signed. Conversion goes byte by byte in the current C locale.
    for (char *c = Buffer(); *c != '\0'; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return *this;
}

// Replaces the contents with the formatted text rather than appending it. The catch is there so
// that va_end runs on the failing path too.
KqString &KqString::printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    try {
        KqWithCallpath("printf()", kClass, [&] { vprintf(format, args); });
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    return *this;
}

// Formats into a temporary chunk, growing it and formatting again if the first try was cut short.
// This string changes only at the swap, so an exception before that leaves its text as it was.
KqString &KqString::vprintf(const char *format, va_list args)
{
    return KqWithCallpath("vprintf()", kClass, [&]() -> KqString & {
        if (format == nullptr)
            KqThrowException("null pointer: sFormat", kClass);
        // Formatting into a copy lets the arguments refer to this string.
        KqResizableChunk formatted(m_chunk);
        va_list first;
        // Formatting uses up a va_list, so each pass works on its own copy of args.
        va_copy(first, args);
        int length = std::vsnprintf(formatted.AsPtr<char>(), formatted.GetSize(), format, first);
        va_end(first);
        if (length < 0)
            KqThrowException("error encountered in call to 'vsnprintf' with format string, "
                             "\"%s\".",
                             kClass, format);
        // vsnprintf answers the length without the NUL, so a length equal to the size is already
        // cut short: 64 characters in 64 bytes lose the last one.
        if (static_cast<uint32_t>(length) >= formatted.GetSize()) {
            ResizeStringBuffer(length + 1, formatted, m_blockSize);
            va_list second;
            va_copy(second, args);
            std::vsnprintf(formatted.AsPtr<char>(), formatted.GetSize(), format, second);
            va_end(second);
        }
        m_chunk.Swap(formatted);
        // A "%c" of 0 ends the text early: the length is up to the first NUL.
        m_length = TextLength(GetCString());
        return *this;
    });
}

// Trims in place and returns the same pointer. Every byte from 1 to 32 counts as blank, so tabs
// and line ends go too; the unsigned casts keep bytes above 127 from looking negative and being
// trimmed.
char *KqDeblank(char *text, bool left, bool right)
{
    if (text == nullptr)
        KqThrowException("null pointer: sString", "KqDeblank");
    // Trimming the right first turns an all-blank text into an empty one, which leaves the left
    // pass nothing to do.
    if (right) {
        size_t length = std::strlen(text);
        while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= 32)
            --length;
        text[length] = '\0';
    }
    if (left) {
        size_t skip = 0;
        while (text[skip] != '\0' && static_cast<unsigned char>(text[skip]) <= 32)
            ++skip;
        if (skip != 0)
            std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    }
    return text;
}

// Puts text in front of the contents of buffer. The caller must provide room for both texts and
// one NUL, and text must not lie in buffer, whose contents move before it is read.
void KqInsertText(char *buffer, const char *text)
{
    size_t length = std::strlen(text);
    std::memmove(buffer + length, buffer, std::strlen(buffer) + 1);
    std::memcpy(buffer, text, length);
}

// The count is the number of characters added, not a final width: "42" padded with '0' and 3
// becomes "00042". The buffer must have room for count more bytes; a count of 0 or less changes
// nothing.
void KqPadLeft(char *buffer, char c, int32_t count)
{
    if (count <= 0)
        return;
    std::memmove(buffer + count, buffer, std::strlen(buffer) + 1);
    std::memset(buffer, c, static_cast<size_t>(count));
}
