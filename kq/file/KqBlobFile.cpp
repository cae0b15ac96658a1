#include "kq/file/KqBlobFile.h"
#include "kq/file/KqBlobFieldMap.h"

#include "kq/core/KqFileName.h"
#include "kq/file/KqBlob.h"
#include "kq/file/KqFileRecord.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace {
constexpr const char *kClassName = "KqBlobFile";
constexpr const char *kDescriptorClass = "KqBlobDescriptor";
// A missing store is made whatever the data file's flags.
constexpr int kCreateFlags = KQIO_READ | KQIO_WRITE | KQIO_CREATE;
constexpr int32_t kTableHeaderSize = 12;
constexpr int32_t kDescriptorSize = 16;
// The change mark after the table: a word that tells it from descriptors,
// then the mark's low and high words. The mark is a 64-bit hash of the
// table, its place and its free head: a table written again as it was is
// marked as it was, any other is marked otherwise.
constexpr int32_t kMarkWord = 0x4B4D424B;
constexpr int32_t kMarkSize = 12;
// The byte the writer's lock holds: far past any data, since the store's
// offsets are 32-bit, so that no lock on the data ever meets it.
constexpr nativeint kWriterByte = nativeint{1} << 40;
// A file time this close to the moment it was looked at may still be given
// to a later write within the same tick of the file system's clock.
constexpr int64_t kUnsureNanoseconds = 50'000'000;

// A 64-bit hash of bytes, taken eight at a time (a tail of fewer is taken
// as zeros after it), in four lanes, so that the multiplications of one
// lane overlap those of the others: a table written at every change is
// hashed at the speed of its writing. Each step is one to one (an odd
// multiplier, a shift of the high half into the low), so that any one
// word changed changes the hash.
// The stored order, least significant byte first, written out byte by byte
// so that the compiler makes each one load or store where the machine's
// order is the same.
void Store32(uint8_t *at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

uint64_t Load64(const uint8_t *at)
{
    return static_cast<uint64_t>(at[0]) | static_cast<uint64_t>(at[1]) << 8 |
           static_cast<uint64_t>(at[2]) << 16 | static_cast<uint64_t>(at[3]) << 24 |
           static_cast<uint64_t>(at[4]) << 32 | static_cast<uint64_t>(at[5]) << 40 |
           static_cast<uint64_t>(at[6]) << 48 | static_cast<uint64_t>(at[7]) << 56;
}

uint64_t HashWords(const uint8_t *bytes, size_t size, uint64_t seed)
{
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    auto step = [](uint64_t lane, uint64_t word) {
        lane = (lane ^ word) * kMultiplier;
        return lane ^ (lane >> 29);
    };
    uint64_t lanes[4] = {seed, seed + 1, seed + 2, seed + 3};
    size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = step(lanes[lane], Load64(bytes + at + 8 * lane));
    }
    for (; at < size; at += 8) {
        uint8_t word[8] = {};
        std::copy(bytes + at, bytes + std::min(at + 8, size), word);
        lanes[0] = step(lanes[0], Load64(word));
    }
    uint64_t hash = size;
    for (uint64_t lane : lanes)
        hash = step(hash, lane);
    return hash;
}
} // namespace

KqBlobFile::KqBlobFile(const char *dataFileName, int openFlags)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        Init();
        Open(dataFileName, openFlags);
    });
}

KqBlobFile::~KqBlobFile()
{
    try {
        Close();
    } catch (...) {
    }
}

void KqBlobFile::Init()
{
    m_delayedFree = false;
    m_dirty = false;
    m_countsAboveDisk = 0;
    m_releasesAhead = 0;
    m_tableOffset = kHeaderSize;
    m_freeHead = -1;
    m_unusedHead = -1;
    m_diskTableStart = 0;
    m_diskTableEnd = 0;
    m_letGo.clear();
    m_seenStamp = {};
    m_seenStampUnsure = false;
}

void KqBlobFile::Open(const char *dataFileName, int openFlags)
{
    KqWithCallpath("Open()", kClassName, [&] {
        KqFileName name(dataFileName);
        name.ConvertToAbsolutePath();
        name.SetExtension(kExtension);
        Close();
        m_descriptors.clear();
        Init();
        m_dropped.clear();
        m_mark = 0;
        m_writer = (openFlags & KQIO_WRITE) != 0;
        m_dataFileName = dataFileName;
        KqString path(name.GetFullPath());
        OpenFile(path, KqIOInterface::Exists(path) ? openFlags : kCreateFlags, false);
        m_era = std::make_shared<KqBlobEra>();
    });
}

void KqBlobFile::OpenFile(const char *path, int openFlags, bool locked)
{
    m_file.Open(path, openFlags);
    if (m_writer && !m_file.TryLock(KQLOCK_WRITE, kWriterByte, 1)) {
        m_file.Close();
        KqThrowFileException("\"%s\" is open for writing elsewhere, in this process or another; "
                             "a file with memos has one writer at a time, so it is not opened "
                             "for writing until that one is closed",
                             kClassName, m_dataFileName.c_str(), m_dataFileName.c_str());
    }
    m_tableRead = false;
    // A reader's open takes no lock, and a writer may be writing the table
    // meanwhile: a table read then may be half old and half new, ending
    // with the new table's mark. The reader reads it at its first lock,
    // where no writer writes it, or, with no lock, when first needed.
    if (m_writer || locked)
        ReadTable();
}

void KqBlobFile::ReadTable()
{
    // Marked read first: the reading itself counts the descriptors.
    m_tableRead = true;
    try {
        // What the file's buffer took in when it was opened, with no lock,
        // is read again.
        m_file.Flush();
        m_descriptors.clear();
        m_tableOffset = kHeaderSize;
        m_freeHead = -1;
        m_unusedHead = -1;
        // Noted before the reading: a write made while the table is read
        // moves the file from what was noted, and the next first lock reads
        // it again.
        NoteStamp();
        m_mark = 0;
        m_noTable = false;
        m_noMemoNamed = false;
        m_damaged = false;
        const nativeint size = m_file.GetFileSize64();
        if (size >= kHeaderSize)
            m_mark = ReadDescriptors();
        else
            m_mark = NoTableYet();
    } catch (...) {
        m_descriptors.clear();
        m_tableRead = false;
        throw;
    }
}

void KqBlobFile::EnsureTableRead() const
{
    auto *self = const_cast<KqBlobFile *>(this);
    if (m_tableRead || !self->m_file.GetIsOpen())
        return;
    self->ReadTable();
    // Read with no lock known to be held, it may be torn: it stands for no
    // table at the next first lock, which reads the table again.
    if (!m_writer) {
        self->m_mark = 0;
        self->m_seenStampUnsure = true;
    }
}

int32_t KqBlobFile::GetNumDescriptors() const
{
    EnsureTableRead();
    return static_cast<int32_t>(m_descriptors.size());
}

int32_t KqBlobFile::GetTableOffset() const
{
    EnsureTableRead();
    return m_tableOffset;
}

int32_t KqBlobFile::GetFreeHead() const
{
    EnsureTableRead();
    return m_freeHead;
}

int32_t KqBlobFile::GetUnusedHead() const
{
    EnsureTableRead();
    return m_unusedHead;
}

