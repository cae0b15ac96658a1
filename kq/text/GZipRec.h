// The record of a gzip-compressed text file: a fixed-column line read and
// written whole through the gzip stream.
#pragma once

#include "kq/text/TXDRec.h"

#include <zlib.h>

class GZipRec : public TXDRec
{
public:
    GZipRec(KqPointerVector<KqField> &fields, int32_t lineLength, int16_t eolKind);
    GZipRec(const GZipRec &other) = default;
    ~GZipRec() override;
    KqRecord *Clone() const override { return new GZipRec(*this); }

    // Reads one line of L bytes; the end of the stream, or a damaged one,
    // raises.
    void ReadZipRecord(gzFile stream);
    // Writes the line; a byte the stream does not take raises.
    void WriteZipRecord(gzFile stream);
};
