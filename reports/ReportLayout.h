// The text layout of printed and exported reports: centred and wrapped
// lines, column heading blocks, the printer's settings for fixed-pitch
// output, and the cutting of a report into pages and side-by-side column
// groups.
#pragma once

#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <cstdint>

// Blanks in front centre a shorter line; with pad, blanks after fill it to
// the width.
KqString CenterLine(const char *line, int16_t width, bool pad);
// Wraps each line of the text at the last blank within the width (a hard
// cut where there is none, losing no character); continuation lines start
// with indent blanks. An indent that leaves no room is narrowed to width - 1.
KqString LineBreak(const KqString &text, int16_t width, int16_t indent);
// Column headings given as one text with the delimiter between columns:
// each wrapped to its width less the gap, centred, the columns aligned at
// the bottom; every row begins with the prefix.
KqString ColumnBreak(KqString text, const char *delimiter, const char *prefix,
                     const KqVector<int16_t> &widths, int16_t gap);
int16_t GetLongestLineLength(const KqString &text);

// What a printer is set to for fixed-pitch report output.
struct PrinterOptions
{
    KqString title;
    KqString fontName;
    int32_t charSet = 0;
    int32_t color = 0; // red in the low byte
    int32_t fontSize = 0;
};
void SetPrinterOptions(PrinterOptions &options);

// A page set: for every page, one text per column group (all pages have the
// same number of groups); an empty text prints nothing.
using PageSet = KqVector<KqVector<KqString>>;
// Cuts a report into pages of pageLength lines and side-by-side column
// groups of the given widths, each with the title, the headings, the notes
// and, when there is more than one, a page label. A page too short for its
// headings still takes one body line; a page width below 1 counts as 1.
PageSet Paginate(KqString body, KqString title, KqString headings, KqString notes, KqString closing,
                 KqVector<int16_t> widths, int16_t pageWidth, int16_t pageLength,
                 int16_t labelWidth, bool keepRows);
