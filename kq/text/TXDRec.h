// The record of a fixed-column text file: one line of the file, end-of-line
// bytes included, whose fields are text at fixed columns. Values are stored
// left-aligned and padded with blanks; numbers as decimal text, dates and
// times as digit strings, blob fields as a blob number with a text preview.
// The whole line is read and written at once, unscrambled and scrambled with
// the file's password when it has one.
//
// Line layout, L bytes (the file's line length):
//   0 .. D-1   field text; bytes that no field covers are blanks
//   D .. L-1   the end of line: CR (kind 1), LF (kind 2) or CR LF (kind 3)
// D, the record length, is L less one or two end-of-line bytes.
//
// No field reaches past D: the bytes of a field that the line does not hold
// read as blanks, and a value that would need them is refused.
#pragma once

#include "kq/core/KqResizableChunk.h"
#include "kq/file/KqFileRecord.h"

#include <cstdint>

class TXDRec : public KqFileRecord
{
public:
    // End-of-line kinds.
    static constexpr int16_t kEolCR = 1;
    static constexpr int16_t kEolLF = 2;
    static constexpr int16_t kEolCRLF = 3;
    // Width of the blob number that opens a blob field.
    static constexpr int kBlobNumberWidth = 8;

    TXDRec(KqPointerVector<KqField> &fields, KqBlobFile *blobFile, int32_t lineLength,
           int16_t eolKind);
    TXDRec(const TXDRec &other);
    TXDRec &operator=(const TXDRec &) = delete;
    ~TXDRec() override;

    KqRecord *Clone() const override;
    void Clear() override;
    void GetAlpha(uint16_t fieldNumber, char *buffer, uint32_t length, bool trim) override;
    // The bytes the line holds of the field; those it lacks read as blanks.
    bool PeekAlpha(uint16_t fieldNumber, const char *&bytes, int32_t &length) override;
    bool PeekPlainNumber(uint16_t fieldNumber, long long &value) override;
    void GetBinary(uint16_t fieldNumber, void *buffer) override;
    bool GetBoolean(uint16_t fieldNumber) override;
    void GetDate(uint16_t fieldNumber, KqDate &date) override;
    bool GetIsBlank(uint16_t fieldNumber) override;
    int32_t GetLong(uint16_t fieldNumber) override;
    double GetNumber(uint16_t fieldNumber) override;
    int16_t GetShort(uint16_t fieldNumber) override;
    void GetTime(uint16_t fieldNumber, KqTime &time) override;
    void GetTimestamp(uint16_t fieldNumber, KqTimestamp &timestamp) override;
    uint32_t GetUnsignedLong(uint16_t fieldNumber) override;
    uint16_t GetUnsignedShort(uint16_t fieldNumber) override;
    void PutAlpha(uint16_t fieldNumber, const char *text) override;
    void PutBinary(uint16_t fieldNumber, const void *bytes) override;
    void PutBlank(uint16_t fieldNumber) override;
    void PutBoolean(uint16_t fieldNumber, bool value) override;
    void PutDate(uint16_t fieldNumber, const KqDate &date) override;
    void PutLong(uint16_t fieldNumber, int32_t value) override;
    void PutNumber(uint16_t fieldNumber, double value) override;
    void PutShort(uint16_t fieldNumber, int16_t value) override;
    void PutTime(uint16_t fieldNumber, const KqTime &time) override;
    void PutTimestamp(uint16_t fieldNumber, const KqTimestamp &timestamp) override;
    void PutUnsignedLong(uint16_t fieldNumber, uint32_t value) override;
    void PutUnsignedShort(uint16_t fieldNumber, uint16_t value) override;
    void GetBLOB(uint16_t fieldNumber, KqBlob &blob) override;
    void PutBLOB(uint16_t fieldNumber, KqBlob &blob) override;
    // Field texts as they stand in the line, trailing blanks removed.
    void GetAllFields(char **values, uint16_t count, uint16_t start, uint32_t length) override;
    void PutAllFields(const char *const *values, uint16_t count, uint16_t start) override;
    int32_t GetBLOBIndex(uint16_t fieldNumber) override;
    // L, end-of-line bytes included.
    uint32_t GetRecordLength() override;
    // Copy the D bytes of field text in and out.
    void SetRecordData(const void *data) override;
    void GetRecordData(void *data) override;
    // The whole line, plain.
    void ReadRecord(KqInputStreamInterface &stream) override;
    void WriteRecord(KqOutputStreamInterface &stream) override;

    // The whole line; with a non-empty password it is unscrambled after
    // reading, and written scrambled while the record's own line stays plain.
    void ReadRecord(KqInputStreamInterface &stream, const char *password);
    void WriteRecord(KqOutputStreamInterface &stream, const char *password);

    int16_t GetEOLKind() const { return m_eolKind; }
    int32_t GetLineLength() const { return static_cast<int32_t>(m_line.GetSize()); }
    // D: the line's bytes before its end of line.
    int32_t GetDataLength() const { return GetLineLength() - EolBytes(m_eolKind); }
    const char *GetLine() const { return m_line.AsPtr<char>(); }
    char *GetLine() { return m_line.AsPtr<char>(); }

    // The number of end-of-line bytes of a kind; 0 for an unknown kind.
    static int EolBytes(int16_t eolKind);

private:
    // The part of a field that the line holds: from offset, avail bytes of
    // the field's length.
    struct Span
    {
        int32_t offset;
        int32_t avail;
        int32_t length;
    };
    // The part of a field that a line of dataLength bytes holds.
    static inline Span SpanOf(const KqField &field, int32_t dataLength);
    inline Span FieldSpan(uint16_t fieldNumber);
    // The same without raising: false for a field number outside the
    // layout, which the getters then refuse with their call trail.
    inline bool FindSpan(uint16_t fieldNumber, Span &span);
    // The value of a number field read in place, when its text is plain
    // digits and the field fits a number's buffer: no copy and no handler
    // for the common field. False for any other field, which the getters
    // read (or refuse) through its text.
    inline bool PlainNumber(uint16_t fieldNumber, long long &value);
    // A field's text into a buffer that holds its length and a NUL: the
    // bytes the line holds, blanks for those it lacks, and the NUL after
    // the whole field or, trimmed, after its last byte that is not a blank.
    static inline void CopyText(const char *from, const Span &span, char *buffer, bool trim);
    // The trimmed text of a field into a buffer of the given size.
    const char *ReadText(uint16_t fieldNumber, char *buffer, uint32_t size);
    // Stores a number's text, refused like any text too long for the field.
    void PutNumberText(uint16_t fieldNumber, const char *text);
    // Copies digits to the start of a field that must hold them all.
    void PutDigits(uint16_t fieldNumber, const char *digits, int count, const char *what);
    // The first count characters of a field as digits: false when the field
    // is blank there.
    bool GetDigits(uint16_t fieldNumber, char *digits, int count, const char *what);

    KqResizableChunk m_line;
    int16_t m_eolKind;
};
