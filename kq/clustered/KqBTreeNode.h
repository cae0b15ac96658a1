// One node page of a clustered file's primary index, seen in place in the
// mapped index file, and the node operations that the tree and the leaf
// store share.
//
// Node page (4096 bytes, integers little-endian, k the key length):
//   0          int32  key count c
//   4          int32  parent node (written by splits, never read)
//   8          int32  pair 0: local offset (always 0)
//   12         int32  pair 0: child
//   16 + i(k+8)       key i, then pair i+1 (offset, child)
// Pair i's local offset counts the records in the subtrees of pairs 0..i-1,
// so that records are found by position as well as by key. Children are
// node numbers above the bottom level and leaf block numbers in it. The used
// part of a page is 16 + c(k+8) bytes; the operations clear what they vacate.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/os/LittleEndian.h"

class KqRecordKey;

namespace kqbtree {
// The files' integers are stored least significant byte first whatever the
// machine's order.
inline int32_t LoadInt(const char *at)
{
    return static_cast<int32_t>(os::LoadLittleEndian32(reinterpret_cast<const uint8_t *>(at)));
}
inline void StoreInt(char *at, int32_t value)
{
    os::StoreLittleEndian(reinterpret_cast<uint8_t *>(at), static_cast<uint32_t>(value), 4);
}
// Record counts read from a damaged file may be anything: sums of them wrap
// instead of overflowing, and the checks of positions refuse the result.
inline int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
} // namespace kqbtree

// A key seen in place: memcmp-comparable bytes.
struct KqBTreeKey
{
    const unsigned char *bytes;
    int32_t length;
};

// A position among a node's keys; the pair before it lies just in front of
// it, the pair after it just behind the key.
class KqBTreeNodeEntry
{
public:
    KqBTreeNodeEntry() = default;
    KqBTreeNodeEntry(char *position, int32_t keyLength) : m_pos(position), m_keyLength(keyLength) {}

    char *GetPosition() const { return m_pos; }
    int32_t GetStride() const { return m_keyLength + 8; }
    KqBTreeKey GetKey() const
    {
        return {reinterpret_cast<const unsigned char *>(m_pos), m_keyLength};
    }
    int32_t GetOffsetBefore() const { return kqbtree::LoadInt(m_pos - 8); }
    int32_t GetChildBefore() const { return kqbtree::LoadInt(m_pos - 4); }
    int32_t GetOffsetAfter() const { return kqbtree::LoadInt(m_pos + m_keyLength); }
    int32_t GetChildAfter() const { return kqbtree::LoadInt(m_pos + m_keyLength + 4); }
    void SetOffsetBefore(int32_t value) const { kqbtree::StoreInt(m_pos - 8, value); }
    void SetChildBefore(int32_t value) const { kqbtree::StoreInt(m_pos - 4, value); }
    void SetOffsetAfter(int32_t value) const { kqbtree::StoreInt(m_pos + m_keyLength, value); }
    void SetChildAfter(int32_t value) const { kqbtree::StoreInt(m_pos + m_keyLength + 4, value); }
    void AddToOffsetAfter(int32_t delta) const
    {
        SetOffsetAfter(kqbtree::Add(GetOffsetAfter(), delta));
    }

    KqBTreeNodeEntry operator+(int32_t n) const { return {m_pos + n * GetStride(), m_keyLength}; }
    KqBTreeNodeEntry operator-(int32_t n) const { return {m_pos - n * GetStride(), m_keyLength}; }
    KqBTreeNodeEntry &operator++()
    {
        m_pos += GetStride();
        return *this;
    }
    int32_t operator-(const KqBTreeNodeEntry &other) const
    {
        return static_cast<int32_t>((m_pos - other.m_pos) / GetStride());
    }
    bool operator==(const KqBTreeNodeEntry &other) const { return m_pos == other.m_pos; }
    bool operator!=(const KqBTreeNodeEntry &other) const { return m_pos != other.m_pos; }

private:
    char *m_pos = nullptr;
    int32_t m_keyLength = 0;
};

