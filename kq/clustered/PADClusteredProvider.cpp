/*
 * Keeps fixed-length records in key order inside equal-sized blocks of a mapped data file, for a
 * tree whose bottom-level nodes name those blocks. Inserts and deletes take the leaf just before
 * the selector's entry, reshape it and the node if needed, then find the record by binary search.
 * They share m_template and m_key as scratch objects, whose contents last until the next step that
 * uses them. The layout must be settled first, by creating the file, by ReadDerived from a stored
 * header or by MakeReady from the data alone.
 */
#include "kq/clustered/PADClusteredProvider.h"

#include "kq/clustered/PADRecord.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileMapping.h"
#include "kq/core/KqFileView.h"
#include "kq/index/KqRecordKey.h"
#include "platform/os/LittleEndian.h"

#include <cstring>
#include <vector>

namespace {
constexpr const char *kClassName = "PADClusteredProvider";
// A block starts with a four-byte tag and an int32. In a LEAF block the integer is the record
// count; in a FREE block it is the number of the next free block, with -1 ending the list.
constexpr int32_t kBlockHeader = 8;
constexpr int32_t kSmallestGuess = 2048;
constexpr int32_t kEmptyFileLeafLength = 8192;
// Leaves beyond this length are not a layout this library writes.
constexpr int32_t kLargestLeaf = 1 << 24;

bool HasTag(const char *block, const char *tag) { return std::memcmp(block, tag, 4) == 0; }
} // namespace

// The extra record bytes that the old version's layout has for this many fields. With integer
// division, 7 fields give 0, 8 give 2 - 0 = 2, 9 give 2 - 1 = 1 and 16 give 4 - 1 = 3.
int32_t PADClusteredProvider::UselessBytes(int32_t fieldCount)
{
    return 2 * (fieldCount / 8) - (fieldCount - 1) / 8;
}

PADClusteredProvider::PADClusteredProvider(const char *dataFileName, int openFlags,
                                           const KqVector<uint16_t> &keyFields,
                                           PADRecord &templateRecord, int32_t leafLength)
    : m_keyFields(keyFields), m_fileName(dataFileName)
{
    KqWithStdCallpath("Constructor", kClassName, [&] {
        // The provider works on its own clone, because searches and rebalancing overwrite the
        // template's data and the old layout changes its length.
        m_template.reset(static_cast<PADRecord *>(templateRecord.Clone()));
        m_key.reset(KqRecordKey::Extract(*m_template, m_keyFields));
        m_keyLength = m_key->GetComparableKeyLength();
        m_readOnly = (openFlags & KQIO_WRITE) == 0;
        if (openFlags & KQIO_CREATE) {
            m_mapping = std::make_unique<KqFileMapping>(dataFileName, openFlags, leafLength);
            m_leafLength = leafLength;
            m_blockCount = 1;
            m_firstFree = -1;
            SetDegree();
        } else {
            // The leaf length of an existing file is not known yet; ReadDerived or MakeReady sets
            // it, and the degree and block count with it.
            m_mapping = std::make_unique<KqFileMapping>(dataFileName, openFlags, 0);
        }
        RemapView();
    });
}

PADClusteredProvider::~PADClusteredProvider()
{
    // The view is built on the mapping and so goes first.
    m_view.reset();
    m_mapping.reset();
}

int32_t PADClusteredProvider::GetRecordLength() const
{
    return static_cast<int32_t>(m_template->GetRecordLength());
}

// The degree is half of what a leaf can hold, rounded down: 8192-byte leaves with 100-byte records
// give 8184 / 200 = 40. Twice the degree therefore fits in a leaf, which splitting and merging
// rely on. Call this again whenever the leaf length or the record length changes.
void PADClusteredProvider::SetDegree()
{
    m_degree =
        m_leafLength > kBlockHeader ? (m_leafLength - kBlockHeader) / (2 * GetRecordLength()) : 0;
}

void PADClusteredProvider::RemapView()
{
    uint32_t length = m_mapping->GetFileLength();
    // View lengths are int32, so a longer file is refused before the casts below.
    if (length > static_cast<uint32_t>(INT32_MAX))
        KqThrowFileException("Data file \"%s\" is too large", kClassName, m_fileName,
                             m_fileName.GetCString());
    // An empty file has no view, and Block reports damage until the file has grown.
    if (length == 0) {
        m_view.reset();
        return;
    }
    if (m_view == nullptr)
        m_view =
            std::make_unique<KqFileView>(*m_mapping, 0, static_cast<int32_t>(length), m_readOnly);
    else
        m_view->Resize(static_cast<int32_t>(length));
}

