// The in-memory value index of one field of a data file: its distinct values
// in key order with the records of each, an alternate order for alpha
// fields, and optionally an inverse index from record to key.
#pragma once

#include <cstdint>

class KqFile;
class KqInputStreamInterface;
class KqOutputStreamInterface;
class KqProgressInterface;
class KqSet;

class KqIndex
{
public:
    // Builds the index of one field from the file's records.
    KqIndex(KqFile &file, uint16_t fieldNumber, KqProgressInterface &progress);
    // An empty index for a field type letter, a field length and a record count.
    KqIndex(char type, int32_t length, int32_t numRecords);
    KqIndex(const KqIndex &) = delete;
    KqIndex &operator=(const KqIndex &) = delete;

    virtual ~KqIndex();
    // As Search, adding only the records that are in the mask.
    virtual void MaskedSearch(const void *value, const void *upper, KqSet &result,
                              const KqSet &mask, bool alternateOrder);
    // With no high value, ORs in the records of the key equal to low; with
    // one, the records of the keys from low to high.
    virtual void Search(const void *low, const void *high, KqSet &result, bool alternateOrder);
    virtual void SetRecord(int32_t recordNumber, const void *value);

    void Read(KqInputStreamInterface &stream, bool adding);
    void Write(KqOutputStreamInterface &stream, int16_t version);
    void InsertRecord(int32_t recordNumber, const void *value);
    void DeleteRecord(int32_t recordNumber);
    void UpdateRecord(int32_t recordNumber, const void *value);
    void BuildInverseIndex(KqProgressInterface &progress);

    int32_t GetNumKeys() const;
    // Copies key k's value (0-based key number) in its raw form.
    void GetKeyByNumber(int32_t keyNumber, void *out) const;
    // Copies the value of record n's key; ORs the key's records into records
    // when given. Needs the inverse index.
    void GetKey(int32_t recordNumber, void *out, KqSet *records);
    // ORs into result the records of key k that are in the mask.
    void MaskRecordsForKey(uint32_t keyNumber, KqSet &result, const KqSet &mask);

    void SetIsDirty(bool dirty) { m_dirty = dirty; }
    bool GetIsDirty() const { return m_dirty; }

private:
    bool m_dirty = false;
};
