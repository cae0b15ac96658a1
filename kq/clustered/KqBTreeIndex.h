// The B+ tree primary index of a clustered file, in <name>.kqx: page 0 is
// the header, node n is page n + 1 (KqBTreeNode), and the bottom children
// are the leaf blocks of the data file, which the leaf provider owns.
//
// Index fields of the header (after the type name "B(+)-Tree Primary Index"
// and version 530): int32 root node, int32 height (node levels below the
// root), int32 minimum degree t = 4080 / (2k + 16), int32 first free node.
// A free node page holds DE AD BE EF throughout but for the int32 at offset
// 8, the next free node (-1 ends the list, last in first out).
//
// The whole file is one mapped view; node views are remade from node numbers
// whenever the file grows. Every node number, count and header value read
// from the file is checked before it is used.
#pragma once

#include "kq/clustered/KqBTreeNode.h"
#include "kq/clustered/KqPrimaryIndex.h"
#include "kq/core/KqString.h"

#include <cstdint>
#include <memory>

class KqFileMapping;
class KqFileView;
class KqLeafProvider;
class KqProgressInterface;

class KqBTreeIndex : public KqPrimaryIndex
{
public:
    static constexpr int32_t kVersion = 530;
    static constexpr int32_t kMaxHeight = 32;
    using ConstructorIndicator = int32_t;

    // Opens an existing index.
    KqBTreeIndex(KqLeafProvider &provider, const char *fileName);
    // Builds a new one: 0 an empty tree, 1 rebuilt from the leaves.
    KqBTreeIndex(ConstructorIndicator whichBuild, KqLeafProvider &provider, const char *fileName,
                 KqProgressInterface &progress);
    ~KqBTreeIndex() override;

    void BeginUpdates() override {}
    void CommitUpdates() override;
    const char *GetTypeName() override { return "B(+)-Tree Primary Index"; }
    int32_t GetVersion() override { return kVersion; }
    void ReadDerivedHeader(int32_t version, const char *fields, int32_t available) override;
    int32_t StoreDerivedHeader(char *fields, int32_t available) override;
    int32_t CalculateNumberOfRecords() override;
    int32_t Delete(KqFileRecord &key, KqFileRecord *receiver) override;
    void Delete(int32_t recordNumber, KqFileRecord *receiver) override;
    void Dump(KqString &text) override;
    void Dump(KqOutputStreamInterface &stream) override;
    void GetRecord(int32_t recordNumber, KqFileRecord &receiver) override;
    int32_t GetRecord(KqFileRecord &key, KqFileRecord &receiver) override;
    int32_t Insert(KqFileRecord &record, int32_t requestedPosition) override;
    virtual void Rebuild(KqProgressInterface &progress);

    int32_t GetHeight() const { return m_height; }
    int32_t GetRoot() const { return m_root; }
    int32_t GetMinimumDegree() const { return m_t; }
    int32_t GetFirstFreeNode() const { return m_firstFree; }
    bool GetDamaged() const { return m_damaged; }
    // A checked view of node n; valid until the file next grows.
    KqBTreeNode Node(int32_t node);

private:
    void Map(int flags, int32_t length);
    void RemapView();
    void AdjustLength(int32_t byteCount);
    char *Page(int32_t page);
    int32_t PageCount();
    [[noreturn]] void Damaged(const char *what, int32_t value);
    // Refuses every use of a tree whose failed change could not be undone.
    void CheckUndamaged();
    void StoreHeaderPage();
    int32_t AllocateNode();
    void FreeNode(int32_t node);
    int32_t SplitRoot();
    void CreateEmptyTree(KqProgressInterface &progress);
    // The descent of an insert or of a leaf placed by Rebuild: n records go
    // below the key; returns the bottom node and its entry.
    int32_t InsertDescent(const KqBTreeKey &key, int32_t n, KqBTreeNode &node,
                          KqBTreeNodeEntry &entry);
    // The delete descent; with a key (else by position, which it reduces to
    // the position in the bottom node's subtree).
    int32_t DeleteDescent(const KqBTreeKey *key, uint32_t &position, KqBTreeNode &node,
                          KqBTreeNodeEntry &entry);
    void ShrinkRoot();
    void FixFailedInsertion(const KqBTreeKey &key);
    void FixFailedDeletion(const KqBTreeKey &key);
    void FixFailedSequenceDeletion(int32_t recordNumber);
    void InsertLeafIntoTreeOnly(int32_t leaf, int32_t count, KqFileRecord &first);
    void RecursiveDump(KqString &text, int32_t node, int32_t level, int32_t globalOffset);

    KqLeafProvider &m_provider;
    int32_t m_height = 0;
    int32_t m_keyLength = 0;
    int32_t m_root = 0;
    int32_t m_t = 0;
    int32_t m_firstFree = -1;
    std::unique_ptr<KqFileMapping> m_mapping;
    std::unique_ptr<KqFileView> m_view;
    KqString m_fileName;
    // Set when the repair of a failed change fails: the tree is refused from
    // then on, and its file removed when it is released.
    bool m_damaged = false;
    // The leaf of the last record read by number, the number (0-based) of
    // its first record and its count: reading records in turn (a scan, the
    // rest of a range) finds the next one there without a descent. Every
    // change of the tree forgets it.
    int32_t m_lastLeaf = -1;
    uint32_t m_lastFirst = 0;
    uint32_t m_lastCount = 0;
};
