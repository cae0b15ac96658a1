#include "grid/support/Tsglib.h"

#include <algorithm>
#include <cstring>

bool ExtentIncludesOverhang = false;

namespace {

const char *OrEmpty(const char *s) { return s ? s : ""; }

int32_t Length(const char *s) { return static_cast<int32_t>(std::strlen(s)); }

// Guards every division by a font's average character width: a font may
// report 0 here.
int32_t AverageWidth(const TtsTextMetrics &metrics) { return std::max(1, metrics.AveCharWidth); }

int32_t WithOverhang(int32_t width, const TtsTextMetrics &metrics)
{
    return width > 0 ? width + metrics.Overhang : width;
}

} // namespace

// ---- Scanning ------------------------------------------------------------

bool IsSpaceChar(const char *s, int32_t i) { return s[i] == ' ' || s[i] == '\t'; }

bool IsTextChar(const char *s, int32_t i)
{
    return !IsSpaceChar(s, i) && !EofLineChar(s, i) && !EndOfText(s, i);
}

int32_t StrNScanEol(const char *s, int32_t n)
{
    for (int32_t i = 0; i < n && !EndOfText(s, i); ++i)
        if (EofLineChar(s, i))
            return i;
    return -1;
}

int32_t StrRNSpaceScan(const char *s, int32_t n)
{
    // UTF-8 continuation bytes are never spaces, so a byte scan is exact.
    for (int32_t i = n - 1; i >= 0; --i)
        if (IsSpaceChar(s, i))
            return i;
    return -1;
}

int32_t StrRNTextScan(const char *s, int32_t n)
{
    int32_t i = n;
    while (i > 0) {
        i -= PrevCharCount(s, i);
        if (IsTextChar(s, i))
            return i;
    }
    return -1;
}

int32_t StrNSkipSpace(const char *s, int32_t n)
{
    int32_t i = 0;
    while (i < n && IsSpaceChar(s, i))
        ++i;
    return i;
}

int32_t NextWordCount(const char *s, int32_t i)
{
    int32_t j = i;
    while (IsTextChar(s, j))
        j += NextCharCount(s, j);
    while (!EndOfText(s, j) && !IsTextChar(s, j))
        j += NextCharCount(s, j);
    return j - i;
}

int32_t PrevWordCount(const char *s, int32_t i)
{
    int32_t j = i;
    while (j > 0 && !IsTextChar(s, j - PrevCharCount(s, j)))
        j -= PrevCharCount(s, j);
    while (j > 0 && IsTextChar(s, j - PrevCharCount(s, j)))
        j -= PrevCharCount(s, j);
    return i - j;
}

bool LastCharIsEofLine(const char *s, int32_t n)
{
    if (!s || n < 1)
        return false;
    return EofLineChar(s, n - PrevCharCount(s, n));
}

bool IsMultiLineText(int32_t height, int32_t lineHeight) { return height - lineHeight >= lineHeight / 3; }

// ---- Character and byte counts -------------------------------------------

void PCountChars(const char *s, int32_t chars, int32_t bytes, int32_t &byteCount,
                 int32_t &charCount, bool fromEnd)
{
    byteCount = 0;
    charCount = 0;
    if (!s || chars <= 0 || bytes <= 0)
        return;
    // Steps whole characters from start within the byte limit.
    auto step = [&](int32_t start, int32_t limitChars, int32_t &outBytes, int32_t &outChars) {
        outBytes = start;
        outChars = 0;
        while (outChars < limitChars) {
            int32_t k = CharLengthAt(s, outBytes);
            if (k == 0 || outBytes + k > bytes)
                break;
            outBytes += k;
            ++outChars;
        }
    };
    if (!fromEnd) {
        step(0, chars, byteCount, charCount);
        return;
    }
    int32_t allBytes = 0;
    int32_t allChars = 0;
    step(0, INT32_MAX, allBytes, allChars);
    int32_t skipBytes = 0;
    int32_t skipChars = 0;
    step(0, std::max(0, allChars - chars), skipBytes, skipChars);
    byteCount = allBytes - skipBytes;
    charCount = allChars - skipChars;
}

int32_t PCharToByteLen(const char *s, int32_t chars, int32_t bytes, bool fromEnd)
{
    if (chars <= 0 || bytes <= 0)
        return 0;
    chars = std::min(chars, bytes);
    if (!MultiByteLocale)
        return chars;
    int32_t byteCount = 0;
    int32_t charCount = 0;
    PCountChars(s, chars, bytes, byteCount, charCount, fromEnd);
    return std::min(byteCount, bytes);
}

int32_t PByteToCharLen(const char *s, int32_t byteCount, int32_t bytes)
{
    if (byteCount <= 0 || bytes <= 0)
        return 0;
    byteCount = std::min(byteCount, bytes);
    if (!MultiByteLocale)
        return byteCount;
    int32_t chars = 0;
    for (int32_t i = 0; i < byteCount;) {
        int32_t k = CharLengthAt(s, i);
        if (k == 0)
            break;
        i += k;
        ++chars;
    }
    return chars;
}

// ---- Measuring -----------------------------------------------------------

int32_t TextLineSpacing(const TtsTextMetrics &) { return 0; }

int32_t TextExtentCorrected(const TtsTextDevice &device, const TtsTextMetrics &metrics,
                            const char *s, int32_t n)
{
    if (n <= 0)
        return 0;
    int32_t width = device.GetTextExtent(s, n);
    if (ExtentIncludesOverhang && width > 0)
        width -= metrics.Overhang;
    return width;
}

