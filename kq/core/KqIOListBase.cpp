/*
 * Manages the blocks of a list file, which are chained by offset, with one list holding the free
 * space. Allocate takes the first free block that is large enough or grows the file; Free puts a
 * block back in offset order and joins it to its neighbours; the serialized-object calls store a
 * size and bytes in such blocks. Iterators lock the link word leading to the current element and
 * that element's first word. Position 0 means no element, or no lock held.
 */
#include "kq/core/KqIOListBase.h"

#include "kq/core/KqException.h"

#include <cstring>
#include <limits>
#include <utility>

namespace {

const char kClass[] = "KqIOListBase";
const char kBaseClass[] = "KqIOListBase::accessor_base";
const char kLockClass[] = "KqIOListBase::accessor_lock";
const char kIteratorClass[] = "KqIOListBase::void_iterator";

uint64_t ReadWord(KqIOInterface &file, nativeint offset)
{
    KqIOProxy at(file, offset);
    return at.ReadUnsignedNative();
}

void WriteWord(KqIOInterface &file, nativeint offset, uint64_t value)
{
    KqIOProxy at(file, offset);
    at.WriteUnsignedNative(value);
}

nativeint AsOffset(uint64_t word) { return static_cast<nativeint>(word); }

// A link word comes from the file, so a damaged file can hold any value
// there: one that is negative, or too near the top of the offset range to
// address a block's two words, is refused before anything adds to it.
nativeint LinkAt(KqIOInterface &file, nativeint position)
{
    uint64_t word = ReadWord(file, position + KqIOListBase::kLinkOffset);
    constexpr uint64_t kHighest =
        static_cast<uint64_t>(std::numeric_limits<nativeint>::max()) - 2 * KqIOListBase::kWordSize;
    // Compared unsigned, so a negative offset fails too: a stored -1 reads as 2^64 - 1, far above
    // the limit.
    if (word > kHighest)
        KqGenerateException("List file has a link outside the file", kClass);
    return AsOffset(word);
}

} // namespace

// accessor_base

KqIOListBase::accessor_base::accessor_base(KqIOInterface &file, nativeint position)
    : m_file(&file), m_cursor(file, position)
{
}

void KqIOListBase::accessor_base::MoveTo(nativeint offset)
{
    KqWithCallpath("MoveTo()", kBaseClass, [&] {
        nativeint position = GetPosition();
        // Both words are read before either is written, so the move holds even if the two places
        // overlap. The link leading here still names the old place until Relocate corrects it.
        uint64_t link = ReadWord(*m_file, position + kLinkOffset);
        uint64_t word0 = ReadWord(*m_file, position);
        m_cursor.Seek64Absolute(offset);
        WriteWord(*m_file, offset, word0);
        WriteWord(*m_file, offset + kLinkOffset, link);
    });
}

void KqIOListBase::accessor_base::GraftAfter(accessor_lock &lock)
{
    KqWithCallpath("GraftAfter()", kBaseClass, [&] {
        nativeint link = lock.GetPosition();
        // The new element gets its successor before the locked word is pointed at it, so the chain
        // is whole between the two writes.
        WriteWord(*m_file, GetPosition() + kLinkOffset, ReadWord(*m_file, link));
        WriteWord(*m_file, link, static_cast<uint64_t>(GetPosition()));
    });
}

// accessor_lock

KqIOListBase::accessor_lock::accessor_lock(KqIOInterface &file) : m_word(file, 0) {}

KqIOListBase::accessor_lock::accessor_lock(const accessor_lock &other)
    : m_mode(other.m_mode), m_word(other.m_word)
{
    nativeint held = m_word.Tell64();
    // Region locks are counted, so the copy takes a level of its own, which its Release gives
    // back.
    if (held != 0)
        m_word.Lock(m_mode, held, kWordSize);
}

KqIOListBase::accessor_lock::~accessor_lock()
{
    try {
        Release();
    } catch (...) {
        // A release that fails here cannot be reported.
    }
}

