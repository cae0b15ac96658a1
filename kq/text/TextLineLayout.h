// The keys of a text file's structure file that lay out its lines, as the
// fixed-column and the gzip text files keep them in "[FileInfo]": how many
// fields the structure file lists, the record length, and the end-of-line
// bytes every line carries.
#pragma once

#include "kq/core/KqPointerVector.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class KqField;
class KqIniSection;

struct TextLineLayout
{
    int16_t fieldCount = 0;
    int16_t recordLength = 0;
    // TXDRec's end-of-line kind.
    int16_t eolKind = 0;
};

// Reads the layout; a record length outside 1..maxRecordLength is refused,
// as an error of className. Fields written for lines that start at another
// column ("StartingCol") are moved to count from the line's first byte.
TextLineLayout ReadTextLineLayout(KqIniSection &info, KqPointerVector<KqField> &fields,
                                  int32_t maxRecordLength, const char *className);

// Writes the layout keys; the record count, when given, follows the field
// count.
void WriteTextLineLayout(KqIniSection &info, const TextLineLayout &layout,
                         const int32_t *numberOfRecords = nullptr);

// The length that stands for a line of a CR LF file that ends in LF alone.
inline constexpr int32_t kTextLoneLf = -2;

// The bytes before the end of line (of the kind) of the line the text
// begins with; -1 when the text holds no end of that kind, kTextLoneLf for
// a CR LF line whose LF has no CR before it.
int32_t TextLineLength(const char *text, size_t size, int16_t eolKind);

// Whether the bytes hold nothing but blanks, NUL bytes, ^Z and line ends:
// after a file's whole lines, such a rest holds no data and is ignored.
bool TextHoldsNoData(const char *text, size_t size);

// Whether the line bytes read at a line's place end in the end of line of
// the kind: a line of another length before them moves them off it.
bool TextLineEndsInPlace(const char *line, int32_t lineLength, int16_t eolKind);

// Walks the lines of a data file from the first, each to its own end of
// line, the bytes coming from read (a block at a time, 0 at the end): the
// first line whose bytes before its end of line are not the record length
// (kTextLoneLf: a CR LF line ending in LF alone), its number (0 when every
// line seen is as long as it: all of them) and that length. Lines after
// the last whole line that hold no data (TextHoldsNoData) are no such line.
// False when every whole line fits.
bool FindMisfitLine(const std::function<size_t(char *, size_t)> &read, int16_t eolKind,
                    int32_t recordLength, int32_t &number, int32_t &length);

// What the lines of a data file hold from a line's start to the data's
// end: the whole lines, each the record length long with its end of line;
// after them a rest that holds no data (blanks, NUL bytes, ^Z and line
// ends, in any mix, TextHoldsNoData), which is ignored. The last line may
// end in a ^Z in place of its end of line (as some editors save): it is a
// whole line, read with its end of line put back.
struct TextLinesTail
{
    enum Fault {
        kNone,
        // A line of another length, or a CR LF line ending in LF alone
        // (kTextLoneLf): line and length name it. Lines that hold no data
        // followed by a line that does are such lines: the first of them.
        kMisfit,
        // The last line is the record length long but lacks its end.
        kNoEnd,
    };
    int32_t lines = 0;
    bool endsInEof = false;
    Fault fault = kNone;
    int32_t line = 0, length = 0;
};

// Walks the lines from a line's start, the bytes coming from read (a block
// at a time, 0 at the end), the walk stopping at the first fault; lines
// and numbers count on from firstLine lines before the start.
TextLinesTail WalkTextLines(const std::function<size_t(char *, size_t)> &read, int16_t eolKind,
                            int32_t recordLength, int32_t firstLine = 0);

// The ^Z that some systems keep after a text's last line.
inline constexpr char kTextEofByte = 0x1A;

// Refuses a data file whose lines are not as long as its structure file's
// record length says: every field after the first place where they differ
// would be read from the wrong columns. Names both files and both lengths.
// Line 0, all of them as far as seen: the files may not belong together.
// A line named: that it is shorter or longer than the record length (-1:
// longer than could be seen), or ends in LF alone (kTextLoneLf).
[[noreturn]] void RefuseLineLength(const char *className, const char *dataFile,
                                   const char *structureFile, int32_t recordLength, int32_t line,
                                   int32_t lineLength);