void KqBlobFile::Reload()
{
    KqWithCallpath("Reload()", kClassName, [&] {
        std::string path = m_file.GetFileName();
        int flags = m_file.GetOpenFlags();
        // A blob is held in memory only in a table that was read.
        for (size_t i = 0; i < m_descriptors.size(); ++i) {
            if (m_descriptors[i].GetIsInMemory())
                m_dropped.insert(static_cast<int32_t>(i + 1));
        }
        m_file.DropChanges();
        m_file.Close();
        m_descriptors.clear();
        Init();
        // As at an open: a writer reads its own table, which no one else
        // writes; a reader's may be read with no lock held (the undo of a
        // dead writer's commit lets the data file's lock go before the
        // store is read again), while a writer that waited for that lock
        // writes a table. It is read at the next first lock, or, when
        // needed before, read so as to stand for no table there.
        OpenFile(path.c_str(), flags, false);
    });
}

void KqBlobFile::TakeChangesOfWriter()
{
    KqWithCallpath("TakeChangesOfWriter()", kClassName, [&] {
        if (!m_file.GetIsOpen())
            return;
        // Under the lock: the table is read as the writer left it.
        auto reload = [&] {
            Reload();
            if (!m_tableRead)
                ReadTable();
        };
        if (!m_tableRead) {
            // A reader's first lock: another process's recovery may have
            // put another store under the name since the open.
            if (!m_file.IsStillNamed() && KqIOInterface::Exists(m_file.GetFileName()))
                reload();
            else
                ReadTable();
            return;
        }
        // One look at the name: the file it leads to, its size and time.
        const os::FileStamp now = os::PathStamp(m_file.GetFileName());
        // A store whose name is gone is left to the one that removed it.
        if (now.size < 0)
            return;
        const bool replaced = now.device != m_seenStamp.device || now.inode != m_seenStamp.inode;
        if (replaced) {
            reload();
            return;
        }
        if (m_writer)
            return;
        // The writer marks every table it writes with a hash of it: a
        // reader reads again when the mark moved, whatever the grain of the
        // file system's times (a table that is as the reader has it needs
        // no new read). A store that holds no mark (of an earlier version,
        // or empty) is told by its size and time.
        const int64_t mark = MarkOnDisk(now.size);
        const bool moved = mark != 0 || m_mark != 0 ? mark != m_mark || now.size != m_seenStamp.size
                                                    : m_seenStampUnsure || !(now == m_seenStamp);
        if (moved) {
            reload();
            return;
        }
        // The table is as this reader has it, but a memo's area may hold
        // another memo now: a number and its area given back and taken by
        // a new memo of the same length leave the table as it was. What the
        // file's buffer took in before the lock is read again.
        m_file.Flush();
    });
}

int64_t KqBlobFile::ReadDescriptors()
{
    // The header is written last, once the table it names is whole: the
    // first memo of an empty store goes in after the header's place, and
    // until the first table is named the header is the zeros before that
    // memo, or not there at all. Such a store holds no table yet, and if
    // this library wrote it no record on disk names a memo in it, since
    // records go to disk only after the table that counts their memos: it
    // is read as the empty store it was, and the next table written takes
    // its place. Beside records that do name memos it is damage, which
    // the reads and the first write find (TableInDoubt).
    m_file.Seek64Absolute(0);
    m_tableOffset = m_file.ReadLong();
    if (m_tableOffset == 0)
        return NoTableYet();
    // Taken after the header: a table the header names was whole before
    // the header named it, and a writer that may have readers beside it
    // never shortens the file.
    nativeint size = m_file.GetFileSize64();
    if (m_tableOffset < kHeaderSize || m_tableOffset > size - kTableHeaderSize)
        ThrowDamaged();
    m_file.Seek64Absolute(m_tableOffset);
    m_freeHead = m_file.ReadLong();
    m_unusedHead = m_file.ReadLong();
    int32_t count = m_file.ReadLong();
    if (count < 0 || (size - m_tableOffset - kTableHeaderSize) / kDescriptorSize < count)
        ThrowDamaged();
    // Read a block of descriptors at a time, into the table's one block.
    m_descriptors.clear();
    m_letGo.clear();
    m_descriptors.reserve(static_cast<size_t>(count));
    uint8_t bytes[256 * kDescriptorSize];
    for (int32_t done = 0; done < count;) {
        const int32_t some = std::min(count - done, 256);
        m_file.Read(bytes, static_cast<uint32_t>(some * kDescriptorSize), true);
        for (int32_t i = 0; i < some; ++i)
            m_descriptors.emplace_back().Read(bytes + i * kDescriptorSize);
        done += some;
    }
    CheckTable();
    m_diskTableStart = m_tableOffset;
    m_diskTableEnd = m_tableOffset + kTableHeaderSize + kDescriptorSize * count;
    for (int32_t n = 1; n <= count; ++n) {
        KqBlobDescriptor &descriptor = m_descriptors[static_cast<size_t>(n - 1)];
        descriptor.m_diskCount = descriptor.GetIsInUse() ? descriptor.m_countOrNext : 0;
        // A blob the table holds with no count (its writer's close never
        // came) is freed by the next table written.
        if (descriptor.GetIsInUse() && descriptor.m_countOrNext < 1)
            NoteLetGo(n);
    }
    // A store of an earlier version ends with its table, and has no mark.
    if (size - m_diskTableEnd < kMarkSize || m_file.ReadLong() != kMarkWord)
        return 0;
    const auto low = static_cast<uint32_t>(m_file.ReadLong());
    const auto high = static_cast<uint32_t>(m_file.ReadLong());
    m_diskTableEnd += kMarkSize;
    return static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
}

int64_t KqBlobFile::NoTableYet()
{
    m_tableOffset = kHeaderSize;
    m_freeHead = -1;
    m_unusedHead = -1;
    m_descriptors.clear();
    m_letGo.clear();
    m_diskTableStart = 0;
    m_diskTableEnd = 0;
    m_noTable = true;
    // A writer leaves the store whole with its next table, even one of no
    // memos, so that no open after it meets the bytes left past the header.
    if (m_writer && m_file.GetFileSize64() != 0)
        m_dirty = true;
    // No mark stands for the table: a reader reads the store again at its
    // next first lock, whatever mark the bytes past the header end with.
    return 0;
}

int64_t KqBlobFile::MarkOnDisk(nativeint size)
{
    // The writer leaves the file ending with the mark of the table its
    // header names: read from the file itself, past what the buffer holds.
    if (size < kHeaderSize + kTableHeaderSize + kMarkSize)
        return 0;
    unsigned char bytes[kMarkSize];
    if (m_file.ReadFromFile(size - kMarkSize, bytes, kMarkSize) != kMarkSize)
        return 0;
    uint32_t words[3];
    for (int w = 0; w < 3; ++w)
        words[w] = static_cast<uint32_t>(bytes[4 * w]) |
                   static_cast<uint32_t>(bytes[4 * w + 1]) << 8 |
                   static_cast<uint32_t>(bytes[4 * w + 2]) << 16 |
                   static_cast<uint32_t>(bytes[4 * w + 3]) << 24;
    if (static_cast<int32_t>(words[0]) != kMarkWord)
        return 0;
    return static_cast<int64_t>(static_cast<uint64_t>(words[2]) << 32 | words[1]);
}

void KqBlobFile::NoteStamp()
{
    m_seenStamp = os::PathStamp(m_file.GetFileName());
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // A name that already leads to another file is looked at again.
    m_seenStampUnsure = now - m_seenStamp.modified < kUnsureNanoseconds || !m_file.IsStillNamed();
}

