// The keys of a text file's structure file that lay out its lines, as the
// fixed-column and the gzip text files keep them in "[FileInfo]": how many
// fields the structure file lists, the record length, and the end-of-line
// bytes every line carries.
#pragma once

#include "kq/core/KqPointerVector.h"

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
