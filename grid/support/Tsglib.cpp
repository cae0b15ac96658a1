/*
 * Measures text for a cell, breaks it into lines by width and draws it on a canvas with alignment,
 * selection highlight and an accelerator underline. The scanning helpers work on byte offsets, and
 * the line breaker GetNextLine builds on them and on TextExtentCorrected. GetTextHeight,
 * GetTextLines and DisplayText share that breaker, so heights, line starts and drawn lines follow
 * the same rules. DisplayTextLines instead draws from line starts the caller passes in. Corrected
 * widths depend on the global ExtentIncludesOverhang, so InitExtentIncludesOverhang has to run
 * before text is measured for its result to count.
 */
#include "grid/support/Tsglib.h"

#include "platform/vcl/TBitmap.h"

#include <algorithm>
#include <cstring>

// True when the extents the system reports already contain the overhang of a slanted font.
// TextExtentCorrected then takes it off again. It stays false until InitExtentIncludesOverhang has
// run.
bool ExtentIncludesOverhang = false;

namespace {

const char *OrEmpty(const char *s) { return s ? s : ""; }

int32_t Length(const char *s) { return static_cast<int32_t>(std::strlen(s)); }

// Guards every division by a font's average character width: a font may
// report 0 here.
int32_t AverageWidth(const TtsTextMetrics &metrics) { return std::max(1, metrics.AveCharWidth); }

// Adds the overhang once for a whole run of text. A width of 0 stays 0, so empty text takes no
// room.
int32_t WithOverhang(int32_t width, const TtsTextMetrics &metrics)
{
    return width > 0 ? width + metrics.Overhang : width;
}

} // namespace

// ---- Scanning ------------------------------------------------------------

bool IsSpaceChar(const char *s, int32_t i) { return s[i] == ' ' || s[i] == '\t'; }

// The end of the text does not count as a text character, which is what stops the first loop of
// NextWordCount at the terminator.
bool IsTextChar(const char *s, int32_t i)
{
    return !IsSpaceChar(s, i) && !EofLineChar(s, i) && !EndOfText(s, i);
}

// Returns the offset of the first line break byte within n bytes, or -1. The scan also stops at
// the end of the text, so n may be larger than what is left.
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

// Steps back by whole characters, so the result is the first byte of the last text character
// before n. GetNextLine relies on this when it adds that character's length to find where the text
// ends.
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

// Returns the bytes from i to the start of the next word: the rest of the current word, then the
// gap after it. Line breaks belong to the gap. In "ab  cd" from 0 the first loop stops at 2 and
// the second at 4, so the result is 4.
int32_t NextWordCount(const char *s, int32_t i)
{
    int32_t j = i;
    while (IsTextChar(s, j))
        j += NextCharCount(s, j);
    while (!EndOfText(s, j) && !IsTextChar(s, j))
        j += NextCharCount(s, j);
    return j - i;
}

// The mirror of NextWordCount: first back over the gap, then back to the start of the word before
// it. In "ab  cd" the result is 2 from offset 6, and 4 from offset 4.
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

bool IsMultiLineText(int32_t height, int32_t lineHeight)
{
    // A second line counts once at least a third of it is visible. With a line height of 16 the
    // third is 5, so a height of 21 is multi-line and 20 is not.
    return height - lineHeight >= lineHeight / 3;
}

// ---- Character and byte counts -------------------------------------------

