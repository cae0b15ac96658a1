/*
 * Keeps a B+-tree in a memory-mapped file that leads from a key or a record number to one of the
 * provider's leaves. Page 0 holds the header and node n lies in page n + 1; at height 0 the root's
 * children are leaves. Nodes keep the count of records before each child, so the offsets along a
 * path add up to a position. Insert and Delete change these offsets on the way down, before the
 * provider touches the leaf, so a failure calls for a repair descent, and a failed repair marks
 * the tree damaged.
 */
#include "kq/clustered/KqBTreeIndex.h"

#include "kq/clustered/KqLeafProvider.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileMapping.h"
#include "kq/core/KqFileView.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqOutputStreamInterface.h"
#include "kq/core/KqProgressInterface.h"
#include "kq/file/KqFileRecord.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {
constexpr const char *kClassName = "KqBTreeIndex";
constexpr int32_t kPage = KqPrimaryIndex::kPageSize;
constexpr int32_t kKeyBuffer = 1024;
constexpr int kOpenFlags = KQIO_READ | KQIO_WRITE | KQIO_SHARE_READ | KQIO_SHARE_WRITE;
constexpr int kBuildFlags = kOpenFlags | KQIO_CREATE | KQIO_TRUNCATE;
// Marks a freed page: FreeNode fills the page with it, and AllocateNode looks for it before
// handing the page out again.
constexpr unsigned char kFreeFill[4] = {0xDE, 0xAD, 0xBE, 0xEF};

// Keys of 10 bytes give t = 4080 / 36 = 113, so a node holds up to 2t - 1 = 225 keys. At 1012
// bytes t is 4080 / 2040 = 2, the least the constructors accept, and one byte more would make it
// 1.
int32_t MinimumDegree(int32_t keyLength) { return 4080 / (2 * keyLength + 16); }

// Bytes are compared as unsigned values from the left, so the provider must lay out its keys such
// that this order is the sort order.
bool KeyLess(const KqBTreeKey &key, const KqBTreeNodeEntry &entry)
{
    return std::memcmp(key.bytes, entry.GetKey().bytes, static_cast<size_t>(key.length)) < 0;
}
} // namespace

KqBTreeIndex::KqBTreeIndex(KqLeafProvider &provider, const char *fileName)
    : m_provider(provider), m_fileName(fileName)
{
    try {
        Map(kOpenFlags, 0);
        // The least there can be is a header page and a page for the root.
        if (PageCount() < 2 || m_view->GetLength() % kPage != 0)
            Damaged("length in pages is", PageCount());
        ReadHeader(Page(0), m_fileName);
        m_keyLength = m_provider.GetKeyLength();
        // The stored degree must be the one that follows from the provider's key length, so an
        // index whose keys give another degree is refused.
        if (m_t != MinimumDegree(m_keyLength) || m_t < 2)
            Damaged("minimum degree", m_t);
        if (m_height < 0 || m_height > kMaxHeight)
            Damaged("height", m_height);
        // Called for its checks alone: the root must exist and have a key count in range.
        Node(m_root);
        if (m_firstFree != -1 && (m_firstFree < 0 || m_firstFree + 1 >= PageCount()))
            Damaged("first free node", m_firstFree);
    } catch (KqException &error) {
        // A constructor that throws does not run the destructor's body, so no header is written
        // back. The view goes before the mapping it looks into.
        m_view.reset();
        m_mapping.reset();
        error.AddCallpath("KqBTreeIndex()", kClassName, m_fileName);
        throw;
    }
}

KqBTreeIndex::KqBTreeIndex(ConstructorIndicator whichBuild, KqLeafProvider &provider,
                           const char *fileName, KqProgressInterface &progress)
    : m_provider(provider), m_fileName(fileName)
{
    try {
        // 0 makes an empty tree with a first leaf, 1 builds the tree from the leaves the provider
        // already has.
        if (whichBuild != 0 && whichBuild != 1)
            KqThrowException("invalid parameter: eWhichBuild", kClassName);
        m_keyLength = m_provider.GetKeyLength();
        if (m_keyLength < 1 || m_keyLength > 1012)
            KqThrowException("Keys of %d bytes do not fit the index", kClassName,
                             static_cast<int>(m_keyLength));
        m_t = MinimumDegree(m_keyLength);
        // The build flags truncate the file, and the one page is for the header; AllocateNode
        // appends the nodes behind it.
        Map(kBuildFlags, kPage);
        if (whichBuild == 0)
            CreateEmptyTree(progress);
        else
            Rebuild(progress);
    } catch (KqException &error) {
        m_view.reset();
        m_mapping.reset();
        error.AddCallpath("KqBTreeIndex()", kClassName, m_fileName);
        throw;
    }
}