void KqBlobFile::HoldInMemory(int32_t blobNumber, std::unique_ptr<KqBlob> blob)
{
    m_dirty = true;
    KqBlobDescriptor &descriptor = Descriptor(blobNumber);
    descriptor.m_countOrNext = 0;
    descriptor.m_offset = -1;
    descriptor.m_length = static_cast<int32_t>(blob->GetLength());
    descriptor.m_diskSpace = 0;
    descriptor.m_releasesAhead = 0;
    descriptor.m_diskCount = 0;
    descriptor.TakeBlob(std::move(blob));
}

void KqBlobFile::ThrowDamaged()
{
    KqThrowFileException("Blob store \"%s\" is damaged", kClassName, m_file.GetFileName(),
                         m_file.GetFileName());
}

void KqBlobFile::RefuseIfNoTable()
{
    // A store with no table holds no memo a record on disk may name: the
    // record that names one says the store lost its table.
    if (m_damaged || TableInDoubt())
        ThrowDamaged();
}

bool KqBlobFile::NoTableTrusted()
{
    if (m_damaged)
        return false;
    if (!TableInDoubt())
        return true;
    // Asked once: the pass over the records is made only for a store with
    // no table, before its first write.
    if (m_recordsNameMemos()) {
        m_damaged = true;
        return false;
    }
    m_noMemoNamed = true;
    return true;
}

void KqBlobFile::CheckTableBesideRecords()
{
    KqWithCallpath("CheckTableBesideRecords()", kClassName, [&] {
        // Only a writer writes, and it writes a store of no bytes only for a
        // memo, where the question is asked then.
        if (!m_writer || !m_file.GetIsOpen() || !m_tableRead || !m_noTable ||
            m_file.GetFileSize64() == 0)
            return;
        if (!NoTableTrusted())
            ThrowDamaged();
    });
}

void KqBlobFile::CheckHeld(const KqBlobFieldMap &map)
{
    KqWithCallpath("CheckHeld()", kClassName, [&] {
        for (int32_t blobNumber : map.GetBlobNumbers())
            CheckHeld(blobNumber);
    });
}

void KqBlobFile::CheckHeld(int32_t blobNumber)
{
    KqWithCallpath("CheckHeld()", kClassName, [&] {
        if (blobNumber < 1)
            return;
        EnsureTableRead();
        if (m_damaged)
            ThrowDamaged();
        (void)InUseDescriptor(blobNumber);
    });
}

void KqBlobFile::CheckTable()
{
    // Every later operation relies on these; a damaged store must be refused
    // here rather than send the list walks round in circles or read areas
    // beyond the data.
    auto inData = [&](const KqBlobDescriptor &d, int32_t bytes) {
        return d.m_offset >= kHeaderSize && bytes >= 0 &&
               static_cast<int64_t>(d.m_offset) + bytes <= m_tableOffset;
    };
    std::vector<std::pair<int32_t, int32_t>> areas;
    for (const KqBlobDescriptor &d : m_descriptors) {
        if (d.GetIsUnused())
            continue;
        // Every area, in use or free, holds at least one byte: even an empty
        // blob reserves space when it is referenced, and an area of no bytes,
        // once freed, would become a free area of no bytes, which no store
        // holds.
        bool valid = inData(d, d.m_diskSpace) && d.m_diskSpace > 0 &&
                     (!d.GetIsInUse() || d.m_diskSpace >= d.m_length);
        if (!valid)
            ThrowDamaged();
        areas.emplace_back(d.m_offset, d.m_diskSpace);
    }
    // No two areas, in use or free, may share a byte.
    std::sort(areas.begin(), areas.end());
    for (size_t i = 1; i < areas.size(); ++i) {
        if (static_cast<int64_t>(areas[i - 1].first) + areas[i - 1].second > areas[i].first)
            ThrowDamaged();
    }
    auto link = [&](int32_t n) -> const KqBlobDescriptor & {
        if (n < 1 || n > GetNumDescriptors())
            ThrowDamaged();
        return m_descriptors[static_cast<size_t>(n - 1)];
    };
    // The free list in ascending offsets, the unused list in ascending
    // numbers: neither can then meet itself again.
    int64_t end = 0;
    for (int32_t n = m_freeHead; n != -1;) {
        const KqBlobDescriptor &d = link(n);
        if (d.GetIsInUse() || d.GetIsUnused() || d.m_offset < end)
            ThrowDamaged();
        end = static_cast<int64_t>(d.m_offset) + d.m_diskSpace;
        n = d.m_countOrNext;
    }
    for (int32_t n = m_unusedHead, previous = 0; n != -1;) {
        const KqBlobDescriptor &d = link(n);
        if (!d.GetIsUnused() || n <= previous)
            ThrowDamaged();
        previous = n;
        n = d.m_countOrNext;
    }
}

void KqBlobFile::Close()
{
    KqWithCallpath("Close()", kClassName, [&] {
        if (!m_file.GetIsOpen())
            return;
        ClearDelayedFree();
        WriteTable(Frees::kClose);
        m_readersMayLook = false;
        m_descriptors.clear();
        m_era.reset();
        m_file.Close();
    });
}

void KqBlobFile::CloseKeepingAbandoned()
{
    KqWithCallpath("CloseKeepingAbandoned()", kClassName, [&] {
        if (!m_file.GetIsOpen())
            return;
        std::exception_ptr failure;
        try {
            WriteTable(Frees::kCloseUnwritten);
        } catch (...) {
            failure = std::current_exception();
            m_file.DropChanges();
        }
        m_readersMayLook = false;
        m_descriptors.clear();
        m_era.reset();
        m_file.Close();
        if (failure)
            std::rethrow_exception(failure);
    });
}

void KqBlobFile::Empty()
{
    KqWithCallpath("Empty()", kClassName, [&] {
        // A record object of this open may name a memo the emptying gives
        // up (a record kept to be written again): its number is dropped,
        // so that the object is refused rather than given the new memo
        // that would take its number.
        std::vector<int32_t> named;
        if (m_era != nullptr) {
            for (KqFileRecord *record : m_era->records)
                record->AddMemoNumbersTo(named);
        }
        m_descriptors.clear();
        Init();
        m_dropped.clear();
        for (int32_t number : named) {
            if (number >= 1)
                m_dropped.insert(number);
        }
        m_tableRead = true;
        // The owner empties its records first: no record names a memo now.
        m_noTable = true;
        m_noMemoNamed = true;
        m_damaged = false;
        m_file.Truncate64(0);
        // The store is still the file this object holds: the next first
        // lock must not take the emptying for another writer's change and
        // read the store again, which would drop the memos given since.
        NoteStamp();
    });
}

const KqBlobDescriptor &KqBlobFile::GetDescriptor(int32_t blobNumber) const
{
    EnsureTableRead();
    return const_cast<KqBlobFile *>(this)->Descriptor(blobNumber);
}

KqBlobDescriptor &KqBlobFile::Descriptor(int32_t blobNumber)
{
    // A bad number from a damaged record must reach the caller's library
    // error handling, not escape as a standard-library exception.
    if (blobNumber < 1 || blobNumber > GetNumDescriptors()) {
        RefuseIfNoTable();
        KqThrowException("BLOB %ld does not exist; the store has %ld BLOBs.", kClassName,
                         static_cast<long>(blobNumber), static_cast<long>(GetNumDescriptors()));
    }
    return m_descriptors[static_cast<size_t>(blobNumber - 1)];
}

