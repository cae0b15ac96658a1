// The leaf store of a clustered file: the data file of fixed-size blocks of
// L bytes (little-endian integers), block b at b * L.
//   LEAF block  "LEAF", int32 record count c, c records of R bytes in
//               ascending key order, zeros to the end
//   FREE block  "FREE", int32 next free block (-1 ends the list), zeros
// Block 0 is always the leftmost leaf; the free list runs in ascending block
// order and the last block of the file is always a leaf. A leaf holds at
// most 2d records, d = (L - 8) / (2R); it is split before an insert when
// full and fixed (borrowing from or merging with a sibling) before a delete
// when it holds d or fewer.
//
// Every block number, count and link read from the files is checked before
// it is used: a damaged file is refused, naming it, never read outside its
// mapping.
#pragma once

#include "kq/clustered/KqLeafProvider.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <cstdint>
#include <memory>

class KqFileMapping;
class KqFileView;
class KqRecordKey;
class PADRecord;

class PADClusteredProvider : public KqLeafProvider
{
public:
    static constexpr int32_t kVersion = 540;
    static constexpr int32_t kOldVersion = 530;
    static constexpr int32_t kKeyBufferSize = 1024;
    static constexpr int32_t kMaxKeyLength = 1012;

    PADClusteredProvider(const char *dataFileName, int openFlags,
                         const KqVector<uint16_t> &keyFields, PADRecord &templateRecord,
                         int32_t leafLength);
    ~PADClusteredProvider() override;

    void ReadDerived(int32_t version, const char *fields, int32_t available) override;
    int32_t StoreDerived(char *fields, int32_t available) override;
    int32_t DeleteFromLeaf(KqFileRecord *receiver, KqLeafEntrySelector &selector) override;
    void DeleteFromLeaf(KqFileRecord *receiver, uint32_t offset,
                        KqLeafEntrySelector &selector) override;
    void DumpKey(const unsigned char *key, KqString &text) override;
    void ExtractKey(KqFileRecord &record, unsigned char *key) override;
    void Flush() override;
    int32_t GetLeafDegree() override { return m_degree; }
    int32_t GetKeyLength() override { return m_keyLength; }
    KqFileRecord *GetNewRecord() override;
    int32_t GetNumberOfRecordsInLeaf(int32_t leaf) override;
    const char *GetTypeName() override { return "PAD Clustered Leaf Provider"; }
    int32_t GetVersion() override { return m_version; }
    int32_t GetRecordFromLeaf(KqFileRecord &receiver, KqLeafEntrySelector &selector) override;
    void GetRecordFromLeaf(KqFileRecord &receiver, int32_t leaf, uint32_t offset) override;
    void CreateFirstLeaf(KqBTreeNodeEntry &entry) override;
    int32_t InsertIntoLeaf(KqFileRecord &record, KqLeafEntrySelector &selector) override;
    int32_t GetFirstLeafBookmark() override { return GetNextLeafOfType("LEAF", 0); }
    int32_t GetNextLeafBookmark(int32_t bookmark) override
    {
        return GetNextLeafOfType("LEAF", bookmark + 1);
    }
    bool IsMadeReady() override { return m_ready; }
    void MakeReady() override;

    // A store written anew from a file of the older layout keeps that
    // layout's version, which its records' length follows.
    void KeepVersion(int32_t version) { m_version = version; }
    int32_t GetLeafLength() const { return m_leafLength; }
    int32_t GetBlockCount() const { return m_blockCount; }
    int32_t GetFirstFreeBlock() const { return m_firstFree; }
    int32_t GetRecordLength() const;
    const char *GetFileName() const { return m_fileName; }
    // Whether the data file's name still leads to the file mapped.
    bool IsStillNamed() const;

    // The extra bytes of a record of the older layout with that many fields.
    static int32_t UselessBytes(int32_t fieldCount);
    // The first leaf length of 2048, 4096, ... at which the file is whole
    // blocks that each begin with a tag.
    int32_t GuessLeafLength();
    bool CheckGuessedSize(int32_t leafLength);
    int32_t GetNextLeafOfType(const char *tag, int32_t first);

private:
    // One block of the file, checked: a leaf's count lies within what the
    // block holds.
    char *Block(int32_t block);
    char *Leaf(int32_t block);
    int32_t Count(int32_t leaf) { return kqbtree::LoadInt(Leaf(leaf) + 4); }
    void SetCount(int32_t leaf, int32_t count) { kqbtree::StoreInt(Leaf(leaf) + 4, count); }
    char *RecordAt(int32_t leaf, int32_t index);
    void RemapView();
    void AdjustLength(int32_t byteCount);
    [[noreturn]] void Damaged(const char *what, int32_t value);
    // memcmp of the record's comparable key with the key.
    int CompareRecordKey(KqFileRecord &record, const unsigned char *key);
    [[noreturn]] void ThrowKeyError(const unsigned char *key, const char *reason);
    // The first record of the leaf whose key is not below the key, loaded
    // into record (unless past the last); found tells whether it has the
    // key.
    int32_t FindRecord(int32_t leaf, const unsigned char *key, PADRecord &record, bool &found);
    void InsertRecord(int32_t leaf, int32_t position, KqFileRecord &record);
    void DeleteRecord(int32_t leaf, int32_t index, KqFileRecord &record);
    void SplitLeaf(int32_t leaf, int32_t newLeaf);
    void MergeLeaf(int32_t leaf, int32_t other);
    int32_t AllocateBlock();
    void FreeBlock(int32_t block);
    void InsertIntoFreeList(int32_t block);
    void ConsolidateFile();
    void TrimFreeList();
    // (entry, shift) before a delete from the leaf before the selector's
    // entry.
    int32_t PrepareLeafForDeletion(KqLeafEntrySelector &selector);
    void RebuildKey();
    void SetDegree();

    int32_t m_version = kVersion;
    std::unique_ptr<KqFileMapping> m_mapping;
    std::unique_ptr<KqFileView> m_view;
    int32_t m_degree = 0;
    int32_t m_keyLength = 0;
    int32_t m_blockCount = 0;
    int32_t m_leafLength = 0;
    int32_t m_firstFree = -1;
    std::unique_ptr<KqRecordKey> m_key;
    std::unique_ptr<PADRecord> m_template;
    KqVector<uint16_t> m_keyFields;
    bool m_ready = false;
    bool m_readOnly = false;
    KqString m_fileName;
};
