// One distinct value of a value index with the records (1-based numbers)
// that hold it: an ascending list of record numbers while the value is
// rare, a record set once it holds more than one record in 32 of the file.
// A key follows the file's numbering: inserting record n moves every number
// from n up by one, deleting it moves every number above n down by one.
//
// Stored form (in an index file, after the value):
//   bool   1 = record set, 0 = record list
//   then   a KqSet stream, or a KqVector<int32_t> stream of the numbers
//
// A key read from an index file held in memory (ReadStored) keeps its record
// set in its stored form until something asks for its records: opening an
// index then costs a walk over the stored bytes, not the decoding of every
// value's set, and a search decodes the sets of the values it wants only.
#pragma once

#include "kq/core/KqVector.h"

#include <cstdint>
#include <vector>

class KqInputStreamInterface;
class KqMemoryInputStream;
class KqOutputStreamInterface;
class KqRecordKey;
class KqSet;

class KqIndexKey
{
public:
    KqIndexKey(char type, int32_t length, int32_t numRecords);
    KqIndexKey(const KqIndexKey &other);
    KqIndexKey &operator=(const KqIndexKey &) = delete;
    ~KqIndexKey();

    KqRecordKey &GetValue() { return *m_value; }
    const KqRecordKey &GetValue() const { return *m_value; }
    int32_t GetNumRecords() const { return m_numRecords; }
    bool GetIsSet() const { return m_set != nullptr || m_stored != nullptr; }
    // The listed records; null when the key holds a set.
    const KqVector<int32_t> *GetList() const { return m_list; }
    KqSet *GetRecordSet() const
    {
        Load();
        return m_set;
    }
    // The record count of the key's set as stored or held (the key's own
    // for a list).
    int32_t GetSetNumRecords() const;

    // Whether a list of count records among total should become a set.
    static bool GetShouldConvertToSet(uint32_t count, uint32_t total)
    {
        return count >= total / 32 + 1;
    }
    void ConvertArrayToSet();
    void SetRecord(int32_t recordNumber);
    // Adds ascending, distinct records to a key that holds none, as SetRecord
    // of each in turn would; a list takes exactly their room, where a list
    // grown record by record starts with a block that most keys never fill.
    void SetRecords(const std::vector<int32_t> &records);
    void InsertRecord(int32_t recordNumber);
    bool DeleteRecordIsEmpty(int32_t recordNumber);
    void UpdateRecordNumbers(int32_t recordNumber, int16_t delta);
    bool Empty();
    // Sets the record count and empties the key's records.
    void Resize(int32_t numRecords);
    // Appends a block of records after the key's records; total 0 means the
    // key's record count.
    void AppendSet(KqSet &block, uint32_t total);
    void Compress();
    // ORs the key's records into the result; with a mask only those in it.
    void GetSet(KqSet &result) const;
    void GetSet(KqSet &result, const KqSet &mask) const;
    // The number of records the key holds.
    int32_t GetCount() const;

    bool operator<(const KqIndexKey &other) const;
    bool operator==(const KqIndexKey &other) const;
    static bool AltLess(const KqIndexKey *left, const KqIndexKey *right);
    static bool AltEqual(const KqIndexKey *left, const KqIndexKey *right);

    // The value in an index file's form for a value length (Part of the
    // index file's layout) and the records.
    void Write(KqOutputStreamInterface &stream) const;
    void Read(KqInputStreamInterface &stream);
    void ReadIndexSet(KqInputStreamInterface &stream);
    // Read from an index file in memory, whose bytes and name (for the
    // message about a damaged set) must outlive the key or its next use of
    // its records: a record set is checked and measured where it lies and
    // decoded when first wanted.
    void ReadStored(KqMemoryInputStream &stream, const char *name);

private:
    void CheckPointers() const;
    void ReadValue(KqInputStreamInterface &stream);
    // Decodes a record set left in its stored form.
    void Load() const;

    KqRecordKey *m_value;
    KqVector<int32_t> *m_list;
    mutable KqSet *m_set;
    int32_t m_numRecords;
    // A record set not yet decoded: its stream form, that form's length,
    // record count and selected records.
    mutable const unsigned char *m_stored = nullptr;
    const char *m_storedName = nullptr;
    uint32_t m_storedSize = 0;
    int32_t m_storedNumRecords = 0;
    int32_t m_storedCount = 0;
};