// The view keeps its address while the file grows into the room it holds,
// so the blocks already touched stay mapped: remapping the whole file for
// every new block made inserts cost in proportion to the file's size.
void PADClusteredProvider::AdjustLength(int32_t byteCount)
{
    // The argument is a change in length, negative when ConsolidateFile cuts the file. Take block
    // pointers again afterwards, since the remapping may replace the view.
    m_mapping->ResizeFileUnder(m_view.get(), byteCount, [this] { RemapView(); });
}

void PADClusteredProvider::Damaged(const char *what, int32_t value)
{
    KqThrowFileException("Data file \"%s\" is damaged: %s %d", kClassName, m_fileName,
                         m_fileName.GetCString(), what, static_cast<int>(value));
}

// Turns a block number, which may come straight from a node or a free-list link, into an address.
// The test against the view's length matters as well as the block count, because the two are
// updated in separate steps when the file changes size. The product is formed in 64 bits.
char *PADClusteredProvider::Block(int32_t block)
{
    if (block < 0 || block >= m_blockCount || m_view == nullptr ||
        static_cast<int64_t>(block + 1) * m_leafLength > m_view->GetLength())
        Damaged("no block", block);
    return m_view->GetData() + static_cast<int64_t>(block) * m_leafLength;
}

char *PADClusteredProvider::Leaf(int32_t block)
{
    char *leaf = Block(block);
    if (!HasTag(leaf, "LEAF"))
        Damaged("not a leaf: block", block);
    int32_t count = kqbtree::LoadInt(leaf + 4);
    // The limit is the leaf's real capacity and not twice the degree: with 8192-byte leaves and
    // 100-byte records 81 records are accepted, though inserts split at 80.
    if (count < 0 || count > (m_leafLength - kBlockHeader) / GetRecordLength())
        Damaged("record count out of range in block", block);
    return leaf;
}

// The index is not checked here. Callers keep it within the leaf, and may pass the record count
// itself to get the place behind the last record.
char *PADClusteredProvider::RecordAt(int32_t leaf, int32_t index)
{
    return Leaf(leaf) + kBlockHeader + static_cast<int64_t>(index) * GetRecordLength();
}

// Overwrites m_key, so a key value set there earlier is gone after this call.
void PADClusteredProvider::ExtractKey(KqFileRecord &record, unsigned char *key)
{
    KqWithCallpath("ExtractKey()", kClassName, [&] {
        m_key->SetValue(record, m_keyFields);
        m_key->GetComparableKey(key);
    });
}

void PADClusteredProvider::DumpKey(const unsigned char *key, KqString &text)
{
    KqWithCallpath("DumpKey()", kClassName, [&] {
        m_key->SetComparableKey(key);
        m_key->Dump(text);
    });
}

int PADClusteredProvider::CompareRecordKey(KqFileRecord &record, const unsigned char *key)
{
    // Only the key's own bytes are written and compared.
    unsigned char buffer[kKeyBufferSize];
    ExtractKey(record, buffer);
    return std::memcmp(buffer, key, static_cast<size_t>(m_keyLength));
}

// DumpKey loads the bytes into m_key to make them readable, so this too replaces the key held
// there.
void PADClusteredProvider::ThrowKeyError(const unsigned char *key, const char *reason)
{
    KqString text("Key \"");
    DumpKey(key, text);
    text << "\" " << reason;
    KqException error;
    error.SetMessageText(text);
    error.SetClassName(kClassName);
    throw error;
}

void PADClusteredProvider::Flush()
{
    KqWithCallpath("Flush()", kClassName, [&] {
        // The view is flushed before the mapping is invalidated and the view fitted to the file
        // again. A file opened for reading has nothing to write back.
        if (m_view != nullptr && !m_readOnly)
            m_view->Flush();
        m_mapping->Invalidate();
        RemapView();
    });
}

// The clone takes over the template's record layout, and Clear then removes whatever data the last
// scratch use left in it. The caller owns the result.
KqFileRecord *PADClusteredProvider::GetNewRecord()
{
    return KqWithCallpath("GetNewRecord()", kClassName, [&] {
        auto *record = static_cast<PADRecord *>(m_template->Clone());
        record->Clear();
        return record;
    });
}

int32_t PADClusteredProvider::GetNumberOfRecordsInLeaf(int32_t leaf)
{
    return KqWithCallpath("GetNumberOfRecordsInLeaf()", kClassName, [&] { return Count(leaf); });
}