KqBlobDescriptor &KqBlobFile::InUseDescriptor(int32_t blobNumber)
{
    KqBlobDescriptor &descriptor = Descriptor(blobNumber);
    if (!descriptor.GetIsInUse()) {
        RefuseIfNoTable();
        KqThrowException("Cannot reference an unused BLOB.", kClassName);
    }
    return descriptor;
}

int32_t KqBlobFile::AddBlob(KqBlob *blob)
{
    std::unique_ptr<KqBlob> owned(blob);
    return KqWithCallpath("AddBlob()", kClassName, [&] {
        EnsureTableRead();
        int32_t number = GetUnusedDescriptor();
        HoldInMemory(number, std::move(owned));
        // No record counts it yet.
        NoteLetGo(number);
        return number;
    });
}

int32_t KqBlobFile::GetUnusedDescriptor()
{
    // A number dropped by a new read of the table may still be named by a
    // record made before it: it is not given out again while the store is
    // open, so that such a record is refused rather than given another
    // memo.
    int32_t previous = -1;
    for (int32_t n = m_unusedHead; n != -1; previous = n, n = Descriptor(n).m_countOrNext) {
        if (m_dropped.count(n) != 0)
            continue;
        const int32_t next = Descriptor(n).m_countOrNext;
        if (previous == -1)
            m_unusedHead = next;
        else
            Descriptor(previous).m_countOrNext = next;
        return n;
    }
    // None listed: a number past the table, the lowest that no record
    // object may still name. The emptying of a file drops the number of
    // the memo its current record read last, which may be far past the
    // table: the new memo is not numbered past it.
    const int32_t had = GetNumDescriptors();
    int32_t number = had + 1;
    // Dropped numbers in the way are passed over only while a record
    // object names them: those none names any more (the objects of an
    // undone commit gone since) are given out again.
    if (m_dropped.count(number) != 0)
        KeepDroppedNamed(NamedNumbers());
    for (auto dropped = m_dropped.lower_bound(number);
         dropped != m_dropped.end() && *dropped == number; ++dropped)
        ++number;
    // The dropped numbers passed over are all above every listed one: they
    // join the end of the unused list together, in one walk of it.
    int32_t last = -1;
    if (number > had + 1) {
        for (int32_t n = m_unusedHead; n != -1; n = Descriptor(n).m_countOrNext)
            last = n;
    }
    m_descriptors.resize(static_cast<size_t>(number));
    for (int32_t n = had + 1; n <= number; ++n)
        Descriptor(n).MakeUnused();
    for (int32_t n = had + 1; n < number; ++n) {
        if (last == -1)
            m_unusedHead = n;
        else
            Descriptor(last).m_countOrNext = n;
        last = n;
    }
    return number;
}

void KqBlobFile::RefuseDropped(int32_t blobNumber)
{
    if (m_dropped.count(blobNumber) == 0)
        return;
    KqThrowFileException("The memo this record names is gone: memo %ld of \"%s\" was given up "
                         "while the file was open (the file was emptied or packed, or its memo "
                         "store was put back from its copy before the memo was written). The "
                         "record is not written; read it again, or give it its memo again",
                         kClassName, m_file.GetFileName(), static_cast<long>(blobNumber),
                         m_dataFileName.c_str());
}

void KqBlobFile::GetBlob(int32_t blobNumber, KqBlob &blob)
{
    KqWithCallpath("GetBlob()", kClassName, [&] {
        EnsureTableRead();
        // A record that names a memo given up in this open (a logged
        // transaction copies a record's memos into its log) is told so,
        // rather than that its number is not in the table or not in use.
        // A number dropped when the store was put back may name a memo of
        // the store put back, which is read.
        if (blobNumber < 1 || blobNumber > GetNumDescriptors() ||
            !Descriptor(blobNumber).GetIsInUse())
            RefuseDropped(blobNumber);
        // A store with no table beside records that name memos: the number
        // a record read names may be a new memo's of this open.
        if (m_damaged)
            ThrowDamaged();
        KqBlobDescriptor &descriptor = Descriptor(blobNumber);
        if (!descriptor.GetIsInUse()) {
            RefuseIfNoTable();
            KqThrowException("BLOB %ld is not in use.", kClassName, static_cast<long>(blobNumber));
        }
        if (descriptor.GetIsInMemory()) {
            if (!NoTableTrusted())
                ThrowDamaged();
            blob.SetBlob(descriptor.GetBlob()->GetBytes(), descriptor.GetBlob()->GetLength());
            return;
        }
        m_file.Seek64Absolute(descriptor.m_offset);
        blob.Read(m_file, static_cast<uint32_t>(descriptor.m_length));
    });
}

void KqBlobFile::IncrementReferenceCount(int32_t blobNumber)
{
    KqWithCallpath("IncrementReferenceCount()", kClassName, [&] {
        if (blobNumber < 1)
            return;
        EnsureTableRead();
        RefuseDropped(blobNumber);
        if (m_damaged)
            ThrowDamaged();
        // A blob still in memory takes its first reference only once its
        // bytes are on disk: a count without them would have the table name
        // an area the store never wrote.
        if (InUseDescriptor(blobNumber).GetIsInMemory())
            AllocateDiskSpace(blobNumber);
        // Taken after: the allocation may add a descriptor, moving the table.
        KqBlobDescriptor &descriptor = Descriptor(blobNumber);
        // A count above the one the table on disk holds, whatever it rises
        // from: records that name the blob wait for the table.
        const int32_t before = descriptor.StoredCount();
        ++descriptor.m_countOrNext;
        m_dirty = true;
        NoteCountRise(descriptor, before);
    });
}

void KqBlobFile::NoteCountRise(KqBlobDescriptor &descriptor, int32_t before)
{
    if (before <= descriptor.m_diskCount && descriptor.StoredCount() > descriptor.m_diskCount)
        ++m_countsAboveDisk;
}

void KqBlobFile::DecrementReferenceCount(int32_t blobNumber)
{
    KqWithCallpath("DecrementReferenceCounts()", kClassName, [&] {
        if (blobNumber < 1)
            return;
        EnsureTableRead();
        if (m_damaged)
            ThrowDamaged();
        KqBlobDescriptor &descriptor = InUseDescriptor(blobNumber);
        --descriptor.m_countOrNext;
        m_dirty = true;
        if (m_holdFrees) {
            // The record on disk may still name the blob until its owner
            // writes the record that let it go.
            ++descriptor.m_releasesAhead;
            ++m_releasesAhead;
            NoteLetGo(blobNumber);
        } else if (descriptor.m_countOrNext < 1) {
            if (m_delayedFree)
                NoteLetGo(blobNumber);
            else
                FreeDescriptor(blobNumber);
        }
    });
}

void KqBlobFile::RefuseReferences(const KqBlobFieldMap &map)
{
    KqWithCallpath("RefuseReferences()", kClassName, [&] {
        EnsureTableRead();
        for (int32_t blobNumber : map.GetBlobNumbers()) {
            if (blobNumber < 1)
                continue;
            KqBlobDescriptor &descriptor = InUseDescriptor(blobNumber);
            --descriptor.m_countOrNext;
            m_dirty = true;
            ++descriptor.m_releasesAhead;
            ++m_releasesAhead;
            NoteLetGo(blobNumber);
        }
    });
}

