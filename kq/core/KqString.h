// The text type of the data library: a NUL-terminated byte text in an owned
// chunk whose capacity grows in blocks. Lengths and positions count bytes.
// The text is reached only through the class, which keeps its length as it
// changes it: the length always equals the position of the first NUL, and
// no operation scans for it to find the end.
//
// Capacity rule: for a wanted length n the capacity becomes the smallest
// multiple of the block size (32) strictly greater than n + 1, and a string's
// buffer is only ever enlarged. A new string has a capacity of 64 bytes.
#pragma once

#include "kq/core/KqArrayPointerObject.h"
#include "kq/core/KqException.h"
#include "kq/core/KqResizableChunk.h"

#include <cstdarg>
#include <cstdint>
#include <memory>

class KqInputStreamInterface;
class KqOutputStreamInterface;

// Stream manipulators of operator<<.
enum KqStringManipulator {
    KqClear = 0,  // empties the string
    KqEndLine = 1 // appends CR LF
};

class KqString : public KqArrayPointerObject
{
public:
    KqString();
    KqString(const char *text);
    explicit KqString(char c);
    KqString(const KqString &other);
    ~KqString() override;
    virtual std::unique_ptr<KqString> Clone() const;

    void Init(int32_t blockSize);

    KqString &Copy(const char *text);
    KqString &operator=(const KqString &other);
    KqString &operator=(const char *text) { return Copy(text); }
    KqString &operator=(char c);
    KqString &operator=(short value);
    KqString &operator=(int value);
    KqString &operator=(long value);

    KqString &Append(const char *text);
    KqString &Append(const KqString &text);
    KqString &Append(char c);
    KqString &Append(short value);
    KqString &Append(int value);
    KqString &Append(long value);
    KqString &Append(unsigned short value);
    KqString &Append(unsigned int value);
    KqString &Append(unsigned long value);
    KqString &Append(double value);

    KqString &operator+=(const char *text) { return Append(text); }
    KqString &operator+=(const KqString &text) { return Append(text); }
    KqString &operator+=(char c) { return Append(c); }
    KqString &operator+=(short value) { return Append(value); }

    KqString &operator<<(const char *text) { return Append(text); }
    KqString &operator<<(const KqString &text) { return Append(text); }
    KqString &operator<<(char c) { return Append(c); }
    KqString &operator<<(short value) { return Append(value); }
    KqString &operator<<(int value) { return Append(value); }
    KqString &operator<<(long value) { return Append(value); }
    KqString &operator<<(unsigned short value) { return Append(value); }
    KqString &operator<<(unsigned int value) { return Append(value); }
    KqString &operator<<(unsigned long value) { return Append(value); }
    KqString &operator<<(double value) { return Append(value); }
    KqString &operator<<(bool value) { return Append(value ? "true" : "false"); }
    KqString &operator<<(KqStringManipulator manipulator);

    int32_t GetLength() const { return m_length; }
    bool GetIsEmpty() const { return GetCString()[0] == '\0'; }
    const char *GetCString() const { return m_chunk.AsPtr<char>(); }
    operator const char *() const { return GetCString(); }
    // The bytes the buffer holds, the NUL included.
    int32_t GetCapacity() const { return static_cast<int32_t>(m_chunk.GetSize()); }
    // Bytes that can be added without growing.
    int32_t GetAvailableLength() const { return GetCapacity() - GetLength() - 1; }

    char GetCharAt(int32_t position) const;
    void SetCharAt(int32_t position, char c);

    bool BeginsWith(const char *text) const;
    bool EndsWith(const char *text) const;
    bool EndsWith(char c) const;

    // The position of the first occurrence at or after start, or with last
    // set of the last one; -1 when there is none.
    int32_t Find(const char *text, int32_t start = 0, bool last = false) const;
    int32_t Find(const KqString &text, int32_t start = 0, bool last = false) const;
    int32_t Find(char c, int32_t start = 0, bool last = false) const;
    // Occurrences of text; overlapping ones count.
    int32_t GetCharCount(const char *text) const;

    bool operator==(const KqString &other) const;
    bool operator==(const char *text) const;
    bool operator!=(const KqString &other) const { return !(*this == other); }
    bool operator!=(const char *text) const { return !(*this == text); }
    bool operator<(const KqString &other) const;

    // length bytes from start, or all from start when length is negative.
    KqString GetSubstring(int32_t start, int32_t length = -1) const;

    KqString &Insert(const char *text, int32_t position);
    KqString &Insert(const KqString &text, int32_t position);
    KqString &Insert(char c, int32_t position, uint16_t count);
    KqString &Remove(int32_t start, int32_t count);
    // Replaces the first occurrence of search, or all of them; replacement
    // texts are never searched again. An empty search text is refused.
    KqString &Replace(const char *search, const char *replacement, bool all);
    KqString &Truncate(uint32_t length);
    KqString &Clear();
    KqString &Deblank();
    KqString &DeblankLeft();
    KqString &DeblankRight();
    KqString &ToUpper();

    KqString &printf(const char *format, ...) KQ_PRINTF_FORMAT(2, 3);
    KqString &vprintf(const char *format, va_list args) KQ_PRINTF_FORMAT(2, 0);

    // The stream form: an int32 length including the NUL, then the bytes.
    void Read(KqInputStreamInterface &stream);
    void Write(KqOutputStreamInterface &stream) const;

    // Grows chunk so that it holds a text of wantedLength bytes and its NUL,
    // by the capacity rule; never shrinks it.
    static void ResizeStringBuffer(int32_t wantedLength, KqResizableChunk &chunk,
                                   int32_t blockSize = 32);

private:
    char *Buffer() { return m_chunk.AsPtr<char>(); }
    KqString &AppendBytes(const char *text, int32_t length, const char *method);
    KqString &AppendNumber(const char *format, const char *method, ...) KQ_PRINTF_FORMAT(2, 4);
    KqString &InsertBytes(const char *text, int32_t length, int32_t position, const char *method);
    void CheckPosition(int32_t position) const;

    KqResizableChunk m_chunk;
    int32_t m_blockSize;
    // Bytes before the NUL.
    int32_t m_length = 0;
};

// Functions on plain C texts.

// Cuts bytes with codes up to 32 from the right end (right) and from the left
// end (left); bytes of 128 and above stay. Returns text.
char *KqDeblank(char *text, bool left, bool right);
// Puts text in front of the text in buffer; the buffer must have room.
void KqInsertText(char *buffer, const char *text);
// Puts count copies of c in front of the text in buffer; the buffer must have
// room.
void KqPadLeft(char *buffer, char c, int32_t count);