// Looks from block first onwards, that block included, and returns -1 when none has the tag.
// Blocks come in file order, which after splits need not be key order.
int32_t PADClusteredProvider::GetNextLeafOfType(const char *tag, int32_t first)
{
    for (int32_t b = first < 0 ? 0 : first; b < m_blockCount; ++b)
        if (HasTag(Block(b), tag))
            return b;
    return -1;
}

// ---- Records inside one leaf ----------------------------------------------------------

int32_t PADClusteredProvider::FindRecord(int32_t leaf, const unsigned char *key, PADRecord &record,
                                         bool &found)
{
    // The leaf is checked once; its records are then reached directly.
    const char *records = Leaf(leaf) + kBlockHeader;
    const int32_t count = Count(leaf);
    // Kept in 64 bits so that the product of an index and the record length cannot overflow.
    const int64_t r = GetRecordLength();
    int32_t lo = 0, hi = count;
    int32_t loaded = -1;
    found = false;
    // Finds the first record not below the key; that index is also where a new record belongs.
    // With keys 10, 20, 30 and 15 wanted, 20 sets hi to 1, 10 sets lo to 1, and the result is 1
    // with found false. The last record loaded was 10, so record 1 is loaded again below. An empty
    // leaf gives 0 and loads nothing.
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        record.SetRecordData(records + mid * r);
        loaded = mid;
        int compared = CompareRecordKey(record, key);
        if (compared < 0) {
            lo = mid + 1;
        } else if (compared == 0) {
            // Keys are unique in a leaf: the record with the key is the
            // first not below it.
            found = true;
            return mid;
        } else {
            hi = mid;
        }
    }
    // The search ends on a record above the key (or past the last), never
    // on one with the key.
    if (lo < count && loaded != lo)
        record.SetRecordData(records + lo * r);
    return lo;
}

// The leaf must have room for one more record. InsertIntoLeaf sees to that by splitting, and the
// borrowing code inserts into leaves with at most m_degree records. A position equal to the count
// appends, and the move is then empty.
void PADClusteredProvider::InsertRecord(int32_t leaf, int32_t position, KqFileRecord &record)
{
    int32_t count = Count(leaf);
    int32_t r = GetRecordLength();
    char *at = RecordAt(leaf, position);
    std::memmove(at + r, at, static_cast<size_t>(count - position) * static_cast<size_t>(r));
    record.GetRecordData(at);
    SetCount(leaf, count + 1);
}

void PADClusteredProvider::DeleteRecord(int32_t leaf, int32_t index, KqFileRecord &record)
{
    int32_t count = Count(leaf);
    int32_t r = GetRecordLength();
    char *at = RecordAt(leaf, index);
    // The record is copied out before the move overwrites it. With 5 records and index 1, three
    // records move down and slot 4 is cleared, so the unused part of the leaf stays zero.
    record.SetRecordData(at);
    std::memmove(at, at + r, static_cast<size_t>(count - index - 1) * static_cast<size_t>(r));
    std::memset(RecordAt(leaf, count - 1), 0, static_cast<size_t>(r));
    SetCount(leaf, count - 1);
}

// The upper half moves to the new leaf, which gets the extra record of an odd count: 81 records
// split into 40 and 41. The new leaf must already carry the LEAF tag, since RecordAt checks it.
void PADClusteredProvider::SplitLeaf(int32_t leaf, int32_t newLeaf)
{
    int32_t count = Count(leaf);
    int32_t kept = count / 2;
    int32_t r = GetRecordLength();
    auto moved = static_cast<size_t>(count - kept) * static_cast<size_t>(r);
    std::memcpy(RecordAt(newLeaf, 0), RecordAt(leaf, kept), moved);
    std::memset(RecordAt(leaf, kept), 0, moved);
    SetCount(leaf, kept);
    SetCount(newLeaf, count - kept);
}

// Appends the other leaf's records behind this leaf's, so the other must be the right-hand
// neighbour for the keys to stay in order. The emptied block keeps its LEAF tag until FreeBlock is
// called.
void PADClusteredProvider::MergeLeaf(int32_t leaf, int32_t other)
{
    int32_t count = Count(leaf);
    int32_t added = Count(other);
    if (count + added > (m_leafLength - kBlockHeader) / GetRecordLength())
        Damaged("leaves too full to merge at block", leaf);
    auto bytes = static_cast<size_t>(added) * static_cast<size_t>(GetRecordLength());
    std::memcpy(RecordAt(leaf, count), RecordAt(other, 0), bytes);
    std::memset(RecordAt(other, 0), 0, bytes);
    SetCount(leaf, count + added);
    SetCount(other, 0);
}