KqBTreeIndex::~KqBTreeIndex()
{
    // Root, height and free list live in members, so they are stored here once more, except for a
    // damaged tree. Exceptions are swallowed, as one that leaves a destructor ends the program.
    try {
        if (m_view != nullptr && !m_damaged)
            StoreHeaderPage();
    } catch (...) {
    }
    m_view.reset();
    m_mapping.reset();
    // The leaves hold every record: without its index file, the clustered
    // file builds the tree anew from them when it is next opened.
    if (m_damaged) {
        try {
            KqIOInterface::Delete(m_fileName);
        } catch (...) {
        }
    }
}

void KqBTreeIndex::CheckUndamaged()
{
    if (m_damaged)
        KqThrowFileException("Index file \"%s\" is damaged: a failed change could not be undone; "
                             "it is built again from the data file when the file is next opened",
                             kClassName, m_fileName, m_fileName.GetCString());
}

// ---- The mapped file ----------------------------------------------------------------

void KqBTreeIndex::Map(int flags, int32_t length)
{
    m_mapping = std::make_unique<KqFileMapping>(m_fileName, flags, length);
    RemapView();
}

// Lengths are handled as int32_t, so an empty file and one over INT32_MAX bytes are refused. The
// first call makes the view, later ones resize it.
void KqBTreeIndex::RemapView()
{
    uint32_t length = m_mapping->GetFileLength();
    if (length == 0 || length > static_cast<uint32_t>(INT32_MAX))
        Damaged("length in bytes is", static_cast<int32_t>(length));
    if (m_view == nullptr)
        m_view = std::make_unique<KqFileView>(*m_mapping, 0, static_cast<int32_t>(length), false);
    else
        m_view->Resize(static_cast<int32_t>(length));
}

// The view keeps its address while the file grows into the room it holds
// (node views are still remade after each growth, as the address may move
// when the room is outgrown).
void KqBTreeIndex::AdjustLength(int32_t byteCount)
{
    // byteCount is a difference, not a length: kPage adds one page, and a negative count cuts the
    // file, as in Rebuild.
    m_mapping->ResizeFileUnder(m_view.get(), byteCount, [this] { RemapView(); });
}

int32_t KqBTreeIndex::PageCount() { return m_view->GetLength() / kPage; }

char *KqBTreeIndex::Page(int32_t page)
{
    if (page < 0 || page >= PageCount())
        Damaged("no page", page);
    return m_view->GetData() + static_cast<int64_t>(page) * kPage;
}

void KqBTreeIndex::Damaged(const char *what, int32_t value)
{
    KqThrowFileException("Index file \"%s\" is damaged: %s %d", kClassName, m_fileName,
                         m_fileName.GetCString(), what, static_cast<int>(value));
}

// Node numbers start behind the header page: a file of 3 pages has nodes 0 and 1. The key count is
// checked as well, since searches in the returned view go by it.
KqBTreeNode KqBTreeIndex::Node(int32_t node)
{
    if (node < 0 || node + 1 >= PageCount())
        Damaged("no node", node);
    KqBTreeNode view(Page(node + 1), m_keyLength);
    int32_t count = view.GetCount();
    if (count < 0 || count > 2 * m_t - 1 || count > KqBTreeNode::Capacity(m_keyLength))
        Damaged("key count out of range in node", node);
    return view;
}

