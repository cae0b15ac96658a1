// The compressed binary data file (".cbf"): fixed-length binary records
// addressed by number, after an optional header of a fixed byte count that
// the file leaves alone. Record n (1-based) starts at header + (n - 1) * R.
// Number fields are big-endian 32-bit integers scaled by a divisor, short
// fields bit strings packed into big-endian 16-bit words, Alpha and binary
// fields raw bytes (CBFRec).
//
// The structure file (".kqs") adds to the common keys:
//   [FileInfo]         NumberOfFields, RecordLength, FileTitle (read only),
//                      NumberOfUserBitFields (written only when there are any)
//   [UserBitField<i>]  StartingBit (1-based bit in the record), NumberOfBits
//   each field         StartingBit, NumberOfBits, Divisor, Type as a digit
// Layout of a record: the number fields from byte 0, 4 bytes each; then the
// 16-bit words of the short fields and user bit fields, first fit; then the
// Alpha and binary fields at their own lengths.
#pragma once

#include "kq/clustered/CBFField.h"
#include "kq/core/KqIO.h"
#include "kq/core/KqVector.h"
#include "kq/file/KqFile.h"
#include "kq/file/KqRecordSlots.h"

#include <cstdint>
#include <functional>
#include <vector>

class CBFRec;

class CBFFile : public KqFile
{
public:
    static constexpr int32_t kBufferSize = 64000;
    static constexpr int32_t kMaxRecordLength = 32767;
    static constexpr int16_t kTypeNumber = 40;
    static constexpr const char *kExtension = ".cbf";
    static constexpr const char *kStructureExtension = ".kqs";

    // Opens the named file when a name is given; header bytes at the start
    // of the data file precede record 1.
    explicit CBFFile(const char *name = nullptr, int openFlags = KQIO_READ,
                     const char *password = nullptr, const char *alternateStructure = nullptr,
                     uint32_t headerLength = 0);
    ~CBFFile() override;

    int32_t DataAppend(KqFileRecord &record) override;
    void DataDelete(int32_t position, KqFileRecord *oldImage) override;
    int32_t DataInsert(int32_t position, KqFileRecord &record) override;
    int32_t DataModify(int32_t position, KqFileRecord &record, KqFileRecord *oldImage) override;
    void Close() override;
    void Create(const char *name, KqPointerVector<KqField> &fields, uint16_t primaryKeyFields,
                bool buildIndexes) override;
    void Empty() override;
    KqField *GetNewField() override;
    void Lock(int mode) override;
    void Read(KqInputStreamInterface &stream) override;
    void ReadStructure(KqIniFile *ini) override;
    bool Unlock(int mode) override;
    void Write(KqOutputStreamInterface &stream) override;
    void WriteStructure(KqIniFile *ini, KqPointerVector<KqField> *fields) override;
    void Flush() override;
    int32_t GetCurrentRecordNumber() override { return m_currentRecordNumber; }
    KqFileRecord *GetNewRecord() override;
    int32_t GetNumRecords() override { return m_numRecords; }
    void GotoRecord(int32_t recordNumber, KqFileRecord *target) override;
    void Open(const char *name, int openFlags, const char *password, const char *alternateStructure,
              KqIniFile *ini) override;
    void PackFields(KqPointerVector<KqField> &fields) override;
    bool TryLock(int mode) override;
    bool ReadsTheNamedDataFile() override { return !m_io.GetIsOpen() || m_io.IsStillNamed(); }
    KqFileType &GetFileType() override;

    // A CBFField made from any field definition.
    virtual KqField *GetNewField(const KqField &field);
    virtual uint16_t GetRecordLength() { return m_recordLength; }
    // Replaces the vector's contents by a copy of the file's user bit fields.
    virtual void GetUserBitFields(KqVector<CBFBits> &bits);
    // The number by which the library tells the formats apart.
    virtual int16_t GetTypeNumber() { return kTypeNumber; }
    virtual uint16_t GetNumberOfFields() { return m_numberOfFields; }

    // The user bit field keys of a structure file; null means the file's own.
    void ReadUserBitFields(KqIniFile &ini, KqVector<CBFBits> *bits);
    void WriteUserBitFields(KqIniFile &ini, KqVector<CBFBits> *bits);

    // Layout: each field must be a CBFField; a field without a width gets
    // the width, length and divisor of its type.
    static void SetupFieldArray(KqPointerVector<KqField> &fields);
    // Gives every field its byte offset, StartingBit and length, and places
    // the user bit fields (when given) in the words of the short fields.
    static void PackFields(KqVector<CBFBits> *bits, KqPointerVector<KqField> &fields);
    // Packs the run of short fields from index (which it moves past the run)
    // and the user bit fields into words from byte start; returns the bytes
    // used.
    static int32_t PackShortFields(int32_t start, KqVector<CBFBits> *bits,
                                   KqPointerVector<KqField> &fields, size_t &index);

private:
    CBFRec &RecordOf(KqFileRecord &record);
    // Refuses a position outside first..last.
    void CheckPosition(int32_t position, int32_t last) const;
    void SeekRecord(int32_t position);
    // GotoRecord's full path, for a record outside the block.
    [[gnu::noinline]] void CheckedGotoRecord(int32_t recordNumber, KqFileRecord *target);
    // The bytes of the record at the position, from a block of whole
    // records read at once; null for a file open for writing only.
    const uint8_t *BlockRecord(int32_t position);
    // The block no longer shows the file once the file is changed, closed
    // or locked (another program may have written it meanwhile).
    void ForgetBlock() { m_blockCount = 0; }
    void WriteAt(int32_t position, CBFRec &record);
    // Runs a change that moves the records from the byte offset on (when
    // `moves`): whole, or, when it fails, with the file as it was.
    void MoveRecords(nativeint from, bool moves, const std::function<void()> &change);
    // Appended records wait in a block of their own and reach the file a
    // block at a time: when the block is full, and before anything else
    // reads, changes, locks, flushes or closes the file. A block the file
    // refuses stays waiting (its records stay counted) and is written again
    // at the same place by the next of those, so that nothing is lost.
    void WriteAppends();
    // DataAppend's full path, for the first record of a block and any other.
    [[gnu::noinline]] int32_t CheckedDataAppend(KqFileRecord &record);
    // The records the data file holds, by its size.
    int32_t CountRecords();
    // On the first level of a lock: the records another process changed
    // meanwhile are counted again.
    void TakeChangesOfOthers();
    // Refuses a structure whose fields or bits would reach outside the
    // record or outside their word.
    void CheckLayout();

    KqIO m_io;
    uint16_t m_numberOfFields = 0;
    uint16_t m_recordLength = 0;
    int32_t m_currentRecordNumber = 0;
    int32_t m_numRecords = 0;
    KqSeenFileState m_seen;
    uint32_t m_headerLength;
    KqVector<CBFBits> m_userBitFields;
    // Records m_blockFirst .. m_blockFirst + m_blockCount - 1, as read.
    std::vector<uint8_t> m_block;
    int32_t m_blockFirst = 0;
    int32_t m_blockCount = 0;
    // The last m_appendCount records, appended and counted but not yet given
    // to the file.
    std::vector<uint8_t> m_appends;
    int32_t m_appendCount = 0;
};