// ---- Blocks and the free list -----------------------------------------------------------

int32_t PADClusteredProvider::AllocateBlock()
{
    int32_t block;
    if (m_firstFree == -1) {
        block = m_blockCount;
        if (static_cast<int64_t>(block + 1) * m_leafLength > INT32_MAX)
            KqThrowFileException("Data file \"%s\" cannot grow further", kClassName, m_fileName,
                                 m_fileName.GetCString());
        // The file grows before the count does: Block accepts the new number only when both cover
        // it, and a failed growth leaves the count as it was.
        AdjustLength(m_leafLength);
        ++m_blockCount;
        // The file's new bytes read as zeros: only the tag is written, so
        // the block's pages are not all touched before the split fills them.
        std::memcpy(Block(block), "LEAF", 4);
        return block;
    } else {
        // The head of the free list must be a free block: handing out a
        // block in use would overwrite its records.
        block = m_firstFree;
        // Block 0 is never given out, as it must stay a leaf.
        if (block < 1 || block >= m_blockCount || !HasTag(Block(block), "FREE"))
            Damaged("free list names block", block);
        int32_t next = kqbtree::LoadInt(Block(block) + 4);
        // Links must rise, which also rules out a loop. For block 3 the next may be -1 or any
        // existing block from 4 on.
        if (next != -1 && (next <= block || next >= m_blockCount))
            Damaged("free list link out of order at block", block);
        m_firstFree = next;
    }
    char *at = Block(block);
    // The free-list link lies where a leaf keeps its record count, so it must be cleared before
    // the block serves as a leaf.
    std::memset(at, 0, static_cast<size_t>(m_leafLength));
    std::memcpy(at, "LEAF", 4);
    return block;
}

void PADClusteredProvider::FreeBlock(int32_t block)
{
    char *at = Block(block);
    std::memset(at, 0, static_cast<size_t>(m_leafLength));
    std::memcpy(at, "FREE", 4);
    // A block inside the file is linked into the free list. The last block is not: its FREE tag is
    // enough for ConsolidateFile to find it and cut it off.
    if (block < m_blockCount - 1)
        InsertIntoFreeList(block);
    else
        ConsolidateFile();
}

// Keeps the list in rising block order, which AllocateBlock checks and TrimFreeList depends on.
// Freeing 5 in the list 3, 7 stops at 3, whose next is 7; block 5 then links to 7 and 3 to 5.
void PADClusteredProvider::InsertIntoFreeList(int32_t block)
{
    if (m_firstFree == -1 || block < m_firstFree) {
        kqbtree::StoreInt(Block(block) + 4, m_firstFree);
        m_firstFree = block;
        return;
    }
    int32_t at = m_firstFree;
    for (int32_t steps = 0;; ++steps) {
        // A list cannot have more links than the file has blocks, so a higher step count means a
        // loop.
        if (steps > m_blockCount || at < 0 || at >= m_blockCount)
            Damaged("free list runs in a loop at block", at);
        int32_t next = kqbtree::LoadInt(Block(at) + 4);
        if (next == -1 || next > block) {
            kqbtree::StoreInt(Block(block) + 4, next);
            kqbtree::StoreInt(Block(at) + 4, block);
            return;
        }
        at = next;
    }
}

// Cuts the run of free blocks at the end of the file, but never block 0. With 6 blocks of which 4
// and 5 are free, last becomes 3, cut is 2 and 4 blocks remain. Some of those cut may still be
// linked, so the free list is trimmed afterwards.
void PADClusteredProvider::ConsolidateFile()
{
    int32_t last = m_blockCount - 1;
    while (last > 0 && HasTag(Block(last), "FREE"))
        --last;
    int32_t cut = m_blockCount - 1 - last;
    if (cut > 0) {
        AdjustLength(-cut * m_leafLength);
        m_blockCount = last + 1;
    }
    TrimFreeList();
}

// Drops the links to blocks beyond the new end. Because the list rises, it can end at the first
// such link: the list 2, 4, 5 in a file of 4 blocks becomes just 2.
void PADClusteredProvider::TrimFreeList()
{
    if (m_firstFree == -1)
        return;
    if (m_firstFree >= m_blockCount) {
        m_firstFree = -1;
        return;
    }
    int32_t at = m_firstFree;
    for (int32_t steps = 0;; ++steps) {
        if (steps > m_blockCount)
            Damaged("free list runs in a loop at block", at);
        int32_t next = kqbtree::LoadInt(Block(at) + 4);
        if (next == -1 || next >= m_blockCount) {
            kqbtree::StoreInt(Block(at) + 4, -1);
            return;
        }
        at = next;
    }
}