// Takes the head of the free list if there is one and otherwise grows the file by a page. Growth
// may move the mapped address, so callers must remake the views and entries they had.
int32_t KqBTreeIndex::AllocateNode()
{
    int32_t node;
    if (m_firstFree != -1) {
        node = m_firstFree;
        char *page = Page(node + 1);
        // Only a freed page may be handed out again.
        if (std::memcmp(page, kFreeFill, 4) != 0 || std::memcmp(page + 4, kFreeFill, 4) != 0)
            Damaged("free list names a node in use:", node);
        // A freed page holds the number of the next free node at byte 8, or -1 at the end of the
        // list. A page linked to itself would stay at the head and be handed out twice.
        int32_t next = kqbtree::LoadInt(page + 8);
        if (next != -1 && (next < 0 || next + 1 >= PageCount() || next == node))
            Damaged("free node link", next);
        m_firstFree = next;
    } else {
        if (static_cast<int64_t>(PageCount() + 1) * kPage > INT32_MAX)
            Damaged("cannot grow past pages:", PageCount());
        AdjustLength(kPage);
        // PageCount already includes the new page: growth from 5 to 6 pages gives node 4, which
        // lies in page 5.
        node = PageCount() - 2;
    }
    // Only the node's header is cleared; the rest of a reused page keeps its old bytes until
    // entries are written.
    std::memset(Page(node + 1), 0, KqBTreeNode::kHeaderBytes);
    return node;
}

void KqBTreeIndex::FreeNode(int32_t node)
{
    char *page = Page(node + 1);
    // The fill comes before the link, which replaces bytes 8 to 11; the first eight bytes remain
    // as the mark AllocateNode checks.
    for (int32_t i = 0; i < kPage; i += 4)
        std::memcpy(page + i, kFreeFill, 4);
    kqbtree::StoreInt(page + 8, m_firstFree);
    m_firstFree = node;
}

// ---- Header -------------------------------------------------------------------------------

void KqBTreeIndex::StoreHeaderPage()
{
    char *page = Page(0);
    std::memset(page, 0, kPage);
    StoreHeader(page);
}

// Four integers take the first 16 bytes and the provider's data follows; ReadDerivedHeader must
// read them in the same order.
int32_t KqBTreeIndex::StoreDerivedHeader(char *fields, int32_t available)
{
    return KqWithCallpath("StoreDerivedHeader()", kClassName, [&] {
        kqbtree::StoreInt(fields, m_root);
        kqbtree::StoreInt(fields + 4, m_height);
        kqbtree::StoreInt(fields + 8, m_t);
        kqbtree::StoreInt(fields + 12, m_firstFree);
        return 16 + m_provider.Store(fields + 16, available - 16);
    });
}

void KqBTreeIndex::ReadDerivedHeader(int32_t, const char *fields, int32_t available)
{
    KqWithCallpath("ReadDerivedHeader()", kClassName, [&] {
        // Tested before 16 is subtracted, so that the provider is not handed a negative length.
        if (available < 16)
            Damaged("header bytes", available);
        m_root = kqbtree::LoadInt(fields);
        m_height = kqbtree::LoadInt(fields + 4);
        m_t = kqbtree::LoadInt(fields + 8);
        m_firstFree = kqbtree::LoadInt(fields + 12);
        m_provider.Read(fields + 16, available - 16);
    });
}

// The header is put into the view first, so that the flush takes it along, and the provider is
// flushed before the index that points at its leaves. The lock on the header page is released
// last, so an exception on the way skips the release.
void KqBTreeIndex::CommitUpdates()
{
    KqWithCallpath("CommitUpdates()", kClassName, [&] {
        CheckUndamaged();
        StoreHeaderPage();
        m_provider.Flush();
        m_view->Flush();
        m_mapping->UnlockRegion(KQLOCK_WRITE, 0, kPage);
    });
}

// Even an empty tree has a root, without keys and with the provider's first leaf at offset 0, so
// that descents need no special case.
void KqBTreeIndex::CreateEmptyTree(KqProgressInterface &progress)
{
    m_lastLeaf = -1;
    progress.SetRange(0, 1);
    progress.SetPosition(0);
    m_firstFree = -1;
    m_height = 0;
    m_root = AllocateNode();
    KqBTreeNodeEntry first = Node(m_root).Begin();
    first.SetOffsetBefore(0);
    m_provider.CreateFirstLeaf(first);
    StoreHeaderPage();
    progress.SetPosition(1);
}

// ---- Descents -------------------------------------------------------------------------------

int32_t KqBTreeIndex::SplitRoot()
{
    // The old root keeps its number and becomes the left child of the new root a, with b on the
    // right. Both pages are allocated before a view is made, as either allocation may move the
    // mapped file. This is the one place where the height grows.
    int32_t a = AllocateNode();
    int32_t b = AllocateNode();
    KqBTreeNode old = Node(m_root), top = Node(a), right = Node(b);
    old.SetParent(a);
    right.SetParent(a);
    old.Split(top.Begin(), top, right);
    top.Begin().SetChildBefore(m_root);
    top.Begin().SetChildAfter(b);
    ++m_height;
    m_root = a;
    return a;
}