void PCountChars(const char *s, int32_t chars, int32_t bytes, int32_t &byteCount,
                 int32_t &charCount, bool fromEnd)
{
    // Both results are set before the early return, so null text or a limit of zero or less gives
    // 0 and 0.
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
            // A character that would cross the byte limit is left out whole, so the count of bytes
            // ends on a character boundary.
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
    // Counting from the end still walks forward, so the boundaries are the same as in a forward
    // count. All characters are counted first, then the ones to skip, and the difference is the
    // tail. With 5 characters in 7 bytes and 2 wanted, the first 3 are skipped; if they take 3
    // bytes, the result is 4 bytes.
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
    // A character takes at least one byte, so there cannot be more characters than bytes. In a
    // single-byte locale this minimum is already the answer and s is not read, so bytes must not
    // exceed the text's real length.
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
    // A character that starts before byteCount counts even if it ends after it: one byte into a
    // two-byte character gives 1. PCountChars differs here and leaves such a character out.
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

// Returns a width without overhang, whichever way the system reports extents. Widths of
// neighbouring pieces can then be added up, and the overhang is added once at the end by
// WithOverhang.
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

// Measures the text as if it stood on one line. The pieces between line breaks are summed, and
// each break adds the width of one space unless ignoreBreaks is set, which matches how
// DisplaySingleLine draws breaks.
void GetPrintCharWidth(const TtsTextDevice &device, const TtsTextMetrics &metrics, const char *s,
                       int32_t n, bool ignoreBreaks, bool addOverhang, int32_t &width)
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
            // A two-byte break may reach past n when n falls between its bytes. The limit keeps
            // the last piece from getting a negative length.
            i = start = std::min(at, n);
        } else {
            i += std::max(1, CharLengthAt(s, i));
        }
    }
    width += TextExtentCorrected(device, metrics, s + start, std::min(i, n) - start);
    if (addOverhang)
        width = WithOverhang(width, metrics);
}

// Finds the byte length of the line starting at s, including its line break and the spaces it
// absorbs, so a caller reaches the next line by adding length to its offset. Returns false for
// null or at the end of the text. The steps are an estimate, a fit by character, a move back to a
// word boundary, then the spaces and the break.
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
    // The estimate ignores breaks, so it is cut back to the first one. The growing loop below
    // stops at a break as well.
    int32_t eol = StrNScanEol(s, end);
    if (eol >= 0)
        end = eol;

    // Fit one character at a time.
    int32_t measured = measure(end);
    // Only one direction is needed: a short estimate grows while the next character still fits,
    // and a long one shrinks until it fits. Each step measures the whole line from its start
    // instead of adding up single characters.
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
        // In "hello world" with a fit ending at 8, the last space is at 5, so end becomes 6 and
        // the next line starts with "world".
        int32_t space = StrRNSpaceScan(s, end);
        if (space >= 0)
            end = space + 1;
    }

    if (alignment == taRightJustify && end > 0 && IsSpaceChar(s, end - 1)) {
        // The spaces go to the next line, which skips them.
        int32_t text = StrRNTextScan(s, end);
        // Continuing the example, end 6 has a space before it and the last text character is at 4,
        // so end becomes 5. The next call then skips the space and includes it in its own length.
        end = text >= 0 ? text + CharLengthAt(s, text) : 0;
    } else if (end < total) {
        // For the other alignments the spaces after the fit stay on this line even if they run
        // past the width, so the next line does not start with them.
        while (end < total && IsSpaceChar(s, end))
            ++end;
    }

    // A break right after the fit belongs to this line. Without this step the next call would find
    // it at its start and report an extra empty line.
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

void GetTextHeight(const TtsTextDevice &device, const char *s, int32_t width, TAlignment alignment,
                   bool wordWrap, int32_t &height, int32_t &lineCount)
{
    s = OrEmpty(s);
    TtsTextMetrics metrics = device.GetTextMetrics();
    lineCount = 1;
    if (wordWrap) {
        lineCount = 0;
        int32_t offset = 0;
        int32_t length = 0;
        // One pixel less than width, the same reduction GetTextLines and DisplayText make. Keep
        // the three in step, or the height will not match the lines drawn.
        while (GetNextLine(device, metrics, s + offset, width - 1, alignment, length)) {
            ++lineCount;
            offset += length;
        }
        lineCount = std::max(1, lineCount);
        // The loop counts a break with the line it ends, so a final break needs one more line for
        // the empty line after it: "a" and a break make 2 lines.
        if (LastCharIsEofLine(s, Length(s)))
            ++lineCount;
    }
    height = lineCount * (metrics.Height + TextLineSpacing(metrics));
}