void KqBlobFile::IncrementReferenceCounts(const KqBlobFieldMap &map)
{
    KqWithCallpath("IncrementReferenceCounts()", kClassName, [&] {
        for (int32_t blobNumber : map.GetBlobNumbers())
            IncrementReferenceCount(blobNumber);
    });
}

void KqBlobFile::DecrementReferenceCounts(const KqBlobFieldMap &map)
{
    KqWithCallpath("DecrementReferenceCounts()", kClassName, [&] {
        for (int32_t blobNumber : map.GetBlobNumbers())
            DecrementReferenceCount(blobNumber);
    });
}

void KqBlobFile::AllocateDiskSpace(int32_t blobNumber)
{
    // The first memo written into a store with no table: none of the
    // records may name a memo, which this one's number would answer.
    if (!NoTableTrusted())
        ThrowDamaged();
    KqBlobDescriptor &descriptor = Descriptor(blobNumber);
    int32_t length = descriptor.m_length;
    int32_t space = std::max(length, kMinimumArea);
    // First fit, walking the free areas in ascending offsets; an area over
    // the table on disk waits until a new table is written.
    int32_t previous = -1;
    int32_t area = m_freeHead;
    while (area != -1 &&
           (Descriptor(area).m_diskSpace < length ||
            OverlapsDiskTable(Descriptor(area).m_offset, Descriptor(area).m_diskSpace))) {
        previous = area;
        area = Descriptor(area).m_countOrNext;
    }
    int32_t offset = area != -1 ? Descriptor(area).m_offset : m_tableOffset;
    // New data at the end goes past the table on disk, so that a store
    // whose new table never reaches the disk keeps its old one whole.
    if (area == -1 && OverlapsDiskTable(offset, space))
        offset = m_diskTableEnd;
    // Moving may write back what the buffer holds of an earlier blob: the
    // blob stays in memory until its own bytes are written.
    m_file.Seek64Absolute(offset);
    std::unique_ptr<KqBlob> blob = descriptor.ReleaseBlob();
    try {
        if (length != 0)
            m_file.Write(blob->GetBytes(), static_cast<uint32_t>(length));
    } catch (...) {
        descriptor.TakeBlob(std::move(blob));
        throw;
    }
    descriptor.m_offset = offset;
    if (area == -1) {
        int32_t end = m_tableOffset;
        descriptor.m_diskSpace = space;
        m_tableOffset = offset + space;
        if (offset > end)
            AddFreeArea(end, offset - end);
    } else {
        AllocateSpaceFromDescriptor(blobNumber, area, previous);
    }
}

bool KqBlobFile::OverlapsDiskTable(int64_t offset, int64_t size) const
{
    return m_diskTableEnd > m_diskTableStart && offset < m_diskTableEnd &&
           offset + size > m_diskTableStart;
}

void KqBlobFile::AddFreeArea(int32_t offset, int32_t size)
{
    // Into the free list in ascending offsets, joined to a free neighbour.
    int32_t previous = -1;
    int32_t next = m_freeHead;
    while (next != -1 && Descriptor(next).m_offset < offset) {
        previous = next;
        next = Descriptor(next).m_countOrNext;
    }
    m_dirty = true;
    if (previous != -1) {
        KqBlobDescriptor &before = Descriptor(previous);
        if (before.m_offset + before.m_diskSpace == offset) {
            before.m_diskSpace += size;
            if (next != -1 && before.m_offset + before.m_diskSpace == Descriptor(next).m_offset) {
                KqBlobDescriptor &after = Descriptor(next);
                before.m_diskSpace += after.m_diskSpace;
                before.m_countOrNext = after.m_countOrNext;
                AddUnusedDescriptor(next);
            }
            return;
        }
    }
    if (next != -1 && offset + size == Descriptor(next).m_offset) {
        KqBlobDescriptor &after = Descriptor(next);
        after.m_offset = offset;
        after.m_diskSpace += size;
        return;
    }
    int32_t number = GetUnusedDescriptor();
    KqBlobDescriptor &area = Descriptor(number);
    area.m_countOrNext = next;
    area.m_offset = offset;
    area.m_length = -1;
    area.m_diskSpace = size;
    SetNextFree(previous, number);
}

void KqBlobFile::AddFreeAreas(std::vector<std::pair<int32_t, int32_t>> areas)
{
    if (areas.empty())
        return;
    if (areas.size() == 1) {
        AddFreeArea(areas.front().first, areas.front().second);
        return;
    }
    // The new areas and the free list, both in ascending offsets, in one
    // walk: touching areas become one, kept by a listed descriptor where
    // the run holds one (the others are made unused), else by a new one.
    std::sort(areas.begin(), areas.end());
    std::vector<int32_t> listed;
    for (int32_t n = m_freeHead; n != -1; n = Descriptor(n).m_countOrNext)
        listed.push_back(n);
    struct Run
    {
        int32_t offset;
        int32_t size;
        int32_t number;
    };
    std::vector<Run> runs;
    std::vector<int32_t> madeUnused;
    auto add = [&](int32_t offset, int32_t size, int32_t number) {
        if (!runs.empty() && runs.back().offset + runs.back().size == offset) {
            runs.back().size += size;
            if (number == -1)
                return;
            if (runs.back().number == -1)
                runs.back().number = number;
            else
                madeUnused.push_back(number);
            return;
        }
        runs.push_back({offset, size, number});
    };
    size_t next = 0;
    for (const auto &[offset, size] : areas) {
        for (; next < listed.size() && Descriptor(listed[next]).m_offset < offset; ++next)
            add(Descriptor(listed[next]).m_offset, Descriptor(listed[next]).m_diskSpace,
                listed[next]);
        add(offset, size, -1);
    }
    for (; next < listed.size(); ++next)
        add(Descriptor(listed[next]).m_offset, Descriptor(listed[next]).m_diskSpace, listed[next]);
    for (int32_t n : madeUnused)
        Descriptor(n).MakeUnused();
    std::sort(madeUnused.begin(), madeUnused.end());
    // Linked before new numbers are taken, so that these serve them.
    RelinkUnusedDescriptors(madeUnused);
    for (Run &run : runs) {
        if (run.number == -1)
            run.number = GetUnusedDescriptor();
        KqBlobDescriptor &area = Descriptor(run.number);
        area.m_offset = run.offset;
        area.m_length = -1;
        area.m_diskSpace = run.size;
    }
    m_freeHead = runs.front().number;
    for (size_t i = 0; i < runs.size(); ++i)
        Descriptor(runs[i].number).m_countOrNext = i + 1 < runs.size() ? runs[i + 1].number : -1;
    m_dirty = true;
}

void KqBlobFile::TrimFreeTail()
{
    for (;;) {
        int32_t previous = -1;
        int32_t last = m_freeHead;
        while (last != -1 && Descriptor(last).m_countOrNext != -1) {
            previous = last;
            last = Descriptor(last).m_countOrNext;
        }
        if (last == -1)
            return;
        KqBlobDescriptor &tail = Descriptor(last);
        if (tail.m_offset + tail.m_diskSpace < m_tableOffset)
            return;
        m_tableOffset = tail.m_offset;
        SetNextFree(previous, -1);
        AddUnusedDescriptor(last);
        m_dirty = true;
    }
}