// Walks to the bottom node for key and adds n to the record offsets right of the path: 1 for a
// single record, the leaf's record count in a rebuild. The result counts the records before the
// bottom node, without the offset of entry itself.
int32_t KqBTreeIndex::InsertDescent(const KqBTreeKey &key, int32_t n, KqBTreeNode &node,
                                    KqBTreeNodeEntry &entry)
{
    // Full nodes, with 2t - 1 keys, are split on the way down, beginning with the root. So a
    // parent has room when its child splits, and the bottom node can take one more key without a
    // walk back up.
    if (Node(m_root).GetCount() >= 2 * m_t - 1)
        SplitRoot();
    int32_t global = 0;
    int32_t current = m_root;
    for (int32_t level = m_height; level > 0; --level) {
        KqBTreeNode view = Node(current);
        KqBTreeNodeEntry e = view.IncreaseSearch(key, n);
        int32_t child = e.GetChildBefore();
        if (child == current)
            Damaged("node is its own child:", child);
        if (Node(child).GetCount() >= 2 * m_t - 1) {
            // The entry is remembered by its index and made again after AllocateNode, which may
            // have moved the mapped file.
            int32_t index = e - view.Begin();
            int32_t added = AllocateNode();
            view = Node(current);
            e = view.Begin() + index;
            KqBTreeNode fresh = Node(added);
            fresh.SetParent(current);
            Node(child).Split(e, view, fresh);
            e.SetChildAfter(added);
            // IncreaseSearch ran before this entry existed, so its offset lacks n. If the right
            // half starts at 70 and the key goes left, the half must start at 71 for n = 1; a key
            // that goes right leaves it at 70 and follows the child after e.
            if (KeyLess(key, e))
                e.AddToOffsetAfter(n);
            else
                ++e;
        }
        global = kqbtree::Add(global, e.GetOffsetBefore());
        current = e.GetChildBefore();
    }
    node = Node(current);
    entry = node.IncreaseSearch(key, n);
    return global;
}

// Walks down by key, or by position when key is null, and takes 1 off the offsets right of the
// path for the record about to go. position is reduced on the way to the index within the leaf.
int32_t KqBTreeIndex::DeleteDescent(const KqBTreeKey *key, uint32_t &position, KqBTreeNode &node,
                                    KqBTreeNodeEntry &entry)
{
    int32_t global = 0;
    int32_t current = m_root;
    for (int32_t level = m_height; level > 0; --level) {
        KqBTreeNode view = Node(current);
        KqBTreeNodeEntry e = key != nullptr ? view.DecrementSearch(*key)
                                            : view.SequenceNumberDecrementSearch(position);
        int32_t d = e.GetChildBefore();
        KqBTreeNode down = Node(d);
        if (d == current)
            Damaged("node is its own child:", d);
        // A child with t - 1 keys or fewer gets one from a sibling, or is merged with it, before
        // the walk enters it. So a key can be removed further down without a second pass upwards.
        if (down.GetCount() <= m_t - 1) {
            // The last child has no right neighbour, so its left one is used, across the entry
            // before e.
            if (e == view.End()) {
                if (view.GetCount() == 0)
                    Damaged("node without keys above the bottom:", current);
                KqBTreeNodeEntry s = e - 1;
                int32_t l = s.GetChildBefore();
                if (l == d || l == current)
                    Damaged("children repeat in node", current);
                KqBTreeNode left = Node(l);
                if (left.GetCount() > m_t - 1) {
                    left.RotateRight(s, down);
                } else {
                    left.Merge(s, view, down);
                    FreeNode(d);
                    // The left node has taken over what d held, so the walk goes on through s,
                    // whose child before it is l.
                    e = s;
                }
            } else {
                int32_t r = e.GetChildAfter();
                if (r == d || r == current)
                    Damaged("children repeat in node", current);
                KqBTreeNode right = Node(r);
                if (right.GetCount() > m_t - 1) {
                    down.RotateLeft(e, right);
                    KqBTreeNodeEntry last = down.End();
                    // The search has already lowered the right sibling's offset, so the child
                    // moved over comes out one too low: with this node at 10 and the sibling truly
                    // at 50, it gets 49 - 10 = 39 instead of 40. The 1 is put back here, and the
                    // search in down takes it off in its turn.
                    last.SetOffsetBefore(kqbtree::Add(last.GetOffsetBefore(), 1));
                } else {
                    // The search's 1 is put back before the merge, which works from this offset;
                    // the next search lowers the offsets right of the path again.
                    e.AddToOffsetAfter(1);
                    down.Merge(e, view, right);
                    FreeNode(r);
                }
            }
        }
        if (key == nullptr)
            position -= static_cast<uint32_t>(e.GetOffsetBefore());
        global = kqbtree::Add(global, e.GetOffsetBefore());
        current = e.GetChildBefore();
    }
    node = Node(current);
    entry =
        key != nullptr ? node.DecrementSearch(*key) : node.SequenceNumberDecrementSearch(position);
    if (key == nullptr)
        position -= static_cast<uint32_t>(entry.GetOffsetBefore());
    return global;
}