// Fills the list with the byte offset where each line starts. The list is never left empty: text
// that is empty, not wrapped or too low for a second line gives the single entry 0. A maxLines of
// 0 or less sets no limit.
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

// Returns the y of the first line. Without a list the number of lines is unknown, so the result is
// just top.
int32_t GetVertTopOffset(int32_t top, const TRect &rect, const TtsIntegerList *lines,
                         const TtsTextMetrics &metrics, TtsVertAlignment alignment, int32_t spacing)
{
    if (!lines)
        return top;
    const int32_t h = metrics.Height;
    const int32_t count = lines->Count();
    if (alignment == vtaBottom) {
        // Starts with one line at the bottom and moves up a line for each further one, but not
        // above top. With top 0, bottom 50, height 16 and no spacing, three lines go from 34 to 18
        // to 2; a fourth would need -14, so y stays 2.
        int32_t y = rect.Bottom - h;
        for (int32_t i = 1; i < count && y - (h + spacing) >= top; ++i)
            y -= h + spacing;
        return y;
    }
    if (alignment == vtaCenter) {
        // Lines that do not fit with a pixel to spare start at top, so the beginning stays
        // visible. Otherwise the free space is halved: two lines of 16 between 0 and 50 start at
        // 9.
        int32_t total = count * (h + spacing);
        if (total + 1 > rect.Bottom - top)
            return top;
        return top + (rect.Bottom - top - total) / 2;
    }
    return top;
}

// ---- Drawing --------------------------------------------------------------