// ---- Leaf operations of the tree ---------------------------------------------------------

void PADClusteredProvider::CreateFirstLeaf(KqBTreeNodeEntry &entry)
{
    KqWithCallpath("CreateFirstLeaf()", kClassName, [&] {
        int32_t length = static_cast<int32_t>(m_mapping->GetFileLength());
        if (length != m_leafLength)
            AdjustLength(m_leafLength - length);
        // Set before Block(0), which checks the number against the count.
        m_blockCount = 1;
        m_firstFree = -1;
        char *block = Block(0);
        std::memset(block, 0, static_cast<size_t>(m_leafLength));
        std::memcpy(block, "LEAF", 4);
        entry.SetChildBefore(0);
    });
}

int32_t PADClusteredProvider::InsertIntoLeaf(KqFileRecord &record, KqLeafEntrySelector &selector)
{
    return KqWithCallpath("InsertIntoLeaf()", kClassName, [&] {
        const unsigned char *key = selector.key->bytes;
        KqBTreeNodeEntry &e = *selector.entry;
        int32_t leaf = e.GetChildBefore();
        // A full leaf is split before the search, so the insertion below finds room whichever half
        // it goes to.
        if (Count(leaf) >= 2 * m_degree) {
            int32_t added = AllocateBlock();
            SplitLeaf(leaf, added);
            // The first record of the new leaf supplies the separator, so keys equal to a
            // separator belong to its right.
            m_template->SetRecordData(RecordAt(added, 0));
            m_key->SetValue(*m_template, m_keyFields);
            selector.node->InsertKey(e, *m_key);
            // Count(leaf) is already the reduced count here. With 100 records before the leaf and
            // 40 kept, the new pair's offset is 140.
            e.SetOffsetAfter(kqbtree::Add(e.GetOffsetBefore(), Count(leaf)));
            e.SetChildAfter(added);
            // The new pair did not exist when the descent adjusted the offsets, so it is corrected
            // here. A key below the separator goes to the left leaf and puts one more record
            // before the right one, 141 in the example. Otherwise the entry moves on and the right
            // leaf is used.
            if (std::memcmp(key, e.GetKey().bytes, static_cast<size_t>(m_keyLength)) < 0)
                e.AddToOffsetAfter(1);
            else
                ++e;
            leaf = e.GetChildBefore();
        }
        bool found;
        int32_t position = FindRecord(leaf, key, *m_template, found);
        if (found)
            ThrowKeyError(key, "already exists in file");
        InsertRecord(leaf, position, record);
        // The record's 1-based number in the file: 200 records before the node, 40 before the leaf
        // and position 3 give 244.
        return kqbtree::Add(kqbtree::Add(selector.globalOffset, e.GetOffsetBefore()), position + 1);
    });
}

int32_t PADClusteredProvider::PrepareLeafForDeletion(KqLeafEntrySelector &selector)
{
    // Gives a leaf at or below the degree more records before one is taken from it, by borrowing
    // from a neighbour or merging with it. The result is the number of records put in front of the
    // leaf's old first record, by which a caller's offset has to move. A node without keys has no
    // neighbour to offer.
    int32_t shift = 0;
    KqBTreeNodeEntry &e = *selector.entry;
    KqBTreeNode &node = *selector.node;
    int32_t leaf = e.GetChildBefore();
    if (Count(leaf) > m_degree || m_blockCount <= 1 || node.GetCount() == 0)
        return shift;
    // The last child has no right neighbour in this node and uses the left one.
    if (e == node.End()) {
        KqBTreeNodeEntry s = e - 1;
        int32_t left = s.GetChildBefore();
        if (Count(left) > m_degree) {
            // The left leaf's last record becomes this leaf's first and thus the new separator,
            // written over the old key in place. One record fewer now lies before this leaf, hence
            // the -1.
            DeleteRecord(left, Count(left) - 1, *m_template);
            InsertRecord(leaf, 0, *m_template);
            m_key->SetValue(*m_template, m_keyFields);
            m_key->GetComparableKey(reinterpret_cast<unsigned char *>(s.GetPosition()));
            s.AddToOffsetAfter(-1);
            shift = 1;
        } else {
            // The left count is read before the merge changes it. The records go into the left
            // block because RemoveKey drops the pair after the separator, and the entry steps back
            // so that its child before is the merged leaf.
            shift = Count(left);
            MergeLeaf(left, leaf);
            node.RemoveKey(s);
            FreeBlock(leaf);
            e = s;
        }
    } else {
        int32_t right = e.GetChildAfter();
        if (Count(right) > m_degree) {
            // The right leaf's first record is appended here, and its next one becomes the
            // separator. It has one, because the leaf held more than m_degree records and the
            // degree is at least 1.
            DeleteRecord(right, 0, *m_template);
            InsertRecord(leaf, Count(leaf), *m_template);
            m_template->SetRecordData(RecordAt(right, 0));
            m_key->SetValue(*m_template, m_keyFields);
            m_key->GetComparableKey(reinterpret_cast<unsigned char *>(e.GetPosition()));
            e.AddToOffsetAfter(1);
        } else {
            // Nothing comes in front of this leaf's records, so the shift stays 0. Later pairs
            // need no new offsets, as the records before them are the same in number.
            MergeLeaf(leaf, right);
            node.RemoveKey(e);
            FreeBlock(right);
        }
    }
    return shift;
}