// A merge in DeleteDescent can use up the root's last key and leave it one child, which then
// becomes the root. That child is read before FreeNode overwrites the page. At height 0 a root
// without keys stays, as it leads to the one leaf.
void KqBTreeIndex::ShrinkRoot()
{
    while (m_height > 0 && Node(m_root).GetCount() == 0) {
        int32_t old = m_root;
        m_root = Node(old).Begin().GetChildBefore();
        FreeNode(old);
        --m_height;
        Node(m_root);
    }
}

// Takes back the 1 that InsertDescent added, by walking to the same key with the opposite search.
// Splits made on the way stay, as they change the shape of the tree but not the order of its
// leaves.
void KqBTreeIndex::FixFailedInsertion(const KqBTreeKey &key)
{
    int32_t current = m_root;
    for (int32_t level = m_height; level > 0; --level)
        current = Node(current).DecrementSearch(key).GetChildBefore();
    Node(current).DecrementSearch(key);
}

// The counterpart for a deletion by key: the 1 is put back on the offsets right of the path, and
// rotations and merges are left as they are.
void KqBTreeIndex::FixFailedDeletion(const KqBTreeKey &key)
{
    int32_t current = m_root;
    for (int32_t level = m_height; level > 0; --level)
        current = Node(current).IncrementSearch(key).GetChildBefore();
    Node(current).IncrementSearch(key);
}

// Starts again from the record number, because Delete's own position has been reduced by then.
// Record numbers start at 1, positions at 0.
void KqBTreeIndex::FixFailedSequenceDeletion(int32_t recordNumber)
{
    auto position = static_cast<uint32_t>(recordNumber) - 1u;
    int32_t current = m_root;
    for (int32_t level = m_height; level > 0; --level) {
        KqBTreeNodeEntry e = Node(current).SequenceNumberIncrementSearch(position);
        position -= static_cast<uint32_t>(e.GetOffsetBefore());
        current = e.GetChildBefore();
    }
    Node(current).SequenceNumberIncrementSearch(position);
}

// ---- Record operations -------------------------------------------------------------------

int32_t KqBTreeIndex::Insert(KqFileRecord &record, int32_t)
{
    return KqWithCallpath("Insert()", kClassName, [&] {
        CheckUndamaged();
        // An insertion shifts the positions that GetRecord by number remembers, so the remembered
        // leaf is dropped before the tree changes.
        m_lastLeaf = -1;
        unsigned char bytes[kKeyBuffer];
        std::memset(bytes, 0, static_cast<size_t>(m_keyLength));
        m_provider.ExtractKey(record, bytes);
        KqBTreeKey key{bytes, m_keyLength};
        try {
            KqBTreeNode node;
            KqBTreeNodeEntry entry;
            int32_t global = InsertDescent(key, 1, node, entry);
            // The selector points at locals of this call, so it must not be kept beyond it.
            KqLeafEntrySelector selector{&key, &node, &entry, global};
            return m_provider.InsertIntoLeaf(record, selector);
        } catch (KqException &) {
            // The offsets were raised before the provider was called, so they are taken back here.
            // The caller gets the first exception; one from the repair shows in m_damaged, which
            // makes later operations refuse the tree.
            try {
                FixFailedInsertion(key);
            } catch (...) {
                // The offsets on the path are wrong now and nothing here
                // can say which: the tree is not used again.
                m_damaged = true;
            }
            throw;
        }
    });
}

