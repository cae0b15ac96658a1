// Singly linked lists of serialized objects inside one random-access file,
// with the file's own free-space list, so that objects can be added,
// rewritten and removed without rewriting the file. Every link word is read
// and written under an 8-byte region lock taken hand over hand, from the
// head toward the end, so that cursors in one process or in several can walk
// and change the lists of one file at the same time.
//
// All numbers are little-endian; offsets are unsigned 64-bit, and a link of
// 0 ends a list. The file header for n lists ((3 + n) * 8 bytes):
//   offset 0        8  "ListFile"
//   offset 8        2  version 540
//   offset 10       6  zero
//   offset 16       8  link to the first free block
//   offset 24 + 8i  8  link to the first element of list i
// Every element and free block begins with word 0 and, at +8, its link
// word. A list is named by the offset of its head, a pseudo-element whose
// link word is the list's first link: list i's head is at 16 + 8i, the free
// list's at 8. Space is handed out in blocks of multiples of 16 bytes:
//   free block      word 0 = its size; kept in ascending order, never two
//                   touching
//   list node       16 bytes: word 0 = offset of its payload block
//   payload block   uint32 block size, then the object's bytes
#pragma once

#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIOProxy.h"

#include <cstdint>

class KqIOListBase
{
public:
    static constexpr char kMagic[8] = {'L', 'i', 's', 't', 'F', 'i', 'l', 'e'};
    static constexpr int16_t kVersion = 540;
    static constexpr nativeint kBlockSize = 16;
    static constexpr nativeint kWordSize = 8;
    static constexpr nativeint kLinkOffset = 8;
    static constexpr nativeint kFreeListHead = 8;

    // The head of list i.
    static constexpr nativeint ListHead(int32_t list)
    {
        return 16 + 8 * static_cast<nativeint>(list);
    }

    class accessor_lock;

    // A cursor: its position is the offset of the element it stands on; 0
    // is the end of a list.
    class accessor_base
    {
    public:
        accessor_base(KqIOInterface &file, nativeint position);
        virtual ~accessor_base() = default;

        nativeint GetPosition() { return m_cursor.Tell64(); }
        bool GetIsEnd() { return GetPosition() == 0; }
        KqIOInterface &GetFile() { return *m_file; }

        // Copies the current element's two words to offset and moves there;
        // the old words stay as they were.
        void MoveTo(nativeint offset);
        // Links this cursor's element in at the link word that lock holds.
        void GraftAfter(accessor_lock &lock);

    protected:
        KqIOInterface *m_file;
        KqIOProxy m_cursor;
    };

    // One held 8-byte word: its position is the word's offset, 0 when it
    // holds nothing. Destroying it releases the word.
    class accessor_lock
    {
    public:
        explicit accessor_lock(KqIOInterface &file);
        // Takes the copied lock's word once more.
        accessor_lock(const accessor_lock &other);
        accessor_lock &operator=(const accessor_lock &) = delete;
        ~accessor_lock();

        // Holds the word at the cursor's position + offset, releasing what
        // was held; nothing when the cursor is at the end or the word is held
        // already in that mode.
        void Acquire(int mode, nativeint offset, accessor_base &cursor);
        void Release();
        void Swap(accessor_lock &other);

        nativeint GetPosition() { return m_word.Tell64(); }
        int GetMode() const { return m_mode; }

    private:
        int m_mode = 0;
        KqIOProxy m_word;
    };

    // Walks one list, holding the link word that points to the current
    // element and the current element's word 0.
    class void_iterator : public accessor_base
    {
    public:
        // Starts on the first element of the list whose head is given.
        void_iterator(KqIOInterface &file, nativeint head, int mode);
        void_iterator(const void_iterator &other) = default;
        void_iterator &operator=(const void_iterator &) = delete;
        ~void_iterator() override;

        void_iterator &operator++();
        // Links the element the cursor stands on (its block allocated and its
        // word 0 written) in just before the current element.
        void Insert(accessor_base &element);
        // Unlinks the current element without freeing its block and moves to
        // the next one.
        void Drop();

        // The link word that points to the current element.
        accessor_lock &GetLinkLock() { return m_link; }

    private:
        accessor_lock m_link;
        accessor_lock m_element;
        int m_mode;
    };

    explicit KqIOListBase(KqIOInterface &file);
    virtual ~KqIOListBase();

    // Turns the file into an empty list file with numLists lists.
    static void PrepareFile(KqIOInterface &file, int32_t numLists);

    // A block of size bytes (a multiple of 16): first fit from the free
    // list, else from the end of the file.
    nativeint Allocate(nativeint size);
    nativeint AllocateFromEnd(nativeint size);
    // Returns a block to the free list, merging it with its neighbours.
    void Free(nativeint offset, nativeint size);
    // A new payload block holding the bytes.
    nativeint AppendSerializedObject(const void *bytes, uint32_t length);
    // Puts the bytes in the payload block at offset, or in a new one when
    // they no longer fit; returns the block's offset.
    nativeint RewriteSerializedObject(nativeint offset, const void *bytes, uint32_t length);
    // Moves the iterator's current element to offset and links it there.
    void Relocate(void_iterator &iterator, nativeint offset);

    // The payload block size that holds length bytes and the size word.
    static nativeint PayloadBlockSize(uint32_t length);

protected:
    // Checks the magic and version of an open file.
    static void CheckFile(KqIOInterface &file, const char *className);

    KqIOInterface *m_file;
};
