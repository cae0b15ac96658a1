// The in-memory value index of one field of a data file: the field's
// distinct values in ascending order (KqIndexKey), each with the records
// that hold it, so that the records of a value, or of a range of values,
// are found by bisection. Text fields have a second, case-blind order of
// the same keys. An optional inverse index gives each record's key number.
// The file keeps the index in step with its records and stores it in the
// field's index file.
//
// Index file (all integers little-endian):
//   offset 0   int32  library header type 3
//   offset 4   int16  version 400, 420 or 510
//   offset 6   char   field type letter
//   offset 7   int16  value length (text fields: field length + 1)
//   offset 9   int32  record count
//   offset 13  int32  key count
//   offset 17  the keys in ascending order, each its value then its records
//              (KqIndexKey): text values below 8 bytes in an 8-byte slot,
//              longer ones as their n bytes and 2 zero bytes; other types in
//              their stream form (a date as its uint32 day number)
//   versions 420 and 510 then: bool, inverse index present; when present
//              420 the record count + 1 entries as int32, 510 a
//              KqVector<int32_t> stream (made again from the keys when
//              wanted, rather than read)
//
// Values passed as const void * have the raw form of the field type's key
// (KqRecordKey.h): a NUL-terminated text, a native number, 8 date digits.
#pragma once

#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <cstdint>
#include <memory>
#include <vector>

class KqFile;
class KqIndexKey;
class KqInputStreamInterface;
class KqInverseIndex;
class KqIOInterface;
class KqOutputStreamInterface;
class KqProgressInterface;
class KqRecordKey;
class KqSet;

class KqIndex
{
public:
    // Files above this many records are built block by block.
    static constexpr int32_t kBlockSize = 32768;

    // Builds the index of one field from the file's records.
    KqIndex(KqFile &file, uint16_t fieldNumber, KqProgressInterface &progress);
    // Builds the indexes of several fields of a file, as the constructor
    // above builds each, from one reading of its records. A field whose
    // build fails gets none (null), and so does every field when the reading
    // fails or the progress halts it: such a field's index is to be built on
    // its own, which reports why it cannot be.
    static std::vector<std::unique_ptr<KqIndex>>
    BuildSeveral(KqFile &file, const std::vector<uint16_t> &fieldNumbers,
                 KqProgressInterface &progress);
    // An empty index for a field type letter, a field length and a record
    // count; Read fills it.
    KqIndex(char type, int32_t length, int32_t numRecords);
    KqIndex(const KqIndex &) = delete;
    KqIndex &operator=(const KqIndex &) = delete;
    virtual ~KqIndex();

    // The records of the key equal to value (upper null), or of the keys
    // from value to upper, that are also in mask, ORed into result.
    virtual void MaskedSearch(const void *value, const void *upper, KqSet &result,
                              const KqSet &mask, bool alternate);
    // The same without a mask. The result is not cleared first.
    virtual void Search(const void *value, const void *upper, KqSet &result, bool alternate);
    // Adds record n to the key of value, making the key when it is new, and
    // answers the key's number.
    virtual int32_t SetRecord(int32_t recordNumber, const void *value);

    int32_t GetNumKeys() const
    {
        return static_cast<int32_t>(m_pending != nullptr ? m_pending->ends.size() : m_keys.size());
    }
    // Copies key k's raw value (GetValueLength bytes) to out.
    void GetKeyByNumber(int32_t keyNumber, void *out) const;
    // Copies the raw value of record n's key to out and, when records is
    // given, ORs all that key's records into it. Needs the inverse index.
    void GetKey(int32_t recordNumber, void *out, KqSet *records);
    void MaskRecordsForKey(uint32_t keyNumber, KqSet &result, const KqSet &mask);

    // Record maintenance: record n is the record's number after the change.
    void InsertRecord(int32_t recordNumber, const void *value);
    void DeleteRecord(int32_t recordNumber);
    void UpdateRecord(int32_t recordNumber, const void *value);
    void BuildInverseIndex(KqProgressInterface &progress);

    void Read(KqInputStreamInterface &stream, bool acceptRecordCount);
    // Versions 400 and 420 write those; any other value writes 510.
    void Write(KqOutputStreamInterface &stream, int16_t version);