namespace {

// Transparent text for the duration of one drawing call.
class TransparentText
{
public:
    // SetBkMode returns the mode it replaces. The destructor puts it back, so the early returns of
    // the drawing functions restore it too.
    explicit TransparentText(TCanvas &canvas) : Canvas(canvas), Old(canvas.SetBkMode(TRANSPARENT))
    {
    }
    ~TransparentText() { Canvas.SetBkMode(Old); }
    // A copy would restore the mode a second time when it is destroyed.
    TransparentText(const TransparentText &) = delete;
    TransparentText &operator=(const TransparentText &) = delete;

private:
    TCanvas &Canvas;
    int32_t Old;
};

void WriteClipped(TCanvas &canvas, int32_t x, int32_t y, const TRect &clip, const char *s,
                  int32_t n)
{
    if (n > 0)
        canvas.ExtTextOut(x, y, ETO_CLIPPED, &clip, s, n);
}

// The bytes of a line without its trailing line break.
int32_t DrawnLength(const char *line, int32_t length)
{
    if (LastCharIsEofLine(line, length))
        return length - PrevCharCount(line, length);
    return length;
}

// Where a line of the given width starts for the alignment.
int32_t LineX(TAlignment alignment, const TRect &rect, int32_t x, int32_t width,
              const TtsTextMetrics &metrics)
{
    if (alignment == taRightJustify) {
        // The width comes in without overhang, so the overhang is taken off here, and one pixel
        // stays free at the edge. With a right edge of 100, width 40 and overhang 2 the line
        // starts at 57.
        int32_t left = rect.Right - width - 1;
        return width > 0 ? left - metrics.Overhang : left;
    }
    if (alignment == taCenter) {
        // A centred line does not start left of x; one too wide for that begins at x and loses its
        // end instead.
        int32_t centred = rect.Left + (rect.Width() - width) / 2;
        return centred > x ? centred : x;
    }
    return x;
}

void DrawSelectionBox(TCanvas &canvas, const TtsTextMetrics &metrics, const TRect &box,
                      TColor color, const TRect &clip)
{
    TFontStyles style = canvas.Font()->Style();
    // The highlight leans with italic text. For bold italic one pixel of the overhang is not
    // counted as slant, so an overhang of 5 gives 4. Upright fonts have a slant of 0 and get a
    // plain rectangle.
    int32_t slant = 0;
    if (style.Contains(fsItalic))
        slant = std::max(0, metrics.Overhang - (style.Contains(fsBold) ? 1 : 0));
    int32_t width = box.Width() + slant;
    int32_t height = box.Height();
    if (width <= 0 || height <= 0)
        return;
    TBitmap bitmap(width, height);
    TCanvas *picture = bitmap.Canvas();
    // The bitmap is first filled with the target's brush, so the corners outside the slanted shape
    // show the cell's background.
    picture->SetBrush(canvas.Brush());
    picture->FillRect(TRect{0, 0, width, height});
    picture->Pen()->SetColor(color);
    picture->Pen()->SetWidth(1);
    picture->Brush()->SetColor(color);
    const TPoint corners[] = {
        {slant, 0}, {width - 1, 0}, {width - slant - 1, height - 1}, {0, height - 1}};
    picture->Polygon(corners, 4);
    // Only the right and bottom edges are limited here. DrawTextSegment has already moved the left
    // and top edges inside the clip.
    TRect dest{box.Left, box.Top, std::min(box.Left + width, clip.Right),
               std::min(box.Top + height, clip.Bottom)};
    if (dest.Right > dest.Left && dest.Bottom > dest.Top)
        canvas.CopyRect(dest, picture, TRect{0, 0, dest.Width(), dest.Height()});
}

// n bytes at x, y with the part of them under the selection highlighted.
void DrawTextSegment(TCanvas &canvas, const TtsTextDevice &device, const TtsTextMetrics &metrics,
                     const char *s, int32_t n, const TRect &clip, int32_t x, int32_t y,
                     int32_t selStart, int32_t selLength, TColor selBackColor, TColor selTextColor,
                     int32_t accelerator, int32_t extraHeight)
{
    if (clip.Right <= clip.Left || clip.Bottom <= clip.Top)
        return;
    // A selection that began in an earlier piece arrives with a negative start, because callers
    // subtract the bytes they have passed. A start of -3 with length 5 becomes 0 with length 2.
    if (selStart < 0) {
        selLength += selStart;
        selStart = 0;
    }
    // The accelerator is underlined only when no part of this piece is selected.
    if (selLength <= 0 || selStart >= n) {
        TextOutAccel(canvas, metrics, x, accelerator, s, n, clip, y);
        return;
    }
    int32_t before = selStart;
    int32_t selected = std::min(selLength, n - before);
    int32_t after = n - before - selected;
    int32_t beforeWidth = TextExtentCorrected(device, metrics, s, before);
    int32_t selectedWidth = TextExtentCorrected(device, metrics, s + before, selected);
    WriteClipped(canvas, x, y, clip, s, before);
    TRect box{std::max(clip.Left, x + beforeWidth), clip.Top, x + beforeWidth + selectedWidth,
              clip.Top + metrics.Height + extraHeight};
    // The box has to be drawn before the selected text, which would otherwise be covered by it.
    DrawSelectionBox(canvas, metrics, box, selBackColor, clip);
    TColor old = canvas.SetTextColor(selTextColor);
    WriteClipped(canvas, x + beforeWidth, y, clip, s + before, selected);
    canvas.SetTextColor(old);
    WriteClipped(canvas, x + beforeWidth + selectedWidth, y, clip, s + before + selected, after);
}

void DisplaySingleLine(TCanvas &canvas, const TtsTextDevice &device, const TtsTextMetrics &metrics,
                       const char *s, int32_t accelerator, TtsVertAlignment vertAlignment,
                       TAlignment alignment, TColor selTextColor, TColor selBackColor,
                       int32_t selLength, int32_t selStart, int32_t y, int32_t x, const TRect &rect,
                       int32_t firstByte, int32_t total)
{
    const int32_t spacing = TextLineSpacing(metrics);
    canvas.FillRect(rect);
    TRect clip = rect;
    clip.Top = y;
    clip.Left = std::max(rect.Left, x);

    const int32_t yBefore = y;
    if (vertAlignment == vtaBottom)
        y = rect.Bottom - metrics.Height;
    else if (vertAlignment == vtaCenter && rect.Bottom - y > metrics.Height + 1)
        y += (rect.Bottom - y - metrics.Height) / 2;
    if (selLength > 0) {
        // The highlight covers the line only, not the whole cell.
        int32_t lineTop = vertAlignment == vtaBottom ? yBefore : y;
        if (lineTop + metrics.Height + spacing < rect.Bottom) {
            clip.Top = y;
            clip.Bottom = vertAlignment == vtaBottom ? rect.Bottom : y + metrics.Height + spacing;
        }
    }

    // From here firstByte is a valid offset into s, so scrolling past either end cannot produce a
    // negative length.
    firstByte = std::clamp(firstByte, 0, total);
    const int32_t available = rect.Right - x;
    const char *shown = s;
    int32_t bytes = 0;
    int32_t width = 0;
    if (alignment == taRightJustify) {
        // Right-aligned text shows its tail: the last bytes that fill the available width, placed
        // against the right edge. firstByte has no effect in this case.
        FitTextToWidth(device, metrics, s, alignment, width, bytes, available, total);
        shown = s + total - bytes;
        x = rect.Right - width - 1;
    } else if (alignment == taCenter) {
        int32_t whole = 0;
        GetPrintCharWidth(device, metrics, s, total, false, true, whole);
        int32_t visible = whole;
        shown = s + firstByte;
        bytes = total - firstByte;
        if (firstByte > 0)
            GetPrintCharWidth(device, metrics, shown, bytes, false, true, visible);
        // The text is centred only if the whole of it, centred, would start at or right of x.
        // Otherwise x is kept.
        if ((rect.Width() - whole) / 2 >= x - rect.Left)
            x = rect.Left + (rect.Width() - visible) / 2;
    } else {
        shown = s + firstByte;
        FitTextToWidth(device, metrics, shown, alignment, width, bytes, available,
                       total - firstByte);
    }
    // The selection and the accelerator count from the start of s. Both are shifted so that they
    // count from the first byte shown.
    const int32_t skipped = static_cast<int32_t>(shown - s);
    selStart -= skipped;
    accelerator -= skipped;

    // Line breaks inside show as one space each.
    int32_t i = 0;
    while (i < bytes && x <= rect.Right) {
        int32_t eol = StrNScanEol(shown + i, bytes - i);
        int32_t piece = eol < 0 ? bytes - i : eol;
        if (piece > 0) {
            DrawTextSegment(canvas, device, metrics, shown + i, piece, clip, x, y, selStart,
                            selLength, selBackColor, selTextColor, accelerator, spacing);
            x += TextExtentCorrected(device, metrics, shown + i, piece);
            selStart -= piece;
            accelerator -= piece;
            i += piece;
        }
        if (eol < 0 || i >= bytes)
            break;
        int32_t next = i;
        GetEofLine(shown, next);
        int32_t breakLength = std::min(next, bytes) - i;
        // The break is drawn as a single space, so that space is highlighted when the selection
        // touches any byte of the break.
        bool selected = selLength > 0 && selStart < breakLength && selStart + selLength > 0;
        DrawTextSegment(canvas, device, metrics, " ", 1, clip, x, y, 0, selected ? 1 : 0,
                        selBackColor, selTextColor, 0, spacing);
        x += TextExtentCorrected(device, metrics, " ", 1);
        // The byte length of the break is subtracted, not the one space drawn, since the selection
        // counts bytes of the text.
        selStart -= breakLength;
        accelerator -= breakLength;
        i += breakLength;
    }
}

void DisplayWrappedLines(TCanvas &canvas, const TtsTextDevice &device,
                         const TtsTextMetrics &metrics, const char *s, TRect rect, int32_t x,
                         int32_t y, int32_t topLine, const TtsIntegerList &lines, int32_t selStart,
                         int32_t selLength, TColor selTextColor, TColor selBackColor,
                         TAlignment alignment, TtsVertAlignment vertAlignment)
{
    const int32_t spacing = TextLineSpacing(metrics);
    // Once rect is narrowed, the later fill no longer covers the strip left of x, so that strip is
    // cleared first.
    if (alignment == taRightJustify && x != rect.Left) {
        canvas.FillRect(TRect{rect.Left, rect.Top, x, rect.Bottom});
        rect.Left = x;
    }
    int32_t top = GetVertTopOffset(y, rect, &lines, metrics, vertAlignment, spacing);
    canvas.FillRect(rect);
    const int32_t count = lines.Count();
    const int32_t total = Length(s);
    if (topLine < 0 || topLine >= count)
        return;
    // selStart is made relative to the first line drawn, and the loop then subtracts each line's
    // full length with its break. A selection over several lines thus turns negative on the later
    // ones, which DrawTextSegment handles.
    selStart -= lines.GetItem(topLine);
    for (int32_t i = topLine; i < count && top < rect.Bottom; ++i) {
        // The offsets come from the caller. Limiting them to the text, and each end to at least
        // its start, keeps a list made for a longer text from reading past the end.
        int32_t start = std::clamp(lines.GetItem(i), 0, total);
        int32_t end = i + 1 < count ? std::clamp(lines.GetItem(i + 1), start, total) : total;
        const char *line = s + start;
        int32_t drawn = DrawnLength(line, end - start);
        int32_t width = TextExtentCorrected(device, metrics, line, drawn);
        TRect clip{rect.Left, top, rect.Right,
                   std::min(top + metrics.Height + spacing, rect.Bottom)};
        DrawTextSegment(canvas, device, metrics, line, drawn, clip,
                        LineX(alignment, rect, x, width, metrics), top, selStart, selLength,
                        selBackColor, selTextColor, 0, spacing);
        top += metrics.Height + spacing;
        selStart -= end - start;
    }
}

} // namespace

