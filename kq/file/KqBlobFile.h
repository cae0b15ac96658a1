// The blob store of a data file: the file named like the data file with the
// extension ".kqb". Records hold blob numbers; the bytes live here, with a
// reference count per blob, and the space of freed blobs is reused.
//
// Stored form (signed 32-bit little-endian integers):
//   0        table offset T
//   4        data area: blob areas and free areas, up to T
//   T        free head (blob number, -1 when none)
//   T + 4    unused head (blob number, -1 when none)
//   T + 8    descriptor count N
//   T + 12   N descriptors of 16 bytes (KqBlobDescriptor)
//   T + 12 + 16N   the change mark: the word 0x4B4D424B, then a 64-bit
//            hash (low word first) of the table, its place and free head,
//            which any other table changes. The writer leaves the file
//            ending with it.
//            Stores of earlier versions end before it, and their readers
//            read nothing past the descriptors.
// The header is written last, once the table it names is whole. A store
// with no table (no bytes, fewer than a header, or a header still 0, its
// first table never named) is the empty store it seems only while no record
// on disk names a memo: records go to disk after the table that counts
// their memos, so a writer killed at the first memo leaves none that does,
// and its next writer's table makes the store whole. Beside records that
// name memos it is damage (a copy cut short, a full disk, a zeroed block):
// a record's read of a memo the store lacks is refused naming the store,
// and before anything is written to such a store its owner is asked
// whether any record names a memo (a pass over the records, made only for
// a store with no table); if one does, every write that would reach the
// store is refused and nothing is written to it.
//
// One writer at a time: a store opened for writing holds a lock on a byte
// far past its data until it is closed, and a second open for writing, by
// another process or another object of this one, is refused at once. So
// only the writer's own table changes the store, and the writer never reads
// the table again. A reader's open reads no table: one read with no lock
// may straddle a writer's table write and end with the new table's mark.
// Its owner's first lock reads the table under the data file's read lock,
// which the writer's table writes exclude; a later first lock reads it
// again only when the store's file was replaced or the change mark after
// its table moved since (TakeChangesOfWriter): one look at its name and
// one small read. A table read with no lock, when first needed, is read
// again at the next first lock whatever its mark; a reader's store read
// again after another's recovery (Reload) is read as at its open.
//
// A memo's number names that memo for as long as a record object of the
// open names it. A memo no record counts any more gives its area back once
// no line on disk names it; while a record object made in this open (one
// the caller keeps, an undo's copy) names it, it keeps its bytes in memory
// and its number, so that the object still finds it and no new memo is
// given its number. Once no record object names it, at the next table
// written, its number is given back: a writer that replaces memos keeps a
// table and a heap the size of the memos it holds, however long it stays
// open. A record object of an earlier open, or of another open file, is
// refused (KqFileRecord::CheckMemosBelongTo) rather than given the memo
// that has its number now. A line's bytes copied out of every record
// object (GetRecordData) keep no memo.
#pragma once

#include "kq/core/KqIO.h"
#include "kq/file/KqBlobDescriptor.h"
#include "platform/os/OsFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class KqBlob;
class KqBlobFieldMap;
class KqFileRecord;

// One open of a blob store, and the record objects made in it, which may
// name its memos: a record enrolls itself for its lifetime.
struct KqBlobEra
{
    std::unordered_set<KqFileRecord *> records;
};

class KqBlobFile
{
public:
    static constexpr const char *kExtension = ".kqb";
    static constexpr int32_t kHeaderSize = 4;
    // No area is smaller than this, so that small blobs leave reusable gaps.
    static constexpr int32_t kMinimumArea = 64;
    // Stands for one open of the store: records keep a weak reference to
    // it, which expires when the store is closed.
    using Era = std::shared_ptr<KqBlobEra>;

    KqBlobFile(const char *dataFileName, int openFlags);
    KqBlobFile(const KqBlobFile &) = delete;
    KqBlobFile &operator=(const KqBlobFile &) = delete;
    virtual ~KqBlobFile();