void KqBlobFile::AllocateSpaceFromDescriptor(int32_t blobNumber, int32_t area, int32_t previous)
{
    KqBlobDescriptor &descriptor = Descriptor(blobNumber);
    KqBlobDescriptor &free = Descriptor(area);
    int32_t need = std::max(descriptor.m_length, kMinimumArea);
    if (free.m_diskSpace - need < kMinimumArea) {
        // What would remain is too small to be worth keeping: take it all.
        descriptor.m_diskSpace = free.m_diskSpace;
        SetNextFree(previous, free.m_countOrNext);
        AddUnusedDescriptor(area);
    } else {
        descriptor.m_diskSpace = need;
        free.m_offset += need;
        free.m_diskSpace -= need;
    }
}

void KqBlobFile::SetNextFree(int32_t previous, int32_t next)
{
    if (previous == -1)
        m_freeHead = next;
    else
        Descriptor(previous).m_countOrNext = next;
}

void KqBlobFile::FreeDescriptor(int32_t blobNumber)
{
    KqWithCallpath("FreeDescriptor()", kClassName, [&] {
        EnsureTableRead();
        KqBlobDescriptor &freed = Descriptor(blobNumber);
        // A record object read before may still name it.
        if (m_holdFrees)
            m_dropped.insert(blobNumber);
        m_releasesAhead -= freed.m_releasesAhead;
        freed.m_releasesAhead = 0;
        if (freed.GetIsInMemory()) {
            AddUnusedDescriptor(blobNumber);
            m_dirty = true;
            return;
        }
        if (freed.m_offset < 0)
            KqThrowException("Cannot free blob which is not on disk", kDescriptorClass);
        freed.m_length = -1;
        freed.m_countOrNext = -1;
        // The free areas on either side of the freed one.
        int32_t previous = -1;
        int32_t next = m_freeHead;
        while (next != -1 && Descriptor(next).m_offset < freed.m_offset) {
            previous = next;
            next = Descriptor(next).m_countOrNext;
        }
        if (next != -1 && freed.m_offset + freed.m_diskSpace == Descriptor(next).m_offset) {
            KqBlobDescriptor &following = Descriptor(next);
            freed.m_diskSpace += following.m_diskSpace;
            int32_t after = following.m_countOrNext;
            AddUnusedDescriptor(next);
            next = after;
        }
        freed.m_countOrNext = next;
        if (freed.m_offset + freed.m_diskSpace < m_tableOffset) {
            SetNextFree(previous, blobNumber);
            if (previous != -1) {
                KqBlobDescriptor &before = Descriptor(previous);
                if (before.m_offset + before.m_diskSpace == freed.m_offset) {
                    before.m_diskSpace += freed.m_diskSpace;
                    before.m_countOrNext = freed.m_countOrNext;
                    AddUnusedDescriptor(blobNumber);
                }
            }
        } else {
            // The freed area was the last of the data area: the data area shrinks.
            m_tableOffset = freed.m_offset;
            AddUnusedDescriptor(blobNumber);
            if (previous != -1)
                AdjustLastFreeSpaceDescriptor(previous);
        }
        m_dirty = true;
    });
}

void KqBlobFile::AdjustLastFreeSpaceDescriptor(int32_t blobNumber)
{
    KqBlobDescriptor &last = Descriptor(blobNumber);
    if (last.m_offset < 0)
        KqThrowException("Cannot find offset following memory blob.", kDescriptorClass);
    if (last.m_offset + last.m_diskSpace < m_tableOffset) {
        last.m_countOrNext = -1;
        return;
    }
    m_tableOffset = last.m_offset;
    int32_t previous = -1;
    for (int32_t n = m_freeHead; n != -1 && n != blobNumber; n = Descriptor(n).m_countOrNext)
        previous = n;
    SetNextFree(previous, -1);
    AddUnusedDescriptor(blobNumber);
}

void KqBlobFile::AddUnusedDescriptor(int32_t blobNumber)
{
    KqBlobDescriptor &descriptor = Descriptor(blobNumber);
    descriptor.MakeUnused();
    if (blobNumber == GetNumDescriptors()) {
        TrimUnusedDescriptors();
        return;
    }
    int32_t previous = -1;
    for (int32_t n = m_unusedHead; n != -1 && n < blobNumber; n = Descriptor(n).m_countOrNext)
        previous = n;
    if (previous == -1) {
        descriptor.m_countOrNext = m_unusedHead;
        m_unusedHead = blobNumber;
    } else {
        KqBlobDescriptor &before = Descriptor(previous);
        before.CheckLinkable();
        descriptor.m_countOrNext = before.m_countOrNext;
        before.m_countOrNext = blobNumber;
    }
}

void KqBlobFile::TrimUnusedDescriptors()
{
    int32_t first = GetNumDescriptors() + 1;
    while (!m_descriptors.empty() && m_descriptors.back().GetIsUnused()) {
        m_descriptors.pop_back();
        first = GetNumDescriptors() + 1;
    }
    // The unused list is in ascending order: cut it where it reaches the
    // first descriptor removed.
    if (m_unusedHead == -1 || m_unusedHead >= first) {
        m_unusedHead = -1;
        return;
    }
    for (int32_t n = m_unusedHead; n != -1;) {
        KqBlobDescriptor &descriptor = Descriptor(n);
        if (descriptor.m_countOrNext >= first) {
            descriptor.m_countOrNext = -1;
            break;
        }
        n = descriptor.m_countOrNext;
    }
}

void KqBlobFile::PruneLetGo()
{
    std::sort(m_letGo.begin(), m_letGo.end());
    m_letGo.erase(std::unique(m_letGo.begin(), m_letGo.end()), m_letGo.end());
    std::erase_if(m_letGo, [&](int32_t n) {
        if (n < 1 || n > GetNumDescriptors())
            return true;
        const KqBlobDescriptor &descriptor = Descriptor(n);
        return !descriptor.GetIsInUse() ||
               (descriptor.m_countOrNext >= 1 && descriptor.m_releasesAhead <= 0);
    });
}

void KqBlobFile::FreeAbandonedBlobs(bool inMemory, bool onDisk, const std::vector<int32_t> &kept)
{
    // The abandoned blobs are freed together: freed one by one, each would
    // walk the free and the unused list, and a store with many abandoned
    // blobs would take quadratic time to close. They are found among the
    // numbers let go, and the free and the unused list take them in one
    // walk each, not in a pass over the table. The outcome is the one the
    // single frees give: adjacent free areas become one, kept by the
    // descriptor of the lowest offset; a free area that ends the data area
    // gives its bytes back; descriptors that hold nothing join the unused
    // list in ascending numbers, and those at the end of the table are
    // dropped.
    PruneLetGo();
    std::vector<int32_t> freed;
    std::vector<int32_t> remaining;
    for (int32_t n : m_letGo) {
        const KqBlobDescriptor &descriptor = Descriptor(n);
        const bool abandoned = descriptor.m_countOrNext < 1 && descriptor.m_releasesAhead <= 0;
        if (!abandoned || (descriptor.GetIsInMemory() ? !inMemory : !onDisk) ||
            std::binary_search(kept.begin(), kept.end(), n)) {
            remaining.push_back(n);
            continue;
        }
        // Checked before any is freed, so that a refusal leaves the table
        // as it was.
        if (!descriptor.GetIsInMemory() && descriptor.m_offset < 0)
            KqThrowException("Cannot free blob which is not on disk", kDescriptorClass);
        freed.push_back(n);
    }
    if (freed.empty())
        return;
    m_letGo = std::move(remaining);
    FreeTogether(freed);
}

