// A set of the record numbers 1 to N of one data file: one bit per record,
// the first record of each byte in its most significant bit, with the number
// of selected records cached. For storage the set switches to a run-length
// code, which every operation that needs the bits undoes first.
//
// Expanded form: the bitmap of GetNumBytes() bytes followed by 8 zero bytes,
// so that word-wide operations may read and write whole 64-bit words past
// the last bitmap byte; the bits after record N are always 0.
//
// Compressed form: exactly the code of the bitmap's bytes. A byte other than
// 0x00 and 0xFF stands for itself; 0x00 or 0xFF is followed by a count byte
// (1 to 255) and stands for that many equal bytes.
//
// Stream form (little-endian):
//   offset 0   library header, type 11, version 400
//   offset 6   int32 record count N
//   offset 10  int32 byte count, (N - 1) / 8 + 1, or 0 for N = 0
//   offset 14  int32 member count, -1 when not counted
//   offset 18  the compressed form
#pragma once

#include "kq/core/KqResizableChunk.h"

#include <cstdint>
#include <memory>
#include <vector>

class KqInputStreamInterface;
class KqOutputStreamInterface;

class KqSet
{
public:
    static constexpr int16_t kStreamVersion = 400;

    explicit KqSet(int32_t numRecords = 0, bool all = false);
    KqSet(const KqSet &other);
    KqSet &operator=(const KqSet &other);
    virtual ~KqSet();
    virtual std::unique_ptr<KqSet> Clone() const;

    int32_t GetNumRecords() const { return m_numRecords; }
    int32_t GetNumBytes() const { return m_numBytes; }
    bool GetIsCompressed() const { return m_compressed; }

    // The number of selected records, counted once and then kept.
    int32_t GetCount();
    bool GetAllRecordsClear();

    void SelectRecord(int32_t record, bool on);

    // Unchecked reading and selecting for loops that touch every record:
    // the set must be expanded (PrivateExpand) and record lie in 1..N.
    bool Holds(int32_t record) const
    {
        return (m_bytes.AsPtr<unsigned char>()[(record - 1) >> 3] &
                (0x80u >> ((record - 1) & 7))) != 0;
    }
    void Put(int32_t record, bool on)
    {
        unsigned char &byte = m_bytes.AsPtr<unsigned char>()[(record - 1) >> 3];
        auto bit = static_cast<unsigned char>(0x80u >> ((record - 1) & 7));
        if (((byte & bit) != 0) == on)
            return;
        byte = static_cast<unsigned char>(on ? byte | bit : byte & ~bit);
        if (m_count != -1)
            m_count += on ? 1 : -1;
    }
    void AllRecords();
    void ClearAllRecords();
    void Reset(int32_t numRecords, bool all);
    void Truncate(int32_t numRecords);

    // Opens position record (1 to N + 1); the records from it move up one.
    void AddToSet(int32_t record, bool select);
    // Removes position record (1 to N); the records after it move down one.
    void DeleteFromSet(int32_t record);

    // Set algebra with a set of the same record count.
    void AndSet(KqSet &other);
    void OrSet(KqSet &other);
    void RemoveSet(KqSet &other);
    // Adds the records that are in both first and second.
    void MaskedOrSet(KqSet &first, KqSet &second);
    void NotSet();

    // Appends the other's records after this set's N, which must be a
    // multiple of 8.
    void ByteAppend(KqSet &other);

    // Copies the selection of first .. last to distance places lower, or
    // higher; the positions left behind keep their old selection.
    void LeftShiftBlock(int32_t first, int32_t last, int32_t distance);
    void RightShiftBlock(int32_t first, int32_t last, int32_t distance);

    // Searches; each answers 0 when there is no such record.
    int32_t GetNextInSet(int32_t record);
    int32_t GetNextNotInSet(int32_t record);
    int32_t GetPreviousInSet(int32_t record);
    int32_t GetPreviousNotInSet(int32_t record);
    // Appends the selected records to the list in ascending order, found a
    // word of the bitmap at a time.
    void AppendMembers(std::vector<int32_t> &records);

    // The 1-based position of record among the selected ones (0 when it is
    // not selected), counting from a selected record known to stand at a
    // given position (known 0: none known).
    int32_t GetOrdinalPosition(int32_t record, int32_t known, int32_t position);

    void PrivateCompress();
    void PrivateExpand();

    // The stream form; both leave the set compressed.
    void Read(KqInputStreamInterface &stream);
    void Write(KqOutputStreamInterface &stream);

    // The stream form of a set lying in memory at form, within available
    // bytes: its header and codes checked as Read checks them, but walked
    // over without being decoded or kept. Answers the form's length in
    // bytes, with its record count and its member count: the stored one,
    // which HoldsItsCount tests once the set is decoded, or for a set
    // stored uncounted the records its bits select.
    static size_t MeasureStored(const unsigned char *form, size_t available, int32_t &numRecords,
                                int32_t &members);
    // Becomes the set of a stream form that MeasureStored measured: size
    // bytes, members selected records. Leaves the set compressed.
    void TakeStored(const unsigned char *form, size_t size, int32_t members);
    // Whether the set's bits select as many records as its count says;
    // counts them again and leaves the set expanded.
    bool HoldsItsCount();

private:
    static int32_t BytesFor(int32_t numRecords);
    unsigned char *Bits();
    bool IsSelected(int32_t record);
    void CheckRecord(int32_t record, int32_t highest) const;
    void CheckSameSize(const KqSet &other) const;
    void ClearAfterLastRecord();
    int32_t FindForward(int32_t record, bool selected);
    int32_t FindBackward(int32_t record, bool selected);

    int32_t m_count;
    int32_t m_numBytes;
    int32_t m_numRecords;
    bool m_compressed;
    KqResizableChunk m_bytes;
};