// The accelerator is a 1-based byte position within s; a value below 1 or above n draws the text
// without an underline. Otherwise the text goes out in three parts: before, underlined and after.
void TextOutAccel(TCanvas &canvas, const TtsTextMetrics &metrics, int32_t x, int32_t accelerator,
                  const char *s, int32_t n, TRect clip, int32_t y)
{
    (void)metrics;
    if (accelerator < 1 || accelerator > n) {
        WriteClipped(canvas, x, y, clip, s, n);
        return;
    }
    TtsCanvasDevice device(canvas);
    int32_t before = accelerator - 1;
    if (before > 0) {
        WriteClipped(canvas, x, y, clip, s, before);
        x += device.GetTextExtent(s, before);
        // The clip moves along with x, so a later part cannot paint over the one before it.
        clip.Left = x;
    }
    int32_t length = std::min(std::max(1, CharLengthAt(s, before)), n - before);
    if (clip.Right > clip.Left) {
        TFont *font = canvas.Font();
        TFontStyles style = font->Style();
        font->SetStyle(style + fsUnderline);
        WriteClipped(canvas, x, y, clip, s + before, length);
        font->SetStyle(style);
    }
    x += device.GetTextExtent(s + before, length);
    clip.Left = x;
    int32_t rest = n - before - length;
    if (rest > 0 && clip.Right > clip.Left)
        WriteClipped(canvas, x, y, clip, s + before + length, rest);
}