int32_t KqBTreeIndex::Delete(KqFileRecord &keyRecord, KqFileRecord *receiver)
{
    return KqWithCallpath("Delete()", kClassName, [&] {
        CheckUndamaged();
        m_lastLeaf = -1;
        unsigned char bytes[kKeyBuffer];
        std::memset(bytes, 0, static_cast<size_t>(m_keyLength));
        m_provider.ExtractKey(keyRecord, bytes);
        KqBTreeKey key{bytes, m_keyLength};
        int32_t result;
        try {
            uint32_t unused = 0;
            KqBTreeNode node;
            KqBTreeNodeEntry entry;
            int32_t global = DeleteDescent(&key, unused, node, entry);
            KqLeafEntrySelector selector{&key, &node, &entry, global};
            result = m_provider.DeleteFromLeaf(receiver, selector);
        } catch (KqException &) {
            try {
                FixFailedDeletion(key);
                // The descent may have merged the root's last two children before the failure, so
                // the root is shrunk here as after a success.
                ShrinkRoot();
            } catch (...) {
                // The offsets on the path are wrong now and nothing here
                // can say which: the tree is not used again.
                m_damaged = true;
            }
            throw;
        }
        ShrinkRoot();
        return result;
    });
}

void KqBTreeIndex::Delete(int32_t recordNumber, KqFileRecord *receiver)
{
    KqWithCallpath("Delete()", kClassName, [&] {
        CheckUndamaged();
        m_lastLeaf = -1;
        auto position = static_cast<uint32_t>(recordNumber) - 1u;
        // A deletion by number has no key; the selector gets a zeroed one of the right length in
        // its place.
        unsigned char none[kKeyBuffer] = {};
        KqBTreeKey key{none, m_keyLength};
        try {
            KqBTreeNode node;
            KqBTreeNodeEntry entry;
            DeleteDescent(nullptr, position, node, entry);
            // position is now the index within the leaf: for record 57 at index 6, 57 - 1 - 6 = 50
            // records lie before the leaf.
            KqLeafEntrySelector selector{
                &key, &node, &entry,
                static_cast<int32_t>(static_cast<uint32_t>(recordNumber) - 1u - position)};
            m_provider.DeleteFromLeaf(receiver, position, selector);
        } catch (KqException &) {
            try {
                FixFailedSequenceDeletion(recordNumber);
                ShrinkRoot();
            } catch (...) {
                // The offsets on the path are wrong now and nothing here
                // can say which: the tree is not used again.
                m_damaged = true;
            }
            throw;
        }
        ShrinkRoot();
    });
}

// Descends with a search that leaves the offsets alone, so a failure needs no repair. global stops
// at the bottom node, and the entry passed in the selector carries the last offset.
int32_t KqBTreeIndex::GetRecord(KqFileRecord &keyRecord, KqFileRecord &receiver)
{
    return KqWithCallpath("GetRecord()", kClassName, [&] {
        CheckUndamaged();
        unsigned char bytes[kKeyBuffer];
        std::memset(bytes, 0, static_cast<size_t>(m_keyLength));
        m_provider.ExtractKey(keyRecord, bytes);
        KqBTreeKey key{bytes, m_keyLength};
        int32_t global = 0;
        int32_t current = m_root;
        for (int32_t level = m_height; level > 0; --level) {
            KqBTreeNodeEntry e = Node(current).UpperBound(key);
            global = kqbtree::Add(global, e.GetOffsetBefore());
            current = e.GetChildBefore();
        }
        KqBTreeNode node = Node(current);
        KqBTreeNodeEntry entry = node.UpperBound(key);
        KqLeafEntrySelector selector{&key, &node, &entry, global};
        return m_provider.GetRecordFromLeaf(receiver, selector);
    });
}

