// The leaf store that a primary index talks to: it owns the data file's
// leaf blocks, the record layout and the key extraction, and works inside
// the leaf that the tree's descent chose (a KqLeafEntrySelector), editing the
// bottom-level node when a leaf splits, borrows or merges.
#pragma once

#include "kq/clustered/KqBTreeNode.h"

#include <cstdint>

class KqFileRecord;
class KqString;

class KqLeafProvider
{
public:
    KqLeafProvider() = default;
    KqLeafProvider(const KqLeafProvider &) = delete;
    KqLeafProvider &operator=(const KqLeafProvider &) = delete;

    // The provider's own fields of the index header: read from at most
    // available bytes, and stored.
    virtual void ReadDerived(int32_t version, const char *fields, int32_t available) = 0;
    virtual int32_t StoreDerived(char *fields, int32_t available) = 0;
    virtual ~KqLeafProvider();
    virtual int32_t DeleteFromLeaf(KqFileRecord *receiver, KqLeafEntrySelector &selector) = 0;
    virtual void DeleteFromLeaf(KqFileRecord *receiver, uint32_t offset,
                                KqLeafEntrySelector &selector) = 0;
    virtual void DumpKey(const unsigned char *key, KqString &text) = 0;
    virtual void ExtractKey(KqFileRecord &record, unsigned char *key) = 0;
    virtual void Flush() = 0;
    virtual int32_t GetLeafDegree() = 0;
    virtual int32_t GetKeyLength() = 0;
    virtual KqFileRecord *GetNewRecord() = 0;
    virtual int32_t GetNumberOfRecordsInLeaf(int32_t leaf) = 0;
    virtual const char *GetTypeName() = 0;
    virtual int32_t GetVersion() = 0;
    virtual int32_t GetRecordFromLeaf(KqFileRecord &receiver, KqLeafEntrySelector &selector) = 0;
    virtual void GetRecordFromLeaf(KqFileRecord &receiver, int32_t leaf, uint32_t offset) = 0;
    virtual void CreateFirstLeaf(KqBTreeNodeEntry &entry) = 0;
    virtual int32_t InsertIntoLeaf(KqFileRecord &record, KqLeafEntrySelector &selector) = 0;
    virtual int32_t GetFirstLeafBookmark() = 0;
    virtual bool IsValidBookmark(int32_t bookmark) { return bookmark != -1; }
    virtual int32_t GetNextLeafBookmark(int32_t bookmark) = 0;
    virtual bool IsMadeReady() = 0;
    virtual void MakeReady() = 0;

    // The provider's part of the index header: type name, version and its
    // fields, from at most available bytes.
    void Read(const char *header, int32_t available);
    // Returns the bytes written.
    int32_t Store(char *header, int32_t available);
};