// A view of one node page; it owns nothing and becomes invalid when the
// index file is mapped again.
class KqBTreeNode
{
public:
    static constexpr int32_t kPageSize = 4096;
    static constexpr int32_t kHeaderBytes = 16;

    KqBTreeNode() = default;
    KqBTreeNode(char *page, int32_t keyLength) : m_page(page), m_keyLength(keyLength) {}

    char *GetPage() const { return m_page; }
    int32_t GetKeyLength() const { return m_keyLength; }
    int32_t GetCount() const { return kqbtree::LoadInt(m_page); }
    void SetCount(int32_t count) const { kqbtree::StoreInt(m_page, count); }
    void SetParent(int32_t node) const { kqbtree::StoreInt(m_page + 4, node); }
    KqBTreeNodeEntry Begin() const { return {m_page + kHeaderBytes, m_keyLength}; }
    KqBTreeNodeEntry End() const { return Begin() + GetCount(); }
    // The offset and child of the pair after the last key.
    int32_t GetLastOffset() const { return End().GetOffsetBefore(); }
    int32_t GetLastChild() const { return End().GetChildBefore(); }
    // Whole strides of the page that a node of this key length can use.
    static int32_t Capacity(int32_t keyLength)
    {
        return (kPageSize - kHeaderBytes) / (keyLength + 8);
    }

    // Descent searches: each stops at the first key that qualifies (the
    // past-the-end entry when none does) and adjusts the offsets of the
    // pairs after it and every later key.
    KqBTreeNodeEntry IncrementSearch(const KqBTreeKey &key) const { return KeySearch(key, 1); }
    KqBTreeNodeEntry DecrementSearch(const KqBTreeKey &key) const { return KeySearch(key, -1); }
    KqBTreeNodeEntry IncreaseSearch(const KqBTreeKey &key, int32_t n) const
    {
        return KeySearch(key, n);
    }
    KqBTreeNodeEntry SequenceNumberSearch(uint32_t position) const
    {
        return PositionSearch(position, 0);
    }
    KqBTreeNodeEntry SequenceNumberDecrementSearch(uint32_t position) const
    {
        return PositionSearch(position, -1);
    }
    KqBTreeNodeEntry SequenceNumberIncrementSearch(uint32_t position) const
    {
        return PositionSearch(position, 1);
    }
    // The first key greater than the key, by binary search; nothing changes.
    KqBTreeNodeEntry UpperBound(const KqBTreeKey &key) const;

    // Makes room for a key at the entry and writes the key object's
    // comparable form there.
    void InsertKey(const KqBTreeNodeEntry &entry, const KqRecordKey &key) const;
    // The same with the bytes of a key.
    void InsertKeyBytes(const KqBTreeNodeEntry &entry, const unsigned char *key) const;
    // Removes the key at the entry and the pair after it.
    void RemoveKey(const KqBTreeNodeEntry &entry) const;
    void Split(const KqBTreeNodeEntry &position, const KqBTreeNode &parent,
               const KqBTreeNode &newNode) const;
    void Merge(const KqBTreeNodeEntry &separator, const KqBTreeNode &parent,
               const KqBTreeNode &right) const;
    void RotateLeft(const KqBTreeNodeEntry &separator, const KqBTreeNode &right) const;
    void RotateRight(const KqBTreeNodeEntry &separator, const KqBTreeNode &right) const;

private:
    KqBTreeNodeEntry KeySearch(const KqBTreeKey &key, int32_t delta) const;
    KqBTreeNodeEntry PositionSearch(uint32_t position, int32_t delta) const;
    // Moves the used bytes from the entry to the end one stride up.
    void OpenGap(const KqBTreeNodeEntry &entry) const;

    char *m_page = nullptr;
    int32_t m_keyLength = 0;
};

// What the tree hands the leaf store: the key looked for, the bottom-level
// node where the descent ended, the entry of the last search in it (the leaf
// concerned is the child of the pair before it) and the number of records
// in the whole tree before that node's first record.
struct KqLeafEntrySelector
{
    const KqBTreeKey *key;
    KqBTreeNode *node;
    KqBTreeNodeEntry *entry;
    int32_t globalOffset;
};