int32_t PADClusteredProvider::DeleteFromLeaf(KqFileRecord *receiver, KqLeafEntrySelector &selector)
{
    return KqWithCallpath("DeleteFromLeaf()", kClassName, [&] {
        const unsigned char *key = selector.key->bytes;
        // This may move the entry or change its child, so the leaf is read from the entry
        // afterwards. The shift is not needed, since the record is then found by its key.
        PrepareLeafForDeletion(selector);
        KqBTreeNodeEntry &e = *selector.entry;
        int32_t leaf = e.GetChildBefore();
        bool found;
        int32_t position = FindRecord(leaf, key, *m_template, found);
        if (!found)
            ThrowKeyError(key, "does not exist in file; cannot be deleted");
        // Without a receiver the deleted record goes into the scratch template.
        DeleteRecord(leaf, position, receiver != nullptr ? *receiver : *m_template);
        return kqbtree::Add(kqbtree::Add(selector.globalOffset, e.GetOffsetBefore()), position + 1);
    });
}

void PADClusteredProvider::DeleteFromLeaf(KqFileRecord *receiver, uint32_t offset,
                                          KqLeafEntrySelector &selector)
{
    KqWithCallpath("DeleteFromLeaf()", kClassName, [&] {
        int32_t shift = PrepareLeafForDeletion(selector);
        int32_t leaf = selector.entry->GetChildBefore();
        // The offset was counted before the rebalancing. If the leaf was merged into a left
        // neighbour of 40 records, offset 3 becomes 43.
        uint32_t at = offset + static_cast<uint32_t>(shift);
        if (at >= static_cast<uint32_t>(Count(leaf)))
            KqThrowException("Could not delete record at offset %d of leaf %d; only %d records in "
                             "leaf",
                             kClassName, static_cast<int>(at), static_cast<int>(leaf),
                             static_cast<int>(Count(leaf)));
        DeleteRecord(leaf, static_cast<int32_t>(at), receiver != nullptr ? *receiver : *m_template);
    });
}

int32_t PADClusteredProvider::GetRecordFromLeaf(KqFileRecord &receiver,
                                                KqLeafEntrySelector &selector)
{
    return KqWithCallpath("GetRecordFromLeaf()", kClassName, [&] {
        const unsigned char *key = selector.key->bytes;
        int32_t leaf = selector.entry->GetChildBefore();
        bool found;
        int32_t position = FindRecord(leaf, key, *m_template, found);
        // Zero can mean "not found" because record numbers start at 1. The search works on the
        // template, so the receiver is left untouched in this case.
        if (!found)
            return 0;
        receiver.SetRecordData(RecordAt(leaf, position));
        return kqbtree::Add(kqbtree::Add(selector.globalOffset, selector.entry->GetOffsetBefore()),
                            position + 1);
    });
}

void PADClusteredProvider::GetRecordFromLeaf(KqFileRecord &receiver, int32_t leaf, uint32_t offset)
{
    KqWithCallpath("GetRecordFromLeaf()", kClassName, [&] {
        if (offset >= static_cast<uint32_t>(Count(leaf)))
            KqThrowException("Could not read record at offset %d of leaf %d; only %d records in "
                             "leaf",
                             kClassName, static_cast<int>(offset), static_cast<int>(leaf),
                             static_cast<int>(Count(leaf)));
        receiver.SetRecordData(RecordAt(leaf, static_cast<int32_t>(offset)));
    });
}

