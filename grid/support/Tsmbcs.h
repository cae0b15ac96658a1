// Stepping through multibyte text. The system code page is UTF-8: a
// character is a lead byte and its continuation bytes, one to four bytes in
// all, and no byte of a longer character is ever taken for a space, a line
// break or the terminator. Positions are byte offsets into a zero-terminated
// string.
#pragma once

#include <cstdint>

// True when the code page has characters longer than one byte (always here).
extern const bool MultiByteLocale;

// The byte starts a character of more than one byte.
inline bool IsLeadByte(unsigned char byte) { return byte >= 0xC0 && byte <= 0xF7; }
// The byte continues a character begun by a lead byte.
inline bool IsTrailByte(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// Bytes of the character that starts at i, not counting line breaks
// specially: 0 at the terminator; a lead byte counts its continuation bytes
// as far as they are present, so a truncated character never runs past the
// terminator.
int32_t CharLengthAt(const char *s, int32_t i);

// The byte at i is the terminator.
bool EndOfText(const char *s, int32_t i);
// The byte at i is a CR (13) or LF (10).
bool EofLineChar(const char *s, int32_t i);
// When a line break starts at i, steps i over it and answers true. CR LF and
// LF CR are one break of two bytes; CR CR and LF LF are two breaks.
bool GetEofLine(const char *s, int32_t &i);
// Bytes of the character at i: 0 at the terminator, 1 or 2 for a line
// break, the character's length otherwise.
int32_t NextCharCount(const char *s, int32_t i);
// Bytes of the character that ends at n: 0 for n < 1, 2 for a two-byte
// line break, the character's length otherwise.
int32_t PrevCharCount(const char *s, int32_t n);
// Compares the first byte of each text: -1, 0 or 1.
int32_t CompareChar(const char *s1, const char *s2);
bool LargerChar(const char *s1, const char *s2);
bool SmallerChar(const char *s1, const char *s2);