// Returns in bytes how much text to draw, counted from the end for right alignment, and its width
// with overhang. The estimate only grows, until the width is reached or the text runs out. The
// last character may therefore stick out, and the clip cuts it when drawing. Centred text is taken
// whole.
void FitTextToWidth(const TtsTextDevice &device, const TtsTextMetrics &metrics, const char *s,
                    TAlignment alignment, int32_t &width, int32_t &bytes, int32_t available,
                    int32_t total)
{
    if (alignment == taCenter) {
        bytes = total;
        GetPrintCharWidth(device, metrics, s, total, false, true, width);
        return;
    }
    const bool fromEnd = alignment == taRightJustify;
    // Two-byte line breaks are never cut in half.
    auto splitsBreak = [&](int32_t at) {
        // Two different break bytes side by side form one break, while two equal ones are two
        // breaks and may be parted.
        return at > 0 && at < total && EofLineChar(s, at - 1) && EofLineChar(s, at) &&
               s[at - 1] != s[at];
    };
    int32_t n = PCharToByteLen(s, available / AverageWidth(metrics), total, fromEnd);
    // One byte less leaves the whole pair outside the part taken, from either end.
    if (n > 0 && splitsBreak(fromEnd ? total - n : n))
        --n;
    auto measure = [&]() {
        int32_t w = 0;
        GetPrintCharWidth(device, metrics, fromEnd ? s + total - n : s, n, false, false, w);
        return w;
    };
    width = measure();
    while (width < available && n < total) {
        n += fromEnd ? PrevCharCount(s, total - n) : std::min(NextCharCount(s, n), total - n);
        width = measure();
    }
    width = WithOverhang(width, metrics);
    bytes = n;
}