void KqBTreeIndex::GetRecord(int32_t recordNumber, KqFileRecord &receiver)
{
    KqWithCallpath("GetRecord()", kClassName, [&] {
        CheckUndamaged();
        auto position = static_cast<uint32_t>(recordNumber) - 1u;
        // Unsigned subtraction tests both ends at once: with a remembered leaf of 20 records from
        // position 50, position 56 gives 6 and is read from it, while 49 wraps to 4294967295 and
        // takes the descent.
        if (m_lastLeaf != -1 && position - m_lastFirst < m_lastCount) {
            m_provider.GetRecordFromLeaf(receiver, m_lastLeaf, position - m_lastFirst);
            return;
        }
        int32_t current = m_root;
        for (int32_t level = m_height; level > 0; --level) {
            KqBTreeNodeEntry e = Node(current).SequenceNumberSearch(position);
            position -= static_cast<uint32_t>(e.GetOffsetBefore());
            current = e.GetChildBefore();
        }
        KqBTreeNodeEntry e = Node(current).SequenceNumberSearch(position);
        position -= static_cast<uint32_t>(e.GetOffsetBefore());
        int32_t leaf = e.GetChildBefore();
        // The old leaf is forgotten first, so that a read that throws leaves none remembered.
        m_lastLeaf = -1;
        m_provider.GetRecordFromLeaf(receiver, leaf, position);
        m_lastLeaf = leaf;
        m_lastFirst = static_cast<uint32_t>(recordNumber) - 1u - position;
        m_lastCount = static_cast<uint32_t>(m_provider.GetNumberOfRecordsInLeaf(leaf));
    });
}

int32_t KqBTreeIndex::CalculateNumberOfRecords()
{
    return KqWithCallpath("CalculateNumberOfRecords()", kClassName, [&] {
        CheckUndamaged();
        // No total is stored: the last child's offset counts the records before it at each level,
        // and the last leaf adds its own. Last offsets of 400 and 50 and a leaf of 7 records give
        // 457.
        int32_t count = 0;
        int32_t current = m_root;
        for (int32_t level = m_height; level > 0; --level) {
            KqBTreeNode view = Node(current);
            count = kqbtree::Add(count, view.GetLastOffset());
            current = view.GetLastChild();
        }
        KqBTreeNode view = Node(current);
        return count + view.GetLastOffset() +
               m_provider.GetNumberOfRecordsInLeaf(view.GetLastChild());
    });
}

// ---- Rebuild ------------------------------------------------------------------------------

void KqBTreeIndex::InsertLeafIntoTreeOnly(int32_t leaf, int32_t count, KqFileRecord &first)
{
    // The leaf and its records already exist, so just the tree changes; the key is that of the
    // leaf's first record. InsertDescent leaves room in the bottom node, so the key can go in
    // directly.
    unsigned char bytes[kKeyBuffer] = {};
    m_provider.ExtractKey(first, bytes);
    KqBTreeKey key{bytes, m_keyLength};
    KqBTreeNode node;
    KqBTreeNodeEntry entry;
    InsertDescent(key, count, node, entry);
    node.InsertKeyBytes(entry, bytes);
    // The new leaf starts where the one before it ends: an offset of 30 and 12 records give 42.
    entry.SetOffsetAfter(kqbtree::Add(entry.GetOffsetBefore(),
                                      m_provider.GetNumberOfRecordsInLeaf(entry.GetChildBefore())));
    entry.SetChildAfter(leaf);
}

void KqBTreeIndex::Rebuild(KqProgressInterface &progress)
{
    KqWithCallpath("Rebuild()", kClassName, [&] {
        m_lastLeaf = -1;
        progress.SetRange(0, 100);
        progress.SetSubRange(0, 10);
        progress.SetCounting(true);
        // The leaves are walked twice: here to count them for the progress range, and below to
        // enter them into the tree.
        int32_t leaves = 0;
        for (int32_t b = m_provider.GetFirstLeafBookmark(); m_provider.IsValidBookmark(b);
             b = m_provider.GetNextLeafBookmark(b))
            ++leaves;
        progress.SetCounting(false);
        progress.SetPosition(10);
        progress.SetRange(0, leaves + 10);
        int32_t length = static_cast<int32_t>(m_mapping->GetFileLength());
        // Whatever lies behind the header page is cut away, so that the root allocated next is
        // node 0.
        if (length != kPage) {
            AdjustLength(kPage - length);
        }
        m_firstFree = -1;
        m_height = 0;
        m_root = AllocateNode();
        int32_t first = m_provider.GetFirstLeafBookmark();
        // The first leaf is the root's child before any key and needs none itself, so the loop
        // below starts at the second leaf.
        KqBTreeNodeEntry begin = Node(m_root).Begin();
        begin.SetOffsetBefore(0);
        begin.SetChildBefore(first);
        StoreHeaderPage();
        std::unique_ptr<KqFileRecord> record(m_provider.GetNewRecord());
        progress.SetPass(1);
        progress.Step();
        for (int32_t b = m_provider.GetNextLeafBookmark(first); m_provider.IsValidBookmark(b);
             b = m_provider.GetNextLeafBookmark(b)) {
            // Record 0 of the leaf supplies the key that separates it from the leaf before.
            m_provider.GetRecordFromLeaf(*record, b, 0);
            InsertLeafIntoTreeOnly(b, m_provider.GetNumberOfRecordsInLeaf(b), *record);
            progress.Step();
        }
    });
}

