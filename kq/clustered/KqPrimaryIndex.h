// The primary index of a data file kept in key order: finds records by key
// and by 1-based position, and places inserted records by their key.
//
// Header page (page 0 of the index file, integers little-endian): the magic
// "Quorvale", the index type name with its NUL, int32 index version, the
// index's own fields, then the leaf provider's type name with its NUL,
// int32 provider version and the provider's own fields.
#pragma once

#include <cstdint>

class KqFileRecord;
class KqOutputStreamInterface;
class KqString;

class KqPrimaryIndex
{
public:
    KqPrimaryIndex() = default;
    KqPrimaryIndex(const KqPrimaryIndex &) = delete;
    KqPrimaryIndex &operator=(const KqPrimaryIndex &) = delete;

    virtual void BeginUpdates() = 0;
    virtual void CommitUpdates() = 0;
    virtual const char *GetTypeName() = 0;
    virtual int32_t GetVersion() = 0;
    virtual void ReadDerivedHeader(int32_t version, const char *fields, int32_t available) = 0;
    // Returns the bytes written.
    virtual int32_t StoreDerivedHeader(char *fields, int32_t available) = 0;
    virtual ~KqPrimaryIndex();
    virtual int32_t CalculateNumberOfRecords() = 0;
    virtual int32_t Delete(KqFileRecord &key, KqFileRecord *receiver) = 0;
    virtual void Delete(int32_t recordNumber, KqFileRecord *receiver) = 0;
    virtual void Dump(KqString &text) = 0;
    virtual void Dump(KqOutputStreamInterface &stream) = 0;
    virtual void GetRecord(int32_t recordNumber, KqFileRecord &receiver) = 0;
    virtual int32_t GetRecord(KqFileRecord &key, KqFileRecord &receiver) = 0;
    virtual int32_t Insert(KqFileRecord &record, int32_t requestedPosition) = 0;

    static constexpr int32_t kPageSize = 4096;

protected:
    // Page 0 as the header: the name of the index file for the messages of
    // a header that is not this index's.
    void ReadHeader(const char *page, const char *fileName);
    void StoreHeader(char *page);
};
