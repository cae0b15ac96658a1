/*
 * Searches a node page and changes it in place, where each key stands between two pairs of child
 * number and record offset. A pair's offset counts the records under the children to its left in
 * the same node, so pair 0 holds 0 and a child's size is the difference between neighbouring
 * offsets. The searches pick the child to descend into and can adjust the offsets to its right on
 * the way. Split, Merge and the rotations move keys between two siblings through the parent's
 * separator and rebase the offsets, keeping record order and the totals seen above the parent.
 */
#include "kq/clustered/KqBTreeNode.h"

#include "kq/core/KqException.h"
#include "kq/index/KqRecordKey.h"

#include <vector>

namespace {
constexpr const char *kClassName = "KqBTreeNode";

// Orders keys as unsigned bytes over the length of a alone, so b must be at least that long.
int Compare(const KqBTreeKey &a, const KqBTreeKey &b)
{
    return std::memcmp(a.bytes, b.bytes, static_cast<size_t>(a.length));
}
} // namespace

// The keys of a node are in ascending order and the offsets after them never
// fall, so the first key above the key (the first offset above the position)
// is found by halving; only the offsets after it are then visited, in one
// tight pass without comparisons.
KqBTreeNodeEntry KqBTreeNode::KeySearch(const KqBTreeKey &key, int32_t delta) const
{
    KqBTreeNodeEntry end = End();
    KqBTreeNodeEntry e = UpperBound(key);
    // These offsets all count the child before e, so a change of delta records below it shifts
    // each of them; the offset before e stays as it is.
    if (delta != 0)
        for (KqBTreeNodeEntry i = e; i != end; ++i)
            i.AddToOffsetAfter(delta);
    return e;
}

// Descends by record number: with offsets after the keys of 10 and 25, position 9 gives entry 0,
// position 10 gives entry 1, and 25 or more gives End(), whose child before is the last one.
KqBTreeNodeEntry KqBTreeNode::PositionSearch(uint32_t position, int32_t delta) const
{
    KqBTreeNodeEntry end = End();
    int32_t lo = 0, hi = GetCount();
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (static_cast<uint32_t>((Begin() + mid).GetOffsetAfter()) <= position)
            lo = mid + 1;
        else
            hi = mid;
    }
    KqBTreeNodeEntry e = Begin() + lo;
    if (delta != 0)
        for (KqBTreeNodeEntry i = e; i != end; ++i)
            i.AddToOffsetAfter(delta);
    return e;
}

