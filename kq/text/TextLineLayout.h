// The keys of a text file's structure file that lay out its lines, as the
// fixed-column and the gzip text files keep them in "[FileInfo]": how many
// fields the structure file lists, the record length, and the end-of-line
// bytes every line carries.
#pragma once

#include "kq/core/KqPointerVector.h"

#include <cstddef>
#include <cstdint>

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

// The bytes before the end of line (of the kind) of the line the text
// begins with; -1 when the text holds no end of that kind.
int32_t TextLineLength(const char *text, size_t size, int16_t eolKind);

// Refuses a data file whose lines are not as long as its structure file's
// record length says: every field after the first place where they differ
// would be read from the wrong columns. Names both files and both lengths,
// and the line when one alone differs (line 0: all of them, as far as seen).
[[noreturn]] void RefuseLineLength(const char *className, const char *dataFile,
                                   const char *structureFile, int32_t recordLength, int32_t line,
                                   int32_t lineLength);