    void Open(const char *dataFileName, int openFlags);
    // Writes the table and gives up the memos no record counts, then closes
    // the file. A failure leaves the store open, for another try.
    void Close();
    // Closes with the table written but no blob freed: for an owner whose
    // records could not be written, so that the records on disk still find
    // every blob they name.
    void CloseKeepingAbandoned();
    // Gives up every memo. A record object of this open that names one is
    // refused as its memo gone, and its number is not given to a new memo
    // meanwhile.
    void Empty();
    // Registers a blob held in memory and takes ownership of it; it reaches
    // the file on its first reference.
    int32_t AddBlob(KqBlob *blob);
    void GetBlob(int32_t blobNumber, KqBlob &blob);
    void IncrementReferenceCount(int32_t blobNumber);
    void DecrementReferenceCount(int32_t blobNumber);
    // One reference more, or less, for every blob of a record's map.
    void IncrementReferenceCounts(const KqBlobFieldMap &map);
    void DecrementReferenceCounts(const KqBlobFieldMap &map);
    // Takes back the references of a record whose write was refused: the
    // record, tried again, still finds its memos.
    void RefuseReferences(const KqBlobFieldMap &map);
    // Frees a blob whatever its count. In a data file's store its number
    // is not given out again while a record object of the open names it.
    void FreeDescriptor(int32_t blobNumber);
    // Frees the blobs in use of those numbers together, as FreeDescriptor
    // does one: for a caller that frees many at once (a pack).
    void FreeDescriptors(const std::vector<int32_t> &blobNumbers);
    int32_t GetNumDescriptors() const;
    // This open of the store, for the records made while it lasts.
    std::weak_ptr<KqBlobEra> GetEra() const { return m_era; }
    bool IsOfThisOpen(const std::weak_ptr<KqBlobEra> &era) const
    {
        return m_era != nullptr && !era.owner_before(m_era) && !m_era.owner_before(era);
    }
    // The owner's answer to whether any record of its data file names a
    // memo: asked only of a store with no table, and once. An owner that
    // can no longer tell answers true. Without one the store trusts a store
    // with no table to be empty.
    void AskRecordsNameMemos(std::function<bool()> ask) { m_recordsNameMemos = std::move(ask); }
    // For a writer's open, once the owner's records can be read: a store
    // that holds bytes but no table, which the writer's next table would
    // make whole, is refused as damaged when a record names a memo.
    void CheckTableBesideRecords();
    // Refuses, before anything changes, the memo numbers of a record on
    // disk that the store does not hold in use: their references could not
    // be let go.
    void CheckHeld(const KqBlobFieldMap &map);
    void CheckHeld(int32_t blobNumber);
    void SetDelayedFree() { m_delayedFree = true; }
    // For the store of a data file: a blob no record counts any more keeps
    // its area until the table is written once the records that let it go
    // are on disk; until then the old records on disk still find its
    // bytes. Its number and bytes stay while a record object of this open
    // names it.
    void HoldFreesUntilWritten() { m_holdFrees = true; }
    void ClearDelayedFree();
    // Writes the table: a new table never overwrites the one on disk, and
    // the header names it only once it is whole. With freeAbandoned false
    // the blobs no record counts any more keep their areas, for a caller
    // whose records that dropped them are not yet on disk.
    void WriteDescriptors(bool freeAbandoned = true);
    // For a writer whose close does not hold the data file's write lock
    // (its process holds a read lock it cannot wait past): readers of other
    // processes may be reading the store meanwhile, so a table is written
    // past all the file holds and nothing is cut off, the header's one word
    // switching to it. A reader then finds the old table whole or the new.
    void SetReadersMayLook(bool readersMayLook) { m_readersMayLook = readersMayLook; }
    // For the owner of records about to go to disk: writes the table when
    // a blob was counted that the table on disk may not hold with a count,
    // so that no record on disk names a blob the table lacks or would free.
    void WriteTableBeforeRecords();
    // The owner's records are all on disk, those that let blobs go with
    // them: the counts the table keeps for them may fall.
    void RecordsWritten();
    // Forgets what the store holds in memory, unwritten changes included,
    // and reads it again from its file, which a rollback has put back: a
    // writer at once, a reader, which may hold no lock, as its open does
    // (at its first lock, or when first needed). The
    // numbers of blobs held only in memory are not given out again while a
    // record object of the open names one, and a record that names one is
    // refused: its caller gives it its memo again.
    void Reload();
    // At an owner's first lock. A reader reads the table again when the
    // store's file is no longer the one it read (its identity, size or
    // time moved); the writer, whose store nobody else changes, only when
    // another process's undo of a dead writer's commit has put another
    // file in its place. Nothing is read when nothing changed.
    void TakeChangesOfWriter();
    // Whether writing the table would change it: blobs added, counts
    // changed or freed since it was last read or written.
    bool HasChangesToWrite() const { return m_dirty || m_releasesAhead != 0; }
    void Init();