    void SetIsDirty(bool dirty) { m_dirty = dirty; }
    bool GetIsDirty() const { return m_dirty; }
    char GetType() const { return m_type; }
    int32_t GetNumRecords() const { return m_numRecords; }
    // The bytes of a raw value: text fields the field length + 1.
    uint16_t GetValueLength() const;
    const KqIndexKey &GetKeyAt(int32_t keyNumber) const
    {
        MakePendingKeys();
        return *m_keys[keyNumber];
    }
    // The inverse index, made from the keys when the index file held one
    // that has not been wanted until now.
    KqInverseIndex *GetInverseIndex() const;
    void SetUseInverseIndex(bool use) { m_useInverse = use; }

protected:
    KqIndexKey &GetTemplateKey() { return *m_template; }
    const KqVector<KqIndexKey *> &GetKeys() const
    {
        MakePendingKeys();
        return m_keys;
    }
    // The first key not less than the value in the given order.
    int32_t LowerBound(const KqRecordKey &value, bool alternate) const;

private:
    class Builder;
    // The keys' room, made in blocks that hold many keys, the room of a key
    // dropped used again: an index of many values then costs a few
    // allocations, not one for each value.
    class KeyStore;
    struct KeyDropper
    {
        KqIndex *index;
        void operator()(KqIndexKey *key) const { index->DropKey(key); }
    };
    using HeldKey = std::unique_ptr<KqIndexKey, KeyDropper>;
    // The keys a build found, before any key is made of them: an index
    // that is built, written to its file and let go (as an open does for
    // the fields it does not search) never makes them. Key k's value is
    // its encoding at k × width, its records (ascending) those of records
    // from ends[k - 1] (0 for the first) to ends[k], and sets lists the
    // keys whose records are a set, in order.
    struct PendingKeys
    {
        uint32_t width = 0;
        std::vector<unsigned char> codes;
        std::vector<uint32_t> ends;
        std::vector<int32_t> records;
        std::vector<uint32_t> sets;
    };
    // Makes the pending keys, and their alternate order, when something
    // wants the keys themselves.
    void MakePendingKeys() const;
    void WritePendingKeys(KqOutputStreamInterface &stream);
    // A key of the value encoded at code holding the records, a set or a
    // list, as the build makes it.
    HeldKey MakeBuiltKey(const unsigned char *code, const int32_t *records, size_t count,
                         bool asSet);
    // A copy of a key, in the store.
    HeldKey NewKey(const KqIndexKey &from);
    void DropKey(KqIndexKey *key);
    // An index of the field with no keys yet, for a builder to fill.
    KqIndex(KqFile &file, uint16_t fieldNumber);
    void Init();
    void Build(KqFile &file, uint16_t fieldNumber, KqProgressInterface &progress);
    void BuildAlternateOrderArray();
    template <class Less, class Equal>
    void BuildAlternateOrderArray(const Less &less, const Equal &equal);
    // The key's records in ascending order, as a set of the index's size
    // holds them.
    void KeyRecords(const KqIndexKey &key, std::vector<int32_t> &records) const;
    void InsertAlternate(KqIndexKey *key);
    void DestroyKeyArray();
    void DeleteInverseIndex();
    const KqVector<KqIndexKey *> &Order(bool alternate) const;
    // The range of key positions a search takes: [first, last).
    void FindRange(const void *value, const void *upper, bool alternate, int32_t &first,
                   int32_t &last);
    void CheckConsistency(const char *fileName);
    // The rest of a stream that is not a file.
    static std::vector<unsigned char> ReadRest(KqInputStreamInterface &stream);
    // size bytes of a file from start become the stored bytes; those
    // already stored are kept as their beginning.
    void ReadStoredBytes(KqIOInterface &io, int64_t start, size_t size);
    // The index from the stored bytes.
    void ReadKeys(const KqString &fileName, bool acceptRecordCount);

    std::unique_ptr<KeyStore> m_keyStore;
    mutable std::unique_ptr<PendingKeys> m_pending;
    bool m_dirty;
    char m_type;
    int32_t m_numRecords;
    KqIndexKey *m_template;
    KqVector<KqIndexKey *> m_keys;
    KqVector<KqIndexKey *> *m_alternate;
    // A stored inverse index is not read: it says what the keys say, so it
    // is made from them when something first wants it (which decodes every
    // key's set and refuses a record that two keys hold), and a search that
    // wants none reads none.
    mutable KqInverseIndex *m_inverse;
    // The index file as read, which the keys' undecoded sets lie in, and its
    // name for messages.
    std::unique_ptr<unsigned char[]> m_storedBytes;
    size_t m_storedSize = 0;
    KqString m_fileName;
    mutable bool m_inverseStored = false;
    // Each record's key number as the build from the file's records found
    // it, laid out as the inverse index's table (record n at n, entry 0 -1),
    // which takes it over when it is made, until then or until the keys
    // change.
    KqVector<int32_t> m_builtKeyOf;
    void MakeStoredInverseIndex() const;
    bool m_useInverse;
};