// ---- Dump ---------------------------------------------------------------------------------

void KqBTreeIndex::Dump(KqString &text)
{
    KqWithCallpath("Dump()", kClassName, [&] {
        text << "Index is a B(+)-Tree of height " << m_height << " with root of " << m_root
             << "\r\n";
        text << "Keys have a length of " << m_keyLength << "\r\n";
        text << "Internal minimum degree is " << m_t << " and leaf minimum degreee is "
             << m_provider.GetLeafDegree() << "\r\n";
        text << "There are " << CalculateNumberOfRecords() << " records in the data file\r\n";
        RecursiveDump(text, m_root, m_height, 0);
    });
}

void KqBTreeIndex::Dump(KqOutputStreamInterface &stream)
{
    KqWithCallpath("Dump()", kClassName, [&] {
        // The text is built as a whole before it is written, so an exception during the dump
        // leaves the stream untouched.
        KqString text;
        Dump(text);
        stream.WriteLine(text);
    });
}

// level counts down to 0 at the bottom nodes, where leaves are listed and not visited. The
// sequence numbers printed there are local; adding the branch's global offset gives the place in
// the file.
void KqBTreeIndex::RecursiveDump(KqString &text, int32_t node, int32_t level, int32_t globalOffset)
{
    // The height is checked when the index is opened, so the indent stays
    // within what a tree of this file can need.
    std::string indent(static_cast<size_t>(2 * (m_height - level)), ' ');
    const char *in = indent.c_str();
    char line[160];
    KqBTreeNode view = Node(node);
    int32_t count = view.GetCount();
    text << in << "|\r\n";
    if (level == 0) {
        // The child before the first key has no key in this node, so its line can show none.
        KqBTreeNodeEntry e = view.Begin();
        std::snprintf(line, sizeof line,
                      "%s|- Leaf at child pointer %6d with local sequence number %6d, initial key "
                      "unknown",
                      in, e.GetChildBefore(), e.GetOffsetBefore());
        text << line << "\r\n";
        for (int32_t i = 0; i < count; ++i) {
            KqBTreeNodeEntry k = Node(node).Begin() + i;
            std::snprintf(line, sizeof line,
                          "%s|- Leaf at child pointer %6d with local sequence number %6d, "
                          "initial key is ",
                          in, k.GetChildAfter(), k.GetOffsetAfter());
            text << line;
            m_provider.DumpKey(k.GetKey().bytes, text);
            text << "\r\n";
        }
    } else {
        KqBTreeNodeEntry e = view.Begin();
        int32_t child = e.GetChildBefore(), offset = e.GetOffsetBefore();
        text << in << "+-+ Branch to node " << child << " with a local offset of " << offset
             << " and a global offset of " << globalOffset << "\r\n";
        // Offsets add up on the way down: a branch at 40 in a node that starts at 200 begins at
        // 240.
        RecursiveDump(text, child, level - 1, globalOffset + offset);
        text << in << "+-+\r\n";
        for (int32_t i = 0; i < count; ++i) {
            KqBTreeNodeEntry k = Node(node).Begin() + i;
            text << in << "|\r\n";
            text << in << "|- Initial key in next branch is ";
            m_provider.DumpKey(k.GetKey().bytes, text);
            text << "\r\n" << in << "|\r\n";
            k = Node(node).Begin() + i;
            child = k.GetChildAfter();
            offset = k.GetOffsetAfter();
            text << in << "+-+ Branch to node " << child << " with a local offset of " << offset
                 << " and a global offset of " << globalOffset + offset << "\r\n";
            RecursiveDump(text, child, level - 1, globalOffset + offset);
            text << in << "+-+\r\n";
        }
    }
    text << in << "|\r\n";
}