// A key equal to the one sought is passed over, so the descent goes to the child on its right;
// End() comes back when no key is greater.
KqBTreeNodeEntry KqBTreeNode::UpperBound(const KqBTreeKey &key) const
{
    int32_t lo = 0, hi = GetCount();
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (Compare((Begin() + mid).GetKey(), key) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return Begin() + lo;
}

// Shifts the entry's key and all behind it by one stride, leaving the count and the old bytes in
// the gap for the caller to overwrite. The page must have room for one more entry.
void KqBTreeNode::OpenGap(const KqBTreeNodeEntry &entry) const
{
    char *from = entry.GetPosition();
    char *end = End().GetPosition();
    std::memmove(from + entry.GetStride(), from, static_cast<size_t>(end - from));
}

void KqBTreeNode::InsertKey(const KqBTreeNodeEntry &entry, const KqRecordKey &key) const
{
    KqWithCallpath("InsertKey()", kClassName, [&] {
        std::vector<unsigned char> bytes(1024, 0);
        key.GetComparableKey(bytes.data());
        InsertKeyBytes(entry, bytes.data());
    });
}

// Writes the key alone. The pair after it still holds old bytes, so the caller must set its child
// and offset.
void KqBTreeNode::InsertKeyBytes(const KqBTreeNodeEntry &entry, const unsigned char *key) const
{
    if (entry != End())
        OpenGap(entry);
    std::memcpy(entry.GetPosition(), key, static_cast<size_t>(m_keyLength));
    SetCount(GetCount() + 1);
}

// Takes out the key and the pair after it, so the child on the key's left survives. The entry must
// not be End().
void KqBTreeNode::RemoveKey(const KqBTreeNodeEntry &entry) const
{
    char *at = entry.GetPosition();
    char *end = End().GetPosition();
    int32_t stride = entry.GetStride();
    std::memmove(at, at + stride, static_cast<size_t>(end - at - stride));
    std::memset(end - stride, 0, static_cast<size_t>(stride));
    SetCount(GetCount() - 1);
}

// With 7 keys, m is 3: keys 0 to 2 stay, key 3 goes up and keys 4 to 6 move. The parent needs room
// for a key, and its child number after that key is left for the caller to store.
void KqBTreeNode::Split(const KqBTreeNodeEntry &position, const KqBTreeNode &parent,
                        const KqBTreeNode &newNode) const
{
    KqWithCallpath("Split()", kClassName, [&] {
        int32_t c = GetCount();
        int32_t m = c / 2;
        if (c < 2)
            KqThrowException("Cannot split node; too few entries", kClassName);
        KqBTreeNodeEntry middle = Begin() + m;
        int32_t j = c - m - 1;
        int32_t stride = middle.GetStride();
        // Pairs m+1..c with keys m+1..c-1 go to the new node's pair 0 on.
        char *from = middle.GetPosition() + m_keyLength;
        std::memcpy(newNode.GetPage() + 8, from, static_cast<size_t>(j * stride + 8));
        newNode.SetCount(j);
        int32_t leftCount = kqbtree::LoadInt(from);
        for (KqBTreeNodeEntry e = newNode.Begin(); e != newNode.End(); ++e)
            e.AddToOffsetAfter(kqbtree::Sub(0, leftCount));
        newNode.Begin().SetOffsetBefore(0);
        // Key m goes up into the parent.
        std::vector<unsigned char> key(middle.GetKey().bytes, middle.GetKey().bytes + m_keyLength);
        parent.InsertKeyBytes(position, key.data());
        position.SetOffsetAfter(kqbtree::Add(position.GetOffsetBefore(), leftCount));
        // Must be read before SetCount(), because End() follows the count.
        char *usedEnd = End().GetPosition();
        SetCount(m);
        std::memset(middle.GetPosition(), 0, static_cast<size_t>(usedEnd - middle.GetPosition()));
    });
}

void KqBTreeNode::Merge(const KqBTreeNodeEntry &separator, const KqBTreeNode &parent,
                        const KqBTreeNode &right) const
{
    KqWithCallpath("Merge()", kClassName, [&] {
        int32_t n = right.GetCount();
        // The records under this node, read before RemoveKey() drops the separator; they now
        // precede everything that came from the right node.
        int32_t d = kqbtree::Sub(separator.GetOffsetAfter(), separator.GetOffsetBefore());
        KqBTreeNodeEntry end = End();
        std::memcpy(end.GetPosition(), separator.GetKey().bytes, static_cast<size_t>(m_keyLength));
        std::memcpy(end.GetPosition() + m_keyLength, right.GetPage() + 8,
                    static_cast<size_t>(n * end.GetStride() + 8));
        SetCount(GetCount() + n + 1);
        // Here end is still the old end, now the separator's entry, so the right node's former
        // pair 0 goes from 0 to d as well.
        for (KqBTreeNodeEntry e = end; e != End(); ++e)
            e.AddToOffsetAfter(d);
        if (parent.GetCount() > 0)
            parent.RemoveKey(separator);
        right.SetCount(0);
        right.Begin().SetOffsetBefore(0);
    });
}

void KqBTreeNode::RotateLeft(const KqBTreeNodeEntry &separator, const KqBTreeNode &right) const
{
    KqWithCallpath("RotateLeft()", kClassName, [&] {
        KqBTreeNodeEntry end = End();
        std::memcpy(end.GetPosition(), separator.GetKey().bytes, static_cast<size_t>(m_keyLength));
        SetCount(GetCount() + 1);
        end.SetChildAfter(right.Begin().GetChildBefore());
        // This node's old total is the offset of its new last child, so it must be taken before
        // the separator's offset grows by v.
        end.SetOffsetAfter(kqbtree::Sub(separator.GetOffsetAfter(), separator.GetOffsetBefore()));
        KqBTreeNodeEntry first = right.Begin();
        std::memcpy(separator.GetPosition(), first.GetKey().bytes,
                    static_cast<size_t>(m_keyLength));
        // The records under the child that moves. If this node had 30 records and v is 5, a
        // separator offset of 130 becomes 135, and right offsets of 5 and 12 become 0 and 7.
        int32_t v = first.GetOffsetAfter();
        separator.AddToOffsetAfter(v);
        first.SetChildBefore(first.GetChildAfter());
        for (KqBTreeNodeEntry e = first; e != right.End(); ++e)
            e.AddToOffsetAfter(kqbtree::Sub(0, v));
        // Key 0 and pair 1 go; pair 0 keeps the child just moved into it.
        right.RemoveKey(first);
        right.Begin().SetOffsetBefore(0);
    });
}

// Moves the last child of this node to the front of the right one, so this node must have at least
// one key.
void KqBTreeNode::RotateRight(const KqBTreeNodeEntry &separator, const KqBTreeNode &right) const
{
    KqWithCallpath("RotateRight()", kClassName, [&] {
        int32_t c = GetCount();
        KqBTreeNodeEntry first = right.Begin();
        int32_t oldChild = first.GetChildBefore();
        if (right.GetCount() > 0)
            right.OpenGap(first);
        std::memcpy(first.GetPosition(), separator.GetKey().bytes,
                    static_cast<size_t>(m_keyLength));
        right.SetCount(right.GetCount() + 1);
        // OpenGap() left pair 0 in place, so the former first child must be moved to pair 1 by
        // hand; its offset starts at 0 and gets w in the loop below.
        first.SetOffsetAfter(0);
        first.SetChildAfter(oldChild);
        int32_t lastOffset = GetLastOffset();
        first.SetChildBefore(GetLastChild());
        first.SetOffsetBefore(0);
        // The records under the moved child. With 40 records here and a last offset of 33, w is 7,
        // and a separator offset of 140 after 100 falls to 133. It needs the separator's old
        // offset, so it comes before that is rewritten.
        int32_t w = kqbtree::Sub(
            kqbtree::Sub(separator.GetOffsetAfter(), separator.GetOffsetBefore()), lastOffset);
        for (KqBTreeNodeEntry e = first; e != right.End(); ++e)
            e.AddToOffsetAfter(w);
        KqBTreeNodeEntry last = Begin() + (c - 1);
        std::memcpy(separator.GetPosition(), last.GetKey().bytes, static_cast<size_t>(m_keyLength));
        separator.SetOffsetAfter(kqbtree::Add(separator.GetOffsetBefore(), lastOffset));
        std::memset(last.GetPosition(), 0, static_cast<size_t>(last.GetStride()));
        SetCount(c - 1);
    });
}
