// Text layout of the grid's cells: measuring, breaking text into lines for a
// width, placing lines in a rectangle and drawing them clipped, with an
// underlined accelerator and a highlighted selection. Positions and lengths
// are byte counts into zero-terminated UTF-8 text, and a line never ends
// inside a character.
#pragma once

#include "grid/support/Tsmbcs.h"
#include "grid/support/TtsIntegerList.h"
#include "grid/support/TtsTextDevice.h"
#include "platform/vcl/TAlignment.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TRect.h"

#include <cstdint>

enum TtsVertAlignment : uint8_t { vtaTop = 0, vtaBottom = 1, vtaCenter = 2, vtaDefault = 3 };

// Process-wide: true when every measured extent already carries the italic
// overhang, so that the layout takes it off once. Set by
// InitExtentIncludesOverhang before any grid exists.
extern bool ExtentIncludesOverhang;
void InitExtentIncludesOverhang();

// ---- Scanning ----------------------------------------------------------
// Scans answer a byte position, or -1 for none.

bool IsSpaceChar(const char *s, int32_t i);
bool IsTextChar(const char *s, int32_t i);
int32_t StrNScanEol(const char *s, int32_t n);
int32_t StrRNSpaceScan(const char *s, int32_t n);
int32_t StrRNTextScan(const char *s, int32_t n);
int32_t StrNSkipSpace(const char *s, int32_t n);
int32_t NextWordCount(const char *s, int32_t i);
int32_t PrevWordCount(const char *s, int32_t i);
bool LastCharIsEofLine(const char *s, int32_t n);
bool IsMultiLineText(int32_t height, int32_t lineHeight);

// ---- Character and byte counts -----------------------------------------

void PCountChars(const char *s, int32_t chars, int32_t bytes, int32_t &byteCount,
                 int32_t &charCount, bool fromEnd);
int32_t PCharToByteLen(const char *s, int32_t chars, int32_t bytes, bool fromEnd);
int32_t PByteToCharLen(const char *s, int32_t byteCount, int32_t bytes);

// ---- Measuring ---------------------------------------------------------

// Pixels between lines. The extra pixel that far-east fonts with an
// external leading once got stays off: UTF-8 text lays out like any other.
int32_t TextLineSpacing(const TtsTextMetrics &metrics);
int32_t TextExtentCorrected(const TtsTextDevice &device, const TtsTextMetrics &metrics,
                            const char *s, int32_t n);
void GetPrintCharWidth(const TtsTextDevice &device, const TtsTextMetrics &metrics, const char *s,
                       int32_t n, bool ignoreBreaks, bool addOverhang, int32_t &width);
// The byte length of the next line of s for the width; false when s is
// empty. Callers pass the available width minus 1.
bool GetNextLine(const TtsTextDevice &device, const TtsTextMetrics &metrics, const char *s,
                 int32_t width, TAlignment alignment, int32_t &length);
void GetTextHeight(const TtsTextDevice &device, const char *s, int32_t width, TAlignment alignment,
                   bool wordWrap, int32_t &height, int32_t &lineCount);
// Fills lines with the byte offset of each line's start.
void GetTextLines(const TtsTextDevice &device, const char *s, int32_t height, int32_t maxLines,
                  TtsIntegerList &lines, bool wordWrap, TAlignment alignment, int32_t width);
int32_t GetVertTopOffset(int32_t top, const TRect &rect, const TtsIntegerList *lines,
                         const TtsTextMetrics &metrics, TtsVertAlignment alignment,
                         int32_t spacing);

// ---- Drawing -----------------------------------------------------------
// Text is written clipped and never erases behind itself; the rectangle is
// filled with the canvas brush first.

// A cell's text, wrapped when asked and the cell holds more than one line.
// accelerator is the 1-based byte position of the character to underline,
// or 0.
void DisplayText(TCanvas &canvas, const char *s, int32_t height, TRect rect, int32_t x, int32_t y,
                 TAlignment alignment, TtsVertAlignment vertAlignment, bool wordWrap,
                 int32_t accelerator);
// An edited text from its top line (wrapped) or first byte (single line),
// with the selection in highlight colours. firstByte is the length of the
// text before the caret's end for right-aligned single lines.
void DisplayTextLines(TCanvas &canvas, const char *s, int32_t height, TRect rect, int32_t x,
                      int32_t y, int32_t topLine, int32_t firstByte, const TtsIntegerList *lines,
                      int32_t selStart, int32_t selLength, TColor selTextColor, TColor selBackColor,
                      TAlignment alignment, TtsVertAlignment vertAlignment, bool wordWrap);
// Writes n bytes at x, y clipped to clip, with the character at the 1-based
// position accelerator underlined.
void TextOutAccel(TCanvas &canvas, const TtsTextMetrics &metrics, int32_t x, int32_t accelerator,
                  const char *s, int32_t n, TRect clip, int32_t y);
// The bytes of s that fill the width available (from the end for right
// alignment), line breaks measuring as a space; the last character may
// show only in part.
void FitTextToWidth(const TtsTextDevice &device, const TtsTextMetrics &metrics, const char *s,
                    TAlignment alignment, int32_t &width, int32_t &bytes, int32_t available,
                    int32_t total);

// Canvas forms of the measuring calls.
void GetTextHeight(TCanvas &canvas, const char *s, int32_t width, TAlignment alignment,
                   bool wordWrap, int32_t &height, int32_t &lineCount);
void GetTextLines(TCanvas &canvas, const char *s, int32_t height, int32_t maxLines,
                  TtsIntegerList &lines, bool wordWrap, TAlignment alignment, int32_t width);