    const char *GetFileName() { return m_file.GetFileName(); }
    // The data file the store belongs to, as its owner named it.
    const char *GetDataFileName() const { return m_dataFileName.c_str(); }
    int32_t GetTableOffset() const;
    int32_t GetFreeHead() const;
    int32_t GetUnusedHead() const;
    const KqBlobDescriptor &GetDescriptor(int32_t blobNumber) const;

private:
    KqBlobDescriptor &Descriptor(int32_t blobNumber);
    KqBlobDescriptor &InUseDescriptor(int32_t blobNumber);
    int32_t GetUnusedDescriptor();
    void AllocateDiskSpace(int32_t blobNumber);
    void AllocateSpaceFromDescriptor(int32_t blobNumber, int32_t area, int32_t previous);
    void AddUnusedDescriptor(int32_t blobNumber);
    void TrimUnusedDescriptors();
    void AdjustLastFreeSpaceDescriptor(int32_t blobNumber);
    void SetNextFree(int32_t previous, int32_t next);
    // Frees the blobs no record counts and no record on disk may still
    // name: those held in memory, those on disk, or both; but those whose
    // numbers are among kept (in ascending order). They are found among
    // the numbers let go (m_letGo), not by a pass over the table.
    void FreeAbandonedBlobs(bool inMemory, bool onDisk, const std::vector<int32_t> &kept = {});
    // Frees blobs in use (in ascending numbers, each checked freeable) in
    // one walk of the free list and one of the unused list; the outcome is
    // the one the single frees give.
    void FreeTogether(const std::vector<int32_t> &freed);
    // Notes a number whose blob the next table written may free: its count
    // fell, it was added with none, or it holds references let go ahead of
    // their records.
    void NoteLetGo(int32_t blobNumber) { m_letGo.push_back(blobNumber); }
    // The numbers let go, once each, but those whose blobs are no longer
    // in use or are counted again by records on disk.
    void PruneLetGo();
    bool OverlapsDiskTable(int64_t offset, int64_t size) const;
    // Makes the bytes [offset, offset + size) before the data area's end a
    // free area.
    void AddFreeArea(int32_t offset, int32_t size);
    // Adds many such areas (offset, size) together, in one walk of the
    // free list.
    void AddFreeAreas(std::vector<std::pair<int32_t, int32_t>> areas);
    // Gives a free area that ends the data area back.
    void TrimFreeTail();
    // A data file's store, while open: the blobs no record on disk names
    // any more give their areas back. Those a record object of this open
    // names keep their bytes in memory under their numbers; the others,
    // and those held so before, give their numbers back.
    void ParkAbandonedBlobs();
    // The memo numbers the record objects of this open name, in ascending
    // order (some twice).
    std::vector<int32_t> NamedNumbers() const;
    // Forgets the dropped numbers that none of those names.
    void KeepDroppedNamed(const std::vector<int32_t> &named);
    // Adds the descriptors just made unused (in ascending numbers) to the
    // unused list, which stays in ascending numbers, and drops those that
    // end the table.
    void RelinkUnusedDescriptors(const std::vector<int32_t> &madeUnused);
    // kClose and kCloseUnwritten give up every blob no record counts (and
    // no record on disk may name); kClose and kRecordsWritten first let
    // the counts the written records dropped fall; kBeforeRecords keeps
    // the blobs held in memory, which records about to be written count.
    enum class Frees { kClose, kCloseUnwritten, kRecordsWritten, kInOpen, kBeforeRecords };
    void WriteTable(Frees frees);
    // The table as stored, where a blob still in memory is an unused
    // descriptor: those at the end are left out.
    bool StoredAsUnused(int32_t blobNumber) const;
    // Refuses a number given up while the store is open, which a record
    // object of this open may still name.
    void RefuseDropped(int32_t blobNumber);
    bool HoldsBlobsInMemory() const;
    int32_t StoredCount(bool inMemory) const;
    // Writes the table from its unused head on, and the mark after it;
    // the mark written.
    int64_t WriteStoredDescriptors(bool inMemory);
    // Reads the table the header names; the mark after it, 0 when none.
    int64_t ReadDescriptors();
    // A store whose first table was never named: no table, no mark (0).
    int64_t NoTableYet();
    // The mark that ends the file of that size, 0 when it ends with none.
    int64_t MarkOnDisk(nativeint size);
    // Reads the table as the file holds it now, when there is one.
    void ReadTable();
    // A reader's table, read when first needed.
    void EnsureTableRead() const;
    // Opens the store's file and, for a writer, takes the writer's lock;
    // reads the table. Locked: the owner holds the data file's lock, and a
    // reader's table that cannot be read is refused there and then.
    void OpenFile(const char *path, int openFlags, bool locked);
    // Counts in use whose stored value the table on disk may lack.
    void NoteCountRise(KqBlobDescriptor &descriptor, int32_t before);
    // Notes the store's file as it is now, for TakeChangesOfWriter.
    void NoteStamp();
    // Makes the descriptor that of a blob held in memory, not yet written.
    void HoldInMemory(int32_t blobNumber, std::unique_ptr<KqBlob> blob);
    void CheckTable();
    [[noreturn]] void ThrowDamaged();
    // The store holds no table, and whether a record names a memo is not
    // known yet: a number the table lacks is damage.
    bool TableInDoubt() const
    {
        return m_noTable && !m_noMemoNamed && m_recordsNameMemos != nullptr;
    }
    // Whether the store may be taken for what this open holds of it: it
    // holds a table, or its owner says no record names a memo (asked once,
    // before the first write to a store in doubt or the first read of a
    // memo this open gave it). False, and the store damaged, when one does.
    bool NoTableTrusted();
    // A number the table does not hold in use is refused as damage when
    // the store is damaged or in doubt; the caller refuses it otherwise.
    void RefuseIfNoTable();