void KqBlobFile::FreeDescriptors(const std::vector<int32_t> &numbers)
{
    KqWithCallpath("FreeDescriptor()", kClassName, [&] {
        EnsureTableRead();
        std::vector<int32_t> freed;
        for (int32_t n : numbers) {
            // Checked before any is freed, so that a refusal leaves the
            // table as it was.
            const KqBlobDescriptor &descriptor = InUseDescriptor(n);
            if (!descriptor.GetIsInMemory() && descriptor.m_offset < 0)
                KqThrowException("Cannot free blob which is not on disk", kDescriptorClass);
            freed.push_back(n);
        }
        std::sort(freed.begin(), freed.end());
        freed.erase(std::unique(freed.begin(), freed.end()), freed.end());
        if (freed.empty())
            return;
        for (int32_t n : freed) {
            KqBlobDescriptor &descriptor = Descriptor(n);
            // A record object read before may still name it.
            if (m_holdFrees)
                m_dropped.insert(n);
            m_releasesAhead -= descriptor.m_releasesAhead;
            descriptor.m_releasesAhead = 0;
        }
        FreeTogether(freed);
    });
}

void KqBlobFile::FreeTogether(const std::vector<int32_t> &freed)
{
    std::vector<int32_t> madeUnused;
    std::vector<int32_t> areas;
    for (int32_t n : freed) {
        KqBlobDescriptor &descriptor = Descriptor(n);
        if (descriptor.GetIsInMemory()) {
            descriptor.MakeUnused();
            madeUnused.push_back(n);
            continue;
        }
        descriptor.m_length = -1;
        descriptor.m_countOrNext = -1;
        areas.push_back(n);
    }
    // The areas freed, in ascending offsets, merged with the free list,
    // which is in ascending offsets.
    const auto byOffset = [&](int32_t a, int32_t b) {
        return Descriptor(a).m_offset < Descriptor(b).m_offset;
    };
    std::sort(areas.begin(), areas.end(), byOffset);
    std::vector<int32_t> listed;
    for (int32_t n = m_freeHead; n != -1; n = Descriptor(n).m_countOrNext)
        listed.push_back(n);
    std::vector<int32_t> merged(listed.size() + areas.size());
    std::merge(listed.begin(), listed.end(), areas.begin(), areas.end(), merged.begin(), byOffset);
    std::vector<int32_t> free;
    for (int32_t n : merged) {
        KqBlobDescriptor &area = Descriptor(n);
        if (!free.empty()) {
            KqBlobDescriptor &before = Descriptor(free.back());
            if (before.m_offset + before.m_diskSpace == area.m_offset) {
                before.m_diskSpace += area.m_diskSpace;
                area.MakeUnused();
                madeUnused.push_back(n);
                continue;
            }
        }
        free.push_back(n);
    }
    if (!free.empty()) {
        KqBlobDescriptor &last = Descriptor(free.back());
        if (last.m_offset + last.m_diskSpace >= m_tableOffset) {
            m_tableOffset = last.m_offset;
            last.MakeUnused();
            madeUnused.push_back(free.back());
            free.pop_back();
        }
    }
    m_freeHead = free.empty() ? -1 : free.front();
    for (size_t i = 0; i < free.size(); ++i)
        Descriptor(free[i]).m_countOrNext = i + 1 < free.size() ? free[i + 1] : -1;
    std::sort(madeUnused.begin(), madeUnused.end());
    RelinkUnusedDescriptors(madeUnused);
    m_dirty = true;
}

void KqBlobFile::RelinkUnusedDescriptors(const std::vector<int32_t> &madeUnused)
{
    // One walk of the list, each new number linked in before the first
    // listed number above it.
    int32_t previous = -1;
    int32_t next = m_unusedHead;
    for (int32_t n : madeUnused) {
        while (next != -1 && next < n) {
            previous = next;
            next = Descriptor(next).m_countOrNext;
        }
        Descriptor(n).m_countOrNext = next;
        if (previous == -1)
            m_unusedHead = n;
        else
            Descriptor(previous).m_countOrNext = n;
        previous = n;
    }
    TrimUnusedDescriptors();
}

void KqBlobFile::ClearDelayedFree()
{
    KqWithCallpath("ClearDelayedFree()", kClassName, [&] {
        if (!m_delayedFree)
            return;
        EnsureTableRead();
        if (!m_holdFrees)
            FreeAbandonedBlobs(true, true);
        m_delayedFree = false;
    });
}

void KqBlobFile::WriteDescriptors(bool freeAbandoned)
{
    WriteTable(freeAbandoned ? Frees::kRecordsWritten : Frees::kInOpen);
}

void KqBlobFile::WriteTableBeforeRecords()
{
    // Blobs still in memory belong to records not yet written, which will
    // count them: only those on disk that no record names are freed here.
    if (m_countsAboveDisk > 0)
        WriteTable(Frees::kBeforeRecords);
}

std::vector<int32_t> KqBlobFile::NamedNumbers() const
{
    std::vector<int32_t> named;
    if (m_era != nullptr) {
        for (KqFileRecord *record : m_era->records)
            record->AddMemoNumbersTo(named);
    }
    std::sort(named.begin(), named.end());
    return named;
}

void KqBlobFile::KeepDroppedNamed(const std::vector<int32_t> &named)
{
    // A number dropped by a store read again (or a pack, or Empty) is
    // refused only to the record objects that may still name it: once none
    // does, it may be given out again, so that the table does not grow by
    // every one.
    std::erase_if(m_dropped, [&](int32_t number) {
        return !std::binary_search(named.begin(), named.end(), number);
    });
}

void KqBlobFile::ParkAbandonedBlobs()
{
    // The area serves the next memo, so that the store does not grow by the
    // memos a writer replaces. A memo a record object of this open names
    // (one its caller keeps, an undo's copy) keeps its number and its
    // bytes, so that the object still finds it and no new memo is given
    // its number meanwhile; stored, the table holds the number as unused,
    // as it holds a memo not yet written. The others give their numbers
    // back, so that neither the table nor the heap grows with the memos
    // replaced in one long open.
    PruneLetGo();
    const auto abandoned = [&](int32_t n) {
        const KqBlobDescriptor &descriptor = Descriptor(n);
        return descriptor.m_countOrNext < 1 && descriptor.m_releasesAhead <= 0;
    };
    if (m_dropped.empty() && std::none_of(m_letGo.begin(), m_letGo.end(), abandoned))
        return;
    const std::vector<int32_t> named = NamedNumbers();
    KeepDroppedNamed(named);
    FreeAbandonedBlobs(true, true, named);
    // The blobs on disk a record object names are among the numbers let
    // go that are left; parking one leaves that list as it is. Their areas
    // join the free list together.
    std::vector<std::pair<int32_t, int32_t>> areas;
    for (int32_t n : m_letGo) {
        KqBlobDescriptor &descriptor = Descriptor(n);
        if (!descriptor.GetIsInUse() || descriptor.GetIsInMemory() ||
            descriptor.m_countOrNext >= 1 || descriptor.m_releasesAhead > 0)
            continue;
        auto blob = std::make_unique<KqBlob>();
        try {
            GetBlob(n, *blob);
        } catch (KqException &) {
            // Left on disk, where it stays until the close.
            continue;
        }
        areas.emplace_back(descriptor.m_offset, descriptor.m_diskSpace);
        HoldInMemory(n, std::move(blob));
    }
    AddFreeAreas(std::move(areas));
}