void KqIOListBase::accessor_lock::Acquire(int mode, nativeint offset, accessor_base &cursor)
{
    KqWithCallpath("Acquire()", kLockClass, [&] {
        nativeint position = cursor.GetPosition();
        // With no element there is no word to lock, and whatever is held stays held; that is why
        // Drop releases m_element itself at the end of a list.
        if (position == 0)
            return;
        nativeint word = position + offset;
        if (m_word.Tell64() == word && m_mode == mode)
            return;
        Release();
        m_word.Lock(mode, word, kWordSize);
        m_mode = mode;
        // Set only once the lock is granted: if Lock raises, the position stays 0 and the
        // destructor has nothing to release.
        m_word.Seek64Absolute(word);
    });
}

void KqIOListBase::accessor_lock::Release()
{
    KqWithCallpath("Release()", kLockClass, [&] {
        nativeint held = m_word.Tell64();
        if (held == 0)
            return;
        // Cleared before the unlock, so that when UnLock raises, a later Release does not try the
        // same region again.
        m_word.Seek64Absolute(0);
        m_word.UnLock(m_mode, held, kWordSize);
    });
}

void KqIOListBase::accessor_lock::Swap(accessor_lock &other)
{
    std::swap(m_mode, other.m_mode);
    m_word.Swap(other.m_word);
}

// void_iterator

KqIOListBase::void_iterator::void_iterator(KqIOInterface &file, nativeint head, int mode)
    : accessor_base(file, head), m_link(file), m_element(file), m_mode(mode)
{
    KqWithCallpath("void_iterator()", kIteratorClass, [&] {
        // The head is treated as an element whose link word names the first one; that word is
        // locked before it is read.
        m_link.Acquire(m_mode, kLinkOffset, *this);
        m_cursor.Seek64Absolute(LinkAt(*m_file, head));
        m_element.Acquire(m_mode, 0, *this);
    });
}

KqIOListBase::void_iterator::~void_iterator() = default;

KqIOListBase::void_iterator &KqIOListBase::void_iterator::operator++()
{
    KqWithCallpath("operator++", kIteratorClass, [&] {
        if (GetIsEnd())
            KqGenerateException("Cannot advance the end() iterator", kIteratorClass);
        // The next link word is taken before the one before it is let go,
        // and the next element's word 0 before the previous element's.
        accessor_lock old(*m_file);
        // After the swap m_link holds nothing, so Acquire cannot release the previous word early.
        old.Swap(m_link);
        m_link.Acquire(m_mode, kLinkOffset, *this);
        old.Release();
        m_cursor.Seek64Absolute(LinkAt(*m_file, GetPosition()));
        old.Swap(m_element);
        m_element.Acquire(m_mode, 0, *this);
        old.Release();
    });
    return *this;
}

// Puts the element before the current one, or last when the iterator is at the end. The cursor
// stays, and m_link now guards the new element's link word.
void KqIOListBase::void_iterator::Insert(accessor_base &element)
{
    KqWithCallpath("Insert()", kIteratorClass, [&] {
        accessor_lock old(*m_file);
        old.Swap(m_link);
        m_link.Acquire(m_mode, kLinkOffset, element);
        element.GraftAfter(old);
        old.Release();
    });
}

// Unlinks the current element and leaves the iterator on its successor, so a loop that drops must
// not also advance. The predecessor's link word, still held by m_link, receives the successor's
// offset, or 0 after the last element.
void KqIOListBase::void_iterator::Drop()
{
    KqWithCallpath("Drop()", kIteratorClass, [&] {
        if (GetIsEnd())
            KqGenerateException("Cannot drop the end() iterator", kIteratorClass);
        accessor_lock dropped(*m_file);
        dropped.Acquire(m_mode, kLinkOffset, *this);
        m_cursor.Seek64Absolute(LinkAt(*m_file, GetPosition()));
        if (GetIsEnd())
            m_element.Release();
        else
            m_element.Acquire(m_mode, 0, *this);
        dropped.Release();
        WriteWord(*m_file, m_link.GetPosition(), static_cast<uint64_t>(GetPosition()));
    });
}

