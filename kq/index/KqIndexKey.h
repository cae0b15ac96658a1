// One distinct value of a value index with the records (1-based numbers)
// that hold it: an ascending list of record numbers while the value is
// rare, a record set once it holds more than one record in 32 of the file.
// The value lies inside the key, and so do the first two listed records.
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

#include "kq/index/KqRecordKey.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

class KqInputStreamInterface;
class KqMemoryInputStream;
class KqOutputStreamInterface;
class KqSet;

class KqIndexKey
{
public:
    // A key's records while they are a list: ascending record numbers, the
    // first two held in the key itself. Most values of a registry's counts
    // and populations hold one or two records, which then cost no allocation.
    class RecordList
    {
    public:
        RecordList() : m_inline{} {}
        RecordList(const RecordList &other);
        RecordList &operator=(const RecordList &) = delete;
        ~RecordList() { Release(); }

        const int32_t *begin() const { return Data(); }
        const int32_t *end() const { return Data() + m_size; }
        int32_t *begin() { return Data(); }
        int32_t *end() { return Data() + m_size; }
        size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }

        void Insert(const int32_t *place, int32_t record);
        void Erase(const int32_t *place);
        void PushBack(int32_t record);
        void Assign(const int32_t *first, const int32_t *last);
        void Clear() { m_size = 0; }
        // Frees the room beyond the key itself.
        void Release();

        // The stream form of a KqVector<int32_t> with a lower bound of 0.
        void Write(KqOutputStreamInterface &stream) const;
        // Reads that form and answers its lower bound.
        int32_t Read(KqInputStreamInterface &stream);

    private:
        static constexpr uint32_t kInline = 2;
        int32_t *Data() { return m_capacity > kInline ? m_heap : m_inline; }
        const int32_t *Data() const { return m_capacity > kInline ? m_heap : m_inline; }
        void Reserve(size_t count);

        union
        {
            int32_t *m_heap;
            int32_t m_inline[kInline];
        };
        uint32_t m_size = 0;
        uint32_t m_capacity = kInline;
    };

    KqIndexKey(char type, int32_t length, int32_t numRecords);
    KqIndexKey(const KqIndexKey &other);
    KqIndexKey &operator=(const KqIndexKey &) = delete;
    ~KqIndexKey();

    KqRecordKey &GetValue() { return *Value(); }
    const KqRecordKey &GetValue() const { return *Value(); }
    int32_t GetNumRecords() const { return m_numRecords; }
    bool GetIsSet() const { return m_set != nullptr || m_stored != nullptr; }
    // The listed records; null when the key holds a set.
    const RecordList *GetList() const { return GetIsSet() ? nullptr : &m_list; }
    // Whether the list was read from a stream that gave it a lower bound,
    // which no index writes.
    bool GetListHadLowerBound() const { return m_listLowerBound; }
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
    // of each in turn would; a list takes exactly their room.
    void SetRecords(const int32_t *records, size_t count);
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

    // The value in an index file's form (the layout is in KqIndex.h) and the
    // records.
    void Write(KqOutputStreamInterface &stream) const;
    // The value alone in that form.
    static void WriteValue(KqOutputStreamInterface &stream, const KqRecordKey &value);
    void Read(KqInputStreamInterface &stream);
    void ReadIndexSet(KqInputStreamInterface &stream);
    // Read from an index file in memory, whose bytes and name (for the
    // message about a damaged set) must outlive the key or its next use of
    // its records: a record set is checked and measured where it lies and
    // decoded when first wanted.
    void ReadStored(KqMemoryInputStream &stream, const char *name);

private:
    // A record set not yet decoded: its stream form, that form's length,
    // record count and selected records, and the file's name for a message.
    struct StoredSet
    {
        const unsigned char *bytes;
        const char *name;
        uint32_t size;
        int32_t numRecords;
        int32_t count;
    };
    // Room for the value of any field type inside the key; a value of
    // another kind lies outside it, its room holding its address.
    static constexpr size_t kValueRoom = 32;
    KqRecordKey *Value() const
    {
        auto *room = const_cast<unsigned char *>(m_valueRoom);
        if (m_valueOutside)
            return *std::launder(reinterpret_cast<KqRecordKey **>(room));
        return std::launder(reinterpret_cast<KqRecordKey *>(room));
    }

    void TakeValue(const KqRecordKey &value);
    void DropValue();
    void DropSet();
    void ReadValue(KqInputStreamInterface &stream);
    // Decodes a record set left in its stored form.
    void Load() const;

    alignas(8) unsigned char m_valueRoom[kValueRoom];
    RecordList m_list;
    mutable KqSet *m_set = nullptr;
    mutable StoredSet *m_stored = nullptr;
    int32_t m_numRecords;
    bool m_hasValue = false;
    bool m_valueOutside = false;
    bool m_listLowerBound = false;
};