void GetPrintCharWidth(const TtsTextDevice &device, const TtsTextMetrics &metrics,
                       const char *s, int32_t n, bool ignoreBreaks, bool addOverhang,
                       int32_t &width)
{
    width = 0;
    s = OrEmpty(s);
    int32_t start = 0;
    int32_t i = 0;
    while (i < n && !EndOfText(s, i)) {
        int32_t at = i;
        if (GetEofLine(s, at)) {
            width += TextExtentCorrected(device, metrics, s + start, i - start);
            if (!ignoreBreaks)
                width += TextExtentCorrected(device, metrics, " ", 1);
            i = start = std::min(at, n);
        } else {
            i += std::max(1, CharLengthAt(s, i));
        }
    }
    width += TextExtentCorrected(device, metrics, s + start, std::min(i, n) - start);
    if (addOverhang)
        width = WithOverhang(width, metrics);
}

bool GetNextLine(const TtsTextDevice &device, const TtsTextMetrics &metrics, const char *s,
                 int32_t width, TAlignment alignment, int32_t &length)
{
    length = 0;
    if (!s || EndOfText(s, 0))
        return false;

    // Right-aligned lines drop the spaces they start with; they still count
    // in the line's length so that the caller steps over them.
    int32_t skipped = 0;
    if (alignment == taRightJustify && IsSpaceChar(s, 0)) {
        skipped = StrNSkipSpace(s, Length(s));
        s += skipped;
    }
    const int32_t total = Length(s);
    auto measure = [&](int32_t n) {
        return WithOverhang(TextExtentCorrected(device, metrics, s, n), metrics);
    };

    // Estimate from the average width, never over a line break.
    int32_t end = PCharToByteLen(s, width / AverageWidth(metrics), total, false);
    int32_t eol = StrNScanEol(s, end);
    if (eol >= 0)
        end = eol;

    // Fit one character at a time.
    int32_t measured = measure(end);
    if (measured < width) {
        while (end < total && !EofLineChar(s, end)) {
            int32_t next = end + CharLengthAt(s, end);
            if (measure(next) > width)
                break;
            end = next;
        }
    } else if (measured > width) {
        while (end > 0 && measure(end) > width)
            end -= PrevCharCount(s, end);
    }

    // Break after the last space when the fit ends inside a word; a word
    // with no space before it is cut where the width ends.
    if (end < total && !IsSpaceChar(s, end) && !EofLineChar(s, end)) {
        int32_t space = StrRNSpaceScan(s, end);
        if (space >= 0)
            end = space + 1;
    }

    if (alignment == taRightJustify && end > 0 && IsSpaceChar(s, end - 1)) {
        // The spaces go to the next line, which skips them.
        int32_t text = StrRNTextScan(s, end);
        end = text >= 0 ? text + CharLengthAt(s, text) : 0;
    } else if (end < total) {
        while (end < total && IsSpaceChar(s, end))
            ++end;
    }

    int32_t afterBreak = end;
    if (GetEofLine(s, afterBreak))
        end = afterBreak;

    // Every line makes progress, even when one character is wider than the
    // width.
    if (skipped == 0 && end == 0)
        end = NextCharCount(s, 0);

    length = skipped + end;
    return length > 0;
}

void GetTextHeight(const TtsTextDevice &device, const char *s, int32_t width,
                   TAlignment alignment, bool wordWrap, int32_t &height, int32_t &lineCount)
{
    s = OrEmpty(s);
    TtsTextMetrics metrics = device.GetTextMetrics();
    lineCount = 1;
    if (wordWrap) {
        lineCount = 0;
        int32_t offset = 0;
        int32_t length = 0;
        while (GetNextLine(device, metrics, s + offset, width - 1, alignment, length)) {
            ++lineCount;
            offset += length;
        }
        lineCount = std::max(1, lineCount);
        if (LastCharIsEofLine(s, Length(s)))
            ++lineCount;
    }
    height = lineCount * (metrics.Height + TextLineSpacing(metrics));
}

void GetTextLines(const TtsTextDevice &device, const char *s, int32_t height, int32_t maxLines,
                  TtsIntegerList &lines, bool wordWrap, TAlignment alignment, int32_t width)
{
    lines.Clear();
    s = OrEmpty(s);
    TtsTextMetrics metrics = device.GetTextMetrics();
    int32_t spacing = TextLineSpacing(metrics);
    if (!wordWrap || !IsMultiLineText(height - spacing, metrics.Height + spacing)) {
        lines.AddItem(0);
        return;
    }
    int32_t offset = 0;
    int32_t length = 0;
    while (GetNextLine(device, metrics, s + offset, width - 1, alignment, length)) {
        if (maxLines > 0 && lines.Count() >= maxLines)
            break;
        lines.AddItem(offset);
        offset += length;
    }
    if (lines.Count() == 0)
        lines.AddItem(0);
    else if (LastCharIsEofLine(s, offset))
        lines.AddItem(offset); // the empty line after a final line break
}

int32_t GetVertTopOffset(int32_t top, const TRect &rect, const TtsIntegerList *lines,
                         const TtsTextMetrics &metrics, TtsVertAlignment alignment,
                         int32_t spacing)
{
    if (!lines)
        return top;
    const int32_t h = metrics.Height;
    const int32_t count = lines->Count();
    if (alignment == vtaBottom) {
        int32_t y = rect.Bottom - h;
        for (int32_t i = 1; i < count && y - (h + spacing) >= top; ++i)
            y -= h + spacing;
        return y;
    }
    if (alignment == vtaCenter) {
        int32_t total = count * (h + spacing);
        if (total + 1 > rect.Bottom - top)
            return top;
        return top + (rect.Bottom - top - total) / 2;
    }
    return top;
}