// ---- Header and layout -------------------------------------------------------------------

void PADClusteredProvider::RebuildKey()
{
    m_key.reset(KqRecordKey::Extract(*m_template, m_keyFields));
}

void PADClusteredProvider::ReadDerived(int32_t version, const char *fields, int32_t available)
{
    KqWithCallpath("ReadDerived()", kClassName, [&] {
        // Five int32 fields come first; the key field numbers follow with two bytes each, so 3 key
        // fields need 26 bytes.
        if (available < 20)
            Damaged("header too short:", available);
        m_version = version;
        int32_t degree = kqbtree::LoadInt(fields);
        int32_t keyLength = kqbtree::LoadInt(fields + 4);
        m_leafLength = kqbtree::LoadInt(fields + 8);
        m_firstFree = kqbtree::LoadInt(fields + 12);
        int32_t count = kqbtree::LoadInt(fields + 16);
        uint16_t fieldCount = m_template->GetFieldCount();
        if (count < 1 || count > fieldCount || 20 + 2 * count > available)
            Damaged("key field count", count);
        m_keyFields.clear();
        for (int32_t i = 0; i < count; ++i) {
            auto number = static_cast<int16_t>(
                os::LoadLittleEndian16(reinterpret_cast<const uint8_t *>(fields + 20 + 2 * i)));
            if (number < 0 || number >= fieldCount)
                Damaged("key field number", number);
            m_keyFields.push_back(static_cast<uint16_t>(number));
        }
        // The extra bytes change the record length, so they are added before the degree is
        // calculated from it.
        if (m_version == kOldVersion)
            m_template->AddUselessBytes(UselessBytes(fieldCount));
        uint32_t length = m_mapping->GetFileLength();
        // The lower limit is tested first, so the remainder is never taken with a zero length. The
        // file must be a whole number of leaves.
        if (m_leafLength <= kBlockHeader || m_leafLength > kLargestLeaf || length == 0 ||
            length % static_cast<uint32_t>(m_leafLength) != 0)
            Damaged("leaf length", m_leafLength);
        SetDegree();
        // A degree that differs from the stored one shows that the record or leaf length is not
        // the one the index was built with.
        if (m_degree != degree)
            KqThrowException("Calculated leaf degree is %d, but header indicates a degree of %d",
                             kClassName, static_cast<int>(m_degree), static_cast<int>(degree));
        if (m_degree < 1)
            Damaged("leaf degree", m_degree);
        // The key fields were just replaced by those of the header, so the key made in the
        // constructor no longer fits.
        RebuildKey();
        m_keyLength = m_key->GetComparableKeyLength();
        if (m_keyLength != keyLength)
            KqThrowException("Key has length %d, but index on disk thinks the key has length %d",
                             kClassName, static_cast<int>(m_keyLength),
                             static_cast<int>(keyLength));
        if (m_keyLength < 1 || m_keyLength > kMaxKeyLength)
            Damaged("key length", m_keyLength);
        // Leaf(0) and the free-block test go through Block, which needs this count.
        m_blockCount = static_cast<int32_t>(length / static_cast<uint32_t>(m_leafLength));
        Leaf(0);
        if (m_firstFree != -1 &&
            (m_firstFree < 1 || m_firstFree >= m_blockCount || !HasTag(Block(m_firstFree), "FREE")))
            Damaged("first free block", m_firstFree);
    });
}

int32_t PADClusteredProvider::StoreDerived(char *fields, int32_t available)
{
    return KqWithCallpath("StoreDerived()", kClassName, [&] {
        auto count = static_cast<int32_t>(m_keyFields.size());
        // Checked before the first byte is stored. The layout must match what ReadDerived takes
        // apart, including the degree and key length that it compares.
        if (20 + 2 * count > available)
            KqThrowException("Too many key fields for the index header", kClassName);
        kqbtree::StoreInt(fields, m_degree);
        kqbtree::StoreInt(fields + 4, m_keyLength);
        kqbtree::StoreInt(fields + 8, m_leafLength);
        kqbtree::StoreInt(fields + 12, m_firstFree);
        kqbtree::StoreInt(fields + 16, count);
        for (int32_t i = 0; i < count; ++i) {
            os::StoreLittleEndian(reinterpret_cast<uint8_t *>(fields + 20 + 2 * i),
                                  m_keyFields[static_cast<size_t>(i)], 2);
        }
        return 20 + 2 * count;
    });
}