void DisplayText(TCanvas &canvas, const char *s, int32_t height, TRect rect, int32_t x, int32_t y,
                 TAlignment alignment, TtsVertAlignment vertAlignment, bool wordWrap,
                 int32_t accelerator)
{
    if (rect.Right <= rect.Left)
        return;
    TtsCanvasDevice device(canvas);
    const TtsTextMetrics metrics = device.GetTextMetrics();
    const int32_t spacing = TextLineSpacing(metrics);
    s = OrEmpty(s);
    const int32_t total = Length(s);
    TransparentText transparent(canvas);
    y += spacing;

    if (!wordWrap || !IsMultiLineText(height - spacing, metrics.Height + spacing)) {
        // Only left-aligned text at the top without line breaks can be written directly. The rest
        // needs the placing and the break handling of DisplaySingleLine, called here with an empty
        // selection.
        if (alignment != taLeftJustify || vertAlignment == vtaBottom ||
            vertAlignment == vtaCenter || StrNScanEol(s, total) >= 0) {
            DisplaySingleLine(canvas, device, metrics, s, accelerator, vertAlignment, alignment,
                              clNone, clNone, 0, 0, y, x, rect, 0, total);
        } else {
            canvas.FillRect(rect);
            TextOutAccel(canvas, metrics, x, accelerator, s, total, rect, y);
        }
        return;
    }

    int32_t width = rect.Right - x;
    canvas.FillRect(rect);
    if (alignment == taRightJustify) {
        rect.Left = x;
        --width;
    }
    TtsIntegerList lines;
    const TtsIntegerList *list = nullptr;
    // Bottom and centre alignment need the number of lines before the first one can be placed, so
    // the line starts are collected up front. At the top, the lines are found one by one while
    // drawing.
    if ((vertAlignment == vtaBottom || vertAlignment == vtaCenter) && total > 0) {
        // The lines that fit in the cell plus one for a partly visible line: 50 pixels with lines
        // of 16 give 4.
        int32_t most = (rect.Bottom - rect.Top) / (metrics.Height + spacing) + 1;
        GetTextLines(device, s, height, most, lines, true, alignment, width);
        list = &lines;
    }
    int32_t top = GetVertTopOffset(y, rect, list, metrics, vertAlignment, spacing);
    int32_t offset = 0;
    for (int32_t index = 0; top < rect.Bottom; ++index) {
        int32_t length = 0;
        if (list) {
            if (index >= list->Count())
                break;
            offset = list->GetItem(index);
            length = (index + 1 < list->Count() ? list->GetItem(index + 1) : total) - offset;
        } else if (!GetNextLine(device, metrics, s + offset, width - 1, alignment, length)) {
            break;
        }
        const char *line = s + offset;
        int32_t drawn = DrawnLength(line, length);
        int32_t lineWidth = TextExtentCorrected(device, metrics, line, drawn);
        TRect clip = rect;
        if (index > 0)
            clip.Top = top;
        TextOutAccel(canvas, metrics, LineX(alignment, rect, x, lineWidth, metrics), accelerator,
                     line, drawn, clip, top);
        top += metrics.Height + spacing;
        // Makes the accelerator relative to the next line. Position 8 after a first line of 6
        // bytes is 2 on the second. Once its line has passed the value is 0 or less, and no
        // underline is drawn.
        accelerator -= length;
        offset += length;
    }
}