// KqIOListBase

KqIOListBase::KqIOListBase(KqIOInterface &file) : m_file(&file) {}

KqIOListBase::~KqIOListBase() = default;

void KqIOListBase::PrepareFile(KqIOInterface &file, int32_t numLists)
{
    KqWithCallpath("PrepareFile()", kClass, [&] {
        if (numLists < 1)
            KqGenerateException("List files require at least one list", "KqIOSimpleList<void>");
        file.Truncate64(0);
        file.Seek64Absolute(0);
        // Zero links make the lists empty. Two lists give 3 + 2 = 5 zero words, whose front the
        // header then overwrites.
        for (int32_t i = 0; i < 3 + numLists; ++i)
            file.WriteUnsignedNative(0);
        file.Seek64Absolute(0);
        file.Write(kMagic, sizeof kMagic);
        file.WriteShort(kVersion);
    });
}

void KqIOListBase::CheckFile(KqIOInterface &file, const char *className)
{
    if (!file.GetIsOpen())
        return;
    KqIOProxy at(file, 0);
    char magic[sizeof kMagic];
    at.Read(magic, sizeof magic, true);
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        KqGenerateException("Bound-to file is not a list file", className);
    if (at.ReadShort() != kVersion)
        KqGenerateException("List file is of an unsupported version", className);
}

nativeint KqIOListBase::PayloadBlockSize(uint32_t length)
{
    // Rounds length plus a four-byte size up to whole blocks. Were kBlockSize 16, 12 bytes would
    // give (15 / 16 + 1) * 16 = 16 and 13 would give 32; a length of 0 still takes one block.
    return ((static_cast<nativeint>(length) + 3) / kBlockSize + 1) * kBlockSize;
}

nativeint KqIOListBase::Allocate(nativeint size)
{
    return KqWithCallpath("Allocate()", kClass, [&] {
        if (size % kBlockSize != 0)
            KqGenerateException("Must allocate a multiple of %d bytes from list", kClass,
                                static_cast<int>(kBlockSize));
        // A damaged file can link its free blocks into a cycle: no list holds
        // more blocks than the file has room for, so a longer walk is refused.
        m_file->Flush();
        const nativeint limit = m_file->GetFileSize64() / kBlockSize + 1;
        nativeint steps = 0;
        void_iterator free(*m_file, kFreeListHead, KQLOCK_WRITE);
        while (!free.GetIsEnd() && AsOffset(ReadWord(*m_file, free.GetPosition())) < size) {
            if (++steps > limit)
                KqGenerateException("List file has a free list that does not end", kClass);
            ++free;
        }
        // The iterator still has the last link word locked for writing, so another process that
        // walks to the end waits until the file has grown.
        if (free.GetIsEnd())
            return AllocateFromEnd(size);
        nativeint offset = free.GetPosition();
        nativeint available = AsOffset(ReadWord(*m_file, offset));
        // With 96 bytes free at 1024 and 32 wanted, 64 is written at 1024, Relocate carries it and
        // the link to 1056, and 1024 is returned.
        if (available > size) {
            // The request takes the block's front; the rest stays free.
            WriteWord(*m_file, offset, static_cast<uint64_t>(available - size));
            Relocate(free, offset + size);
        } else {
            free.Drop();
        }
        return offset;
    });
}

nativeint KqIOListBase::AllocateFromEnd(nativeint size)
{
    return KqWithCallpath("AllocateFromEnd()", kClass, [&] {
        // A buffered file counts only what has reached the disk in its size.
        m_file->Flush();
        nativeint offset = m_file->GetFileSize64();
        const char zero = 0;
        // One byte at the last place extends the file: at size 160 a request for 32 writes byte
        // 191 and returns 160.
        m_file->WriteTo(offset + size - 1, &zero, 1);
        return offset;
    });
}

