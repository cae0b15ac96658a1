#include "grid/support/Tsmbcs.h"

const bool MultiByteLocale = true;

namespace {

const unsigned char CR = 13;
const unsigned char LF = 10;

unsigned char ByteAt(const char *s, int32_t i) { return static_cast<unsigned char>(s[i]); }

// The length a lead byte announces.
int32_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    return 2;
}

} // namespace

int32_t CharLengthAt(const char *s, int32_t i)
{
    unsigned char lead = ByteAt(s, i);
    if (lead == 0)
        return 0;
    if (!IsLeadByte(lead))
        return 1;
    int32_t want = SequenceLength(lead);
    int32_t length = 1;
    while (length < want && IsTrailByte(ByteAt(s, i + length)))
        ++length;
    return length;
}

bool EndOfText(const char *s, int32_t i) { return s[i] == 0; }

bool EofLineChar(const char *s, int32_t i)
{
    unsigned char b = ByteAt(s, i);
    return b == CR || b == LF;
}

bool GetEofLine(const char *s, int32_t &i)
{
    if (!EofLineChar(s, i))
        return false;
    unsigned char first = ByteAt(s, i);
    unsigned char second = ByteAt(s, i + 1);
    i += (second == CR || second == LF) && second != first ? 2 : 1;
    return true;
}

int32_t NextCharCount(const char *s, int32_t i)
{
    int32_t at = i;
    if (GetEofLine(s, at))
        return at - i;
    return CharLengthAt(s, i);
}

int32_t PrevCharCount(const char *s, int32_t n)
{
    if (n < 1)
        return 0;
    if (n == 1)
        return 1;
    if (EofLineChar(s, n - 1)) {
        // Line ends pair up from the start of their run, as a walk forward
        // reads them: in CR LF CR the last CR stands alone.
        int32_t start = n - 1;
        while (start > 0 && EofLineChar(s, start - 1))
            --start;
        int32_t last = start;
        for (int32_t at = start; at < n;) {
            last = at;
            GetEofLine(s, at);
        }
        return n - last;
    }
    // Walk back over continuation bytes to the lead byte that owns them.
    int32_t start = n - 1;
    while (start > 0 && n - start < 4 && IsTrailByte(ByteAt(s, start)))
        --start;
    if (start < n - 1 && IsLeadByte(ByteAt(s, start)) && start + CharLengthAt(s, start) == n)
        return n - start;
    return 1;
}

int32_t CompareChar(const char *s1, const char *s2)
{
    // Byte order is the code page's order for UTF-8 lead bytes.
    unsigned char a = static_cast<unsigned char>(*s1);
    unsigned char b = static_cast<unsigned char>(*s2);
    return a < b ? -1 : a > b ? 1 : 0;
}

bool LargerChar(const char *s1, const char *s2) { return CompareChar(s1, s2) > 0; }

bool SmallerChar(const char *s1, const char *s2) { return CompareChar(s1, s2) < 0; }