void KqBlobFile::WriteTable(Frees frees)
{
    KqWithCallpath("WriteDescriptors()", kClassName, [&] {
        // A store open for reading only has nothing to write.
        if (!m_file.GetIsOpen() || !m_writer)
            return;
        if (frees == Frees::kClose || frees == Frees::kRecordsWritten)
            RecordsWritten();
        // A blob on disk that no record counts, whose last record to name
        // it is written away, is freed with every table: its area serves
        // the next memo. A data file's store keeps it, and the blobs no
        // record took, under their numbers until the close.
        if (frees == Frees::kClose || frees == Frees::kCloseUnwritten)
            FreeAbandonedBlobs(true, true);
        else if (m_holdFrees)
            ParkAbandonedBlobs();
        else
            FreeAbandonedBlobs(frees != Frees::kBeforeRecords, true);
        if (!m_dirty)
            return;
        // A store with no table beside records that name memos is left as
        // it is: what this open holds of it no record on disk names, since
        // every memo's first reference was refused.
        if (!NoTableTrusted())
            return;
        TrimFreeTail();
        const bool inMemory = HoldsBlobsInMemory();
        // The new table goes where it overlaps none of the table on disk,
        // if need be past it, the bytes between becoming a free area; the
        // header names it only once it is written, so that a write refused
        // or a process killed on the way leaves the old table whole.
        auto tableSize = [&] {
            return kTableHeaderSize +
                   static_cast<int64_t>(kDescriptorSize) * StoredCount(inMemory) + kMarkSize;
        };
        // A table where the old one starts and no larger than the buffer
        // replaces it in one write, which the device makes whole or not at
        // all.
        bool inPlace = !m_readersMayLook && m_tableOffset == m_diskTableStart &&
                       tableSize() <= static_cast<int64_t>(m_file.GetBufferSize());
        if (m_readersMayLook) {
            // Readers may be reading the table on disk, or one written
            // earlier in this close, as the header named it when they
            // looked: the new one goes past all the file holds, nothing is
            // cut off, and only the header's one word changes in place.
            m_file.Flush();
            const nativeint fileEnd = m_file.GetFileSize64();
            if (fileEnd > m_tableOffset) {
                const int32_t end = m_tableOffset;
                m_tableOffset = static_cast<int32_t>(fileEnd);
                AddFreeArea(end, m_tableOffset - end);
            }
        } else if (!inPlace && OverlapsDiskTable(m_tableOffset, tableSize())) {
            int32_t end = m_tableOffset;
            m_tableOffset = m_diskTableEnd;
            AddFreeArea(end, m_diskTableEnd - end);
        }
        m_file.Flush();
        m_file.Seek64Absolute(m_tableOffset);
        m_file.WriteLong(m_freeHead);
        const int64_t mark = WriteStoredDescriptors(inMemory);
        m_file.Flush();
        m_file.Seek64Absolute(0);
        m_file.WriteLong(m_tableOffset);
        m_file.Flush();
        m_noTable = false;
        nativeint end = static_cast<nativeint>(m_tableOffset) + tableSize();
        m_diskTableStart = m_tableOffset;
        m_diskTableEnd = static_cast<int32_t>(end);
        m_dirty = false;
        m_mark = mark;
        for (KqBlobDescriptor &descriptor : m_descriptors)
            descriptor.m_diskCount = descriptor.GetIsInUse() && !descriptor.GetIsInMemory()
                                         ? descriptor.StoredCount()
                                         : 0;
        m_countsAboveDisk = 0;
        nativeint size = m_file.GetFileSize64();
        // Another reader of the store (a blob index) sees it whole.
        if (size > end && !m_readersMayLook) {
            m_file.Truncate64(size - end);
            m_file.Flush();
        }
    });
}

bool KqBlobFile::StoredAsUnused(int32_t blobNumber) const
{
    const KqBlobDescriptor &descriptor = m_descriptors[static_cast<size_t>(blobNumber - 1)];
    return descriptor.GetIsUnused() || descriptor.GetIsInMemory();
}

bool KqBlobFile::HoldsBlobsInMemory() const
{
    return std::any_of(m_descriptors.begin(), m_descriptors.end(),
                       [](const KqBlobDescriptor &d) { return d.GetIsInMemory(); });
}

int32_t KqBlobFile::StoredCount(bool inMemory) const
{
    int32_t count = GetNumDescriptors();
    if (!inMemory)
        return count;
    while (count > 0 && StoredAsUnused(count))
        --count;
    return count;
}

int64_t KqBlobFile::WriteStoredDescriptors(bool inMemory)
{
    // The table is put together in memory and written at once: a store
    // whose owner writes it before every change's lines writes it often.
    const int32_t count = StoredCount(inMemory);
    // Every byte is put, so none is cleared first.
    const size_t size =
        8 + static_cast<size_t>(kDescriptorSize) * static_cast<size_t>(count) + kMarkSize;
    const auto bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
    size_t at = 0;
    auto put = [&](int32_t value) {
        Store32(bytes.get() + at, static_cast<uint32_t>(value));
        at += 4;
    };
    auto putDescriptor = [&](const KqBlobDescriptor &descriptor) {
        for (int32_t word : descriptor.StoredWords())
            put(word);
    };
    if (!inMemory) {
        put(m_unusedHead);
        put(count);
        for (const KqBlobDescriptor &descriptor : m_descriptors)
            putDescriptor(descriptor);
    } else {
        // A blob still in memory is named by no record on disk: it is
        // stored as an unused descriptor, on the unused list in its place,
        // and those at the table's end are left out, as a store that never
        // had them would hold them.
        std::vector<int32_t> next(static_cast<size_t>(count) + 1, -1);
        for (int32_t n = count; n >= 1; --n)
            next[static_cast<size_t>(n - 1)] = StoredAsUnused(n) ? n : next[static_cast<size_t>(n)];
        // next[k]: the first descriptor after k that is stored unused.
        put(next[0]);
        put(count);
        for (int32_t n = 1; n <= count; ++n) {
            if (!StoredAsUnused(n)) {
                putDescriptor(m_descriptors[static_cast<size_t>(n - 1)]);
                continue;
            }
            put(next[static_cast<size_t>(n)]);
            for (int word = 0; word < 3; ++word)
                put(-1);
        }
    }
    // After the descriptors, in the same write: readers of an earlier
    // version read the table's count of descriptors and nothing past them.
    const uint64_t place = static_cast<uint64_t>(static_cast<uint32_t>(m_tableOffset)) << 32 |
                           static_cast<uint32_t>(m_freeHead);
    const uint64_t hash = HashWords(bytes.get(), at, place);
    // 0 stands for no mark.
    const int64_t mark = hash == 0 ? 1 : static_cast<int64_t>(hash);
    put(kMarkWord);
    put(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(mark))));
    put(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(mark) >> 32)));
    m_file.Write(bytes.get(), static_cast<uint32_t>(size));
    return mark;
}

void KqBlobFile::RecordsWritten()
{
    if (m_releasesAhead == 0)
        return;
    // Every blob with releases ahead is among the numbers let go.
    for (int32_t n : m_letGo) {
        if (n >= 1 && n <= GetNumDescriptors())
            Descriptor(n).m_releasesAhead = 0;
    }
    m_releasesAhead = 0;
    // The table on disk keeps the higher counts until it is written again.
    m_dirty = true;
}