    bool m_delayedFree = false;
    bool m_holdFrees = false;
    bool m_dirty = false;
    bool m_readersMayLook = false;
    // Opened for writing: this object holds the writer's lock.
    bool m_writer = false;
    // The table was read from the file (a reader's open may leave it to
    // the first lock).
    bool m_tableRead = false;
    // The table as last read was none (no bytes, or a header still 0), and
    // this open has written none since.
    bool m_noTable = false;
    // The owner said no record names a memo, or emptied the file.
    bool m_noMemoNamed = false;
    // No table beside records that name memos: nothing is written.
    bool m_damaged = false;
    std::function<bool()> m_recordsNameMemos;
    // The data file's name, for the refusal of a second writer.
    std::string m_dataFileName;
    // Blobs in use whose stored count (count and releases ahead) is above
    // the one the table on disk holds: records about to go to disk that
    // name them wait for the table.
    int32_t m_countsAboveDisk = 0;
    // References let go whose records are not yet known to be on disk.
    int32_t m_releasesAhead = 0;
    int32_t m_tableOffset = kHeaderSize;
    int32_t m_freeHead = -1;
    int32_t m_unusedHead = -1;
    // The bytes of the table the header on disk names (none when both are
    // 0): until a new table is whole no blob is written over them.
    int32_t m_diskTableStart = 0;
    int32_t m_diskTableEnd = 0;
    // The table, in one block: a large store is read without an
    // allocation per descriptor. A descriptor's place moves when the table
    // grows (GetUnusedDescriptor): no reference to one is kept across it.
    std::vector<KqBlobDescriptor> m_descriptors;
    // Numbers whose blobs may be abandoned or hold references let go ahead
    // of their records: every blob in use with a count below 1 or with
    // releases ahead is among them (some may be listed that are neither,
    // or twice). A table write frees or parks the abandoned among them,
    // instead of looking at every descriptor.
    std::vector<int32_t> m_letGo;
    // The store's file as this object last read or wrote it; a time this
    // close to the look may yet be given to a later write.
    os::FileStamp m_seenStamp;
    bool m_seenStampUnsure = false;
    // The change mark of the table this object last read or wrote, 0 when
    // the store held none.
    int64_t m_mark = 0;
    // Numbers of blobs held only in memory when the store was read again,
    // and of blobs freed whatever their count: a record naming one is
    // refused, and none is given out again while a record object of this
    // open may name it.
    std::set<int32_t> m_dropped;
    Era m_era;
    KqIO m_file;
};