void KqIOListBase::Free(nativeint offset, nativeint size)
{
    KqWithCallpath("Free()", kClass, [&] {
        if (size % kBlockSize != 0)
            KqGenerateException("Cannot free blocks unless they are a multiple of %d bytes", kClass,
                                static_cast<int>(kBlockSize));
        void_iterator free(*m_file, kFreeListHead, KQLOCK_WRITE);
        auto sizeAt = [&](nativeint block) { return AsOffset(ReadWord(*m_file, block)); };
        // Passes the blocks that end before the freed one, stopping at the first that touches it
        // or lies beyond. Inserting there keeps the list in offset order.
        while (!free.GetIsEnd() && free.GetPosition() + sizeAt(free.GetPosition()) < offset)
            ++free;

        accessor_base freed(*m_file, offset);
        if (free.GetIsEnd()) {
            WriteWord(*m_file, offset, static_cast<uint64_t>(size));
            free.Insert(freed);
            return;
        }
        nativeint current = free.GetPosition();
        nativeint currentSize = sizeAt(current);
        if (current + currentSize == offset) {
            // Joins the block before it, and the one after when it touches.
            nativeint grown = currentSize + size;
            WriteWord(*m_file, current, static_cast<uint64_t>(grown));
            // The copy takes its own lock levels, so advancing it leaves the first iterator's hold
            // on the current block.
            void_iterator next(free);
            ++next;
            if (!next.GetIsEnd() && current + grown == next.GetPosition()) {
                // Blocks at 96, 128 and 160, 32 bytes each, become one of 96 bytes at 96. The last
                // size is read before Drop moves next off its block.
                WriteWord(*m_file, current,
                          static_cast<uint64_t>(grown + sizeAt(next.GetPosition())));
                next.Drop();
            }
        } else if (offset + size == current) {
            // Joins the block after it, which now starts at the freed offset.
            Relocate(free, offset);
            // Written after Relocate, which copies the old size to the new place.
            WriteWord(*m_file, offset, static_cast<uint64_t>(currentSize + size));
        } else {
            WriteWord(*m_file, offset, static_cast<uint64_t>(size));
            free.Insert(freed);
        }
    });
}

nativeint KqIOListBase::AppendSerializedObject(const void *bytes, uint32_t length)
{
    return KqWithCallpath("AppendSerializedObject()", kClass, [&] {
        nativeint blockSize = PayloadBlockSize(length);
        nativeint offset = Allocate(blockSize);
        KqIOProxy at(*m_file, offset);
        // Holds the size of the whole block, not the length of the bytes; RewriteSerializedObject
        // reads it back.
        at.WriteUnsignedLong(static_cast<uint32_t>(blockSize));
        at.Write(bytes, length);
        return offset;
    });
}

nativeint KqIOListBase::RewriteSerializedObject(nativeint offset, const void *bytes,
                                                uint32_t length)
{
    return KqWithCallpath("RewriteSerializedObject()", kClass, [&] {
        nativeint newSize = PayloadBlockSize(length);
        KqIOProxy old(*m_file, offset);
        nativeint oldSize = old.ReadUnsignedLong();
        if (newSize < oldSize) {
            // A block of 48 that now needs 32 stays put and frees the 16 bytes at offset + 32.
            Free(offset + newSize, oldSize - newSize);
        } else if (newSize > oldSize) {
            // Freed first, so that the old space, joined to free neighbours, can serve the larger
            // request. The object may move, so the caller must keep the returned offset.
            Free(offset, oldSize);
            offset = Allocate(newSize);
        }
        KqIOProxy at(*m_file, offset);
        at.WriteUnsignedLong(static_cast<uint32_t>(newSize));
        at.Write(bytes, length);
        return offset;
    });
}

// Moves a free block's two words, then corrects the link that led to it. The iterator must hold
// its link lock, whose position is that link's address.
void KqIOListBase::Relocate(void_iterator &iterator, nativeint offset)
{
    KqWithCallpath("Relocate()", kClass, [&] {
        iterator.MoveTo(offset);
        WriteWord(*m_file, iterator.GetLinkLock().GetPosition(), static_cast<uint64_t>(offset));
    });
}