// A guess holds when the file divides evenly by it and each block of that size begins with one of
// the two tags.
bool PADClusteredProvider::CheckGuessedSize(int32_t leafLength)
{
    uint32_t length = m_mapping->GetFileLength();
    if (length == 0 || length % static_cast<uint32_t>(leafLength) != 0 || m_view == nullptr)
        return false;
    for (uint32_t at = 0; at < length; at += static_cast<uint32_t>(leafLength)) {
        const char *block = m_view->GetData() + at;
        if (!HasTag(block, "LEAF") && !HasTag(block, "FREE"))
            return false;
    }
    return true;
}

int32_t PADClusteredProvider::GuessLeafLength()
{
    return KqWithCallpath("GuessLeafLength()", kClassName, [&] {
        uint32_t length = m_mapping->GetFileLength();
        if (length == 0)
            return kEmptyFileLeafLength;
        // Tries 2048, 4096, 8192 and so on, and takes the first that fits. With 8192-byte leaves,
        // 2048 fails as soon as a block start falls on record data that does not read as a tag.
        for (int64_t guess = kSmallestGuess; guess <= length && guess <= kLargestLeaf; guess *= 2)
            if (CheckGuessedSize(static_cast<int32_t>(guess)))
                return static_cast<int32_t>(guess);
        KqThrowException("Could not find any acceptable leaf size; file is probably not a PAD file",
                         kClassName);
    });
}

// Works out the layout from the data file alone, where ReadDerived takes it from a header. Leaf
// length comes first, then the block count and free list, then the degree, and last the record
// version, which is judged by reading records.
void PADClusteredProvider::MakeReady()
{
    KqWithCallpath("MakeReady()", kClassName, [&] {
        m_keyLength = m_key->GetComparableKeyLength();
        if (m_keyLength < 1 || m_keyLength > kMaxKeyLength)
            Damaged("key length", m_keyLength);
        m_leafLength = GuessLeafLength();
        if (m_mapping->GetFileLength() == 0) {
            // An empty data file gets its one empty leaf, as a new file has.
            if (m_readOnly)
                KqThrowException("An empty data file opened for reading has no leaf", kClassName);
            AdjustLength(m_leafLength);
            std::memcpy(m_view->GetData(), "LEAF", 4);
        }
        m_blockCount =
            static_cast<int32_t>(m_mapping->GetFileLength() / static_cast<uint32_t>(m_leafLength));
        m_firstFree = -1;
        // The list rises, so its head is the lowest free block. The guess has already shown that a
        // block without the LEAF tag is a free one.
        for (int32_t b = 0; b < m_blockCount; ++b)
            if (!HasTag(Block(b), "LEAF")) {
                m_firstFree = b;
                break;
            }
        SetDegree();
        if (m_degree < 1)
            Damaged("leaf degree", m_degree);
        Leaf(0);
        m_version = kVersion;
        // Records in a leaf ascend by key. If the second key reads lower than the first in the
        // current layout, the file is taken to have the old one. With fewer than two records in
        // that leaf there is nothing to compare, and the current version stands.
        if (m_blockCount > 1 || Count(0) >= 2) {
            int32_t first = GetFirstLeafBookmark();
            if (Count(first) >= 2) {
                std::unique_ptr<KqFileRecord> record(GetNewRecord());
                // Both buffers start as zeros, so the bytes behind the key are equal when the
                // whole buffers are compared.
                unsigned char a[kKeyBufferSize] = {}, b[kKeyBufferSize] = {};
                GetRecordFromLeaf(*record, first, 0);
                ExtractKey(*record, a);
                GetRecordFromLeaf(*record, first, 1);
                ExtractKey(*record, b);
                if (std::memcmp(b, a, kKeyBufferSize) < 0)
                    m_version = kOldVersion;
            }
        }
        if (m_version == kOldVersion) {
            m_template->AddUselessBytes(UselessBytes(m_template->GetFieldCount()));
            // The records are now longer, so fewer may fit in a leaf and the degree is calculated
            // again.
            SetDegree();
            if (m_degree < 1)
                Damaged("leaf degree", m_degree);
        }
        // Set last, so that a failure above does not mark the provider as ready.
        m_ready = true;
    });
}

// Without a mapping there is no file to have lost its name, and the answer is true.
bool PADClusteredProvider::IsStillNamed() const
{
    return m_mapping == nullptr || m_mapping->IsStillNamed();
}
