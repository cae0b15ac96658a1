// The record of a data file: the base of every file format's record class.
// It knows the file's fields and blob store and builds on them what does not
// depend on how a format lays out its bytes: field lookup, the native form of
// a field's value, copying fields between records, blob reference counts,
// the text forms of fields, and the scrambling of buffers with a key.
//
// Native form of a field, as GetField leaves it in a buffer (blank value in
// brackets): N, $ a double (-1e30); I int32_t (-2147483648); S int16_t
// (-32768); U uint16_t (0); W uint32_t (0); L one byte 0 or 1 (0); A the
// trimmed text and a NUL (empty); D the 8 characters YYYYMMDD and a NUL
// (empty); T and @ the 17 timestamp characters YYYYMMDDhhmmssttt and a NUL
// ("00010101000000000"); Y the field's bytes (buffer unchanged); B the
// blob's bytes, the buffer's last byte set to NUL first (empty).
#pragma once

#include "kq/core/KqPointerVector.h"
#include "kq/file/KqField.h"
#include "kq/file/KqRecordVariable.h"

#include <cstdint>
#include <memory>
#include <vector>

class KqBlobFile;
struct KqBlobEra;
class KqSet;
class KqString;
class KqInputStreamInterface;
class KqOutputStreamInterface;

class KqFileRecord : public KqRecordVariable
{
public:
    // How PutField reads its text.
    static constexpr int kPutPlain = 0;
    static constexpr int kPutFormatted = 1;
    static constexpr int kPutFiltered = 2;
    static constexpr int kPutAsField = 3;
    // The key with which structure files store a file's password.
    static constexpr const char *kPasswordKey = "QuietLanterns";

    KqFileRecord(KqPointerVector<KqField> &fields, KqBlobFile *blobFile);
    KqFileRecord(const KqFileRecord &other);
    KqFileRecord &operator=(const KqFileRecord &) = delete;
    ~KqFileRecord() override;

    uint16_t GetFieldCount() override;
    int16_t GetFieldLength(uint16_t fieldNumber) override;
    char GetFieldType(uint16_t fieldNumber) override;
    // Fills values[0 .. end-1] with the fields' formatted texts, end being
    // start + count, or the number of fields when count is 0.
    virtual void GetAllFields(char **values, uint16_t count, uint16_t start, uint32_t length);
    virtual bool GetAllFieldsBlank();
    virtual int32_t GetBLOBIndex(uint16_t fieldNumber) = 0;
    virtual uint32_t GetRecordLength() = 0;
    // Copies every field from a record of the same layout.
    virtual void LoadFieldsFrom(KqFileRecord &other);
    // Sets fields start .. end-1 from values indexed by field number.
    virtual void PutAllFields(const char *const *values, uint16_t count, uint16_t start);
    virtual void SetRecordData(const void *data) = 0;
    // The raw form: the record buffer's GetRecordLength bytes as they are.
    virtual void ReadRecord(KqInputStreamInterface &stream);
    virtual void WriteRecord(KqOutputStreamInterface &stream);
    virtual void GetRecordData(void *data) = 0;

    const char *GetFieldName(uint16_t fieldNumber);
    // The first field whose name equals the given one ignoring case.
    uint16_t GetFieldNumber(const char *name);
    KqPointerVector<KqField> &GetFields() { return m_fields; }
    // The memo store of the open the record was made in; refused, saying
    // its memos are gone, once that open has ended.
    KqBlobFile *GetBlobFile() const;
    // A record names memos by their numbers in the store of the open it
    // was made in. Written to a file whose store is another, or another
    // open of it, a record that names a memo is refused: the number may
    // name another record's memo there, or none.
    void CheckMemosBelongTo(KqBlobFile *store);
    // Appends the numbers of the memos the record's blob fields name.
    void AddMemoNumbersTo(std::vector<int32_t> &numbers);

    // The native form of field n (see above); the buffer must hold it.
    void GetField(uint16_t fieldNumber, void *buffer, uint32_t length);
    // The text form: plain, or as the field's format option says when
    // formatted is set.
    void GetField(uint16_t fieldNumber, char *buffer, uint32_t length, bool formatted);
    // Sets a field from text; an empty or null text makes it blank.
    void PutField(uint16_t fieldNumber, const char *text, int mode);

    // The serial form, independent of a format's record buffer:
    //   blank vector  ceil(n / 8) bytes, bit j of byte i set when field
    //                 8i + j is blank
    //   values        each field that is not blank, in number order:
    //                 N $ double; I int32; S int16; U uint16; W uint32;
    //                 L bool; D uint32 day number; T uint32 milliseconds;
    //                 @ day number and milliseconds; A the trimmed text,
    //                 at most the field's length, NUL-terminated when
    //                 shorter; Y the field's bytes; B uint32 length and
    //                 the blob's bytes
    void RawSerialWrite(KqOutputStreamInterface &stream);
    void RawSerialRead(KqInputStreamInterface &stream);
    void WriteBlankVector(KqOutputStreamInterface &stream, KqSet &blanks);
    void ReadBlankVector(KqInputStreamInterface &stream, uint16_t count, KqSet &blanks);
    void WriteField(KqOutputStreamInterface &stream, uint16_t fieldNumber);
    void ReadField(KqInputStreamInterface &stream, uint16_t fieldNumber);

    // A failure leaves every count as it was.
    void IncrementBlobReferences();
    void DecrementBlobReferences();
    // Called on the old image of a record: moves the blob counts from this
    // image's blobs to the new image's. The new image's blobs are counted
    // (and written) before the old image's lose theirs; a failure leaves
    // every count as it was.
    void UpdateBlobReferences(KqFileRecord &newRecord);

    static uint16_t CalculateRecordLength(KqPointerVector<KqField> &fields);
    static void Encrypt(void *buffer, uint16_t length, const char *key);
    static void Decrypt(void *buffer, uint16_t length, const char *key);
    // Whether the text begins with a valid date YYYYMMDD.
    static bool IsValidDateString(const char *text, bool zeroMonthAllowed, bool zeroDayAllowed);
    // Turns a native value in the buffer into its display text, in place.
    static void FieldToAlpha(char *buffer, uint32_t length, char type, int16_t precision);
    // Converts text to the native form of a numeric or boolean type; false
    // (nothing written) for the other types.
    static bool AlphaToField(void *out, const char *text, char type);

protected:
    void FilterField(KqField &field, char *buffer, uint32_t length);
    // Writes at most outLength bytes to out.
    bool UnfilterField(KqField &field, const char *text, void *out, uint32_t outLength);
    bool UnformatField(KqField &field, const char *text, void *out);

private:
    KqField &FieldAt(uint16_t fieldNumber);
    // Takes back one reference of each blob among the first fieldCount
    // fields, ignoring failures.
    void DropBlobReferences(uint16_t fieldCount);
    // Puts the first width characters of text as a timestamp, date or time,
    // refusing text that is shorter or holds anything but digits there.
    void PutTemporal(uint16_t fieldNumber, KqField &field, const char *text);

    // Whether a blob field names a memo of the store.
    bool NamesStoredMemo();
    [[noreturn]] static void RefuseGoneMemos();

    KqPointerVector<KqField> &m_fields;
    KqBlobFile *m_blobFile;
    // The open the record was made in, which lists the record while both
    // last: a memo the record names keeps its number meanwhile.
    std::weak_ptr<KqBlobEra> m_blobEra;
};

// Appends the record's text form: "(", then per field a blank, the value and
// a comma, the last comma replaced by " )"; texts stand in double quotes.
KqString &operator<<(KqString &text, KqFileRecord &record);