void DisplayTextLines(TCanvas &canvas, const char *s, int32_t height, TRect rect, int32_t x,
                      int32_t y, int32_t topLine, int32_t firstByte, const TtsIntegerList *lines,
                      int32_t selStart, int32_t selLength, TColor selTextColor, TColor selBackColor,
                      TAlignment alignment, TtsVertAlignment vertAlignment, bool wordWrap)
{
    if (rect.Right <= rect.Left)
        return;
    TtsCanvasDevice device(canvas);
    const TtsTextMetrics metrics = device.GetTextMetrics();
    const int32_t spacing = TextLineSpacing(metrics);
    s = OrEmpty(s);
    TransparentText transparent(canvas);
    y += spacing;
    // Without line starts the cell is only cleared.
    if (!lines) {
        canvas.FillRect(rect);
        return;
    }
    if (wordWrap && IsMultiLineText(height - spacing, metrics.Height + spacing)) {
        DisplayWrappedLines(canvas, device, metrics, s, rect, x, y, topLine, *lines, selStart,
                            selLength, selTextColor, selBackColor, alignment, vertAlignment);
    } else if (alignment == taRightJustify) {
        // For right alignment firstByte is where the shown text ends. It is passed as the total,
        // so the tail drawn is the one just before that byte.
        DisplaySingleLine(canvas, device, metrics, s, 0, vertAlignment, alignment, selTextColor,
                          selBackColor, selLength, selStart, y, x, rect, 0,
                          std::clamp(firstByte, 0, Length(s)));
    } else {
        DisplaySingleLine(canvas, device, metrics, s, 0, vertAlignment, alignment, selTextColor,
                          selBackColor, selLength, selStart, y, x, rect, firstByte, Length(s));
    }
}

void GetTextHeight(TCanvas &canvas, const char *s, int32_t width, TAlignment alignment,
                   bool wordWrap, int32_t &height, int32_t &lineCount)
{
    GetTextHeight(TtsCanvasDevice(canvas), s, width, alignment, wordWrap, height, lineCount);
}

void GetTextLines(TCanvas &canvas, const char *s, int32_t height, int32_t maxLines,
                  TtsIntegerList &lines, bool wordWrap, TAlignment alignment, int32_t width)
{
    GetTextLines(TtsCanvasDevice(canvas), s, height, maxLines, lines, wordWrap, alignment, width);
}

void InitExtentIncludesOverhang()
{
    TCanvas canvas;
    canvas.Font()->SetName("MS Sans Serif");
    canvas.Font()->SetStyle(fsItalic);
    // If each extent includes the overhang once, one string of two letters holds it once and two
    // single letters hold it twice. With a letter of 8 and an overhang of 3 that is 19 against 22,
    // so the flag is set. Without it both sides are 16 and the flag stays false.
    ExtentIncludesOverhang = canvas.TextExtent("XX", 2).cx < 2 * canvas.TextExtent("X", 1).cx;
}
