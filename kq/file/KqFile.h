// The abstract data file: the base of every data file format. It owns what
// all formats share: the file's name, its fields (read from the structure
// file), title and texts, categories, per-file flag types, relate field
// names, the set of selected records with a walk over it, one index slot per
// field, the listener list through which every change is announced, the
// running transaction, the transaction log, the blob store and the lock
// counts. A format supplies the pure operations; its Open calls OpenSetup
// first and OpenFinish last.
#pragma once

#include "kq/core/KqFileName.h"
#include "kq/core/KqPointerVector.h"
#include "kq/core/KqSet.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"
#include "kq/file/KqField.h"
#include "kq/file/KqFlagType.h"
#include "kq/file/KqMultiFileListener.h"
#include "platform/os/OsFile.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class KqBlobFile;
class KqFileCheckPoint;
class KqFileListener;
class KqFileRecord;
class KqFileTransactionLog;
class KqFileType;
class KqIndex;
class KqIO;
class KqIniFile;
class KqIniSection;
class KqInputStreamInterface;
class KqOutputStreamInterface;
class KqProgressInterface;
class KqRecordAction;
class KqTransaction;
class KqTransactionNew;
class KqTransactionOld;

class KqFile
{
public:
    // The version in which the file writes its index files.
    static constexpr int16_t kIndexVersion = 510;

    KqFile();
    KqFile(const KqFile &) = delete;
    KqFile &operator=(const KqFile &) = delete;

    virtual void BuildEmptyIndexes(const char *fileName);
    virtual void CreateFrom(const char *newName, KqFile &source, KqProgressInterface &progress,
                            KqPointerVector<KqField> *fields);
    virtual void CreateAndOpenFrom(const char *newName, KqFile &source,
                                   KqPointerVector<KqField> *fields);
    virtual int32_t GetRecordNumberByKey(KqFileRecord &key);
    virtual void OpenBlobFile(const char *blobFileName, int openFlags);
    virtual int32_t DataAppend(KqFileRecord &record) = 0;
    virtual void DataDelete(int32_t position, KqFileRecord *oldImage) = 0;
    virtual int32_t DataInsert(int32_t position, KqFileRecord &record);
    // Answers the number the record has afterwards.
    virtual int32_t DataModify(int32_t position, KqFileRecord &record, KqFileRecord *oldImage) = 0;
    virtual void DataReplace(KqFileRecord &key, KqFileRecord &record, KqFileRecord *oldImage,
                             int32_t &oldNumber, int32_t &newNumber);
    virtual int32_t DataAdd(KqFileRecord &record);
    virtual int32_t DataRemove(KqFileRecord &key, KqFileRecord *oldImage);
    virtual int32_t DataUpdate(KqFileRecord &record, KqFileRecord *oldImage);
    virtual void FileMaintenanceAdd(int32_t position, KqFileRecord &record);
    virtual void FileMaintenanceDelete(int32_t position);
    virtual void FileMaintenanceModify(int32_t position, KqFileRecord &oldRecord,
                                       KqFileRecord &newRecord);
    virtual void FileMaintenanceReplace(int32_t oldPosition, int32_t newPosition,
                                        KqFileRecord &oldRecord, KqFileRecord &record);
    virtual ~KqFile();
    virtual void AddIndex(uint16_t fieldNumber, bool empty, int32_t, int32_t, bool *error,
                          int16_t version, KqProgressInterface &progress);
    virtual void AddIndex(uint16_t fieldNumber, int32_t, int32_t, bool *error, int16_t version,
                          KqProgressInterface &progress);
    virtual KqTransactionOld *BeginTransaction(bool lock);
    virtual void Close();
    // Copies the structure file and/or the data file with its index files
    // and blob store, all or none.
    virtual void Copy(const char *target, const char *source, int32_t, bool structure, bool data);
    // How many of the first bytes of a family's data file, open as `in`, a
    // copy of the family takes (Copy, CopyFamily, a rename): all of them,
    // for a format whose open reads all a file holds. A format whose open
    // reads a file without what lies past its last whole record (part of a
    // line being written, or one a killed writer left) takes what the open
    // reads: nothing beside the copy would tell that part from damage.
    virtual int64_t CopiedDataSize(KqIO &in);
    void CopyIndexes(const char *target, const char *source);
    void CopyBlobFile(const char *target, const char *source);
    virtual void Create(const char *name, KqPointerVector<KqField> &fields,
                        uint16_t primaryKeyFields, bool flag);
    virtual void KqDecrypt(const char *password);
    virtual int32_t DelayExternalUpdates();
    virtual void DeleteFile(const char *name, int32_t, bool structure, bool data);
    virtual void Empty();
    virtual void KqEncrypt(const char *password);
    // Ends the file's old-style transaction, or a logged one.
    virtual void EndTransaction(KqTransaction *transaction);
    // The caller owns the checkpoint.
    virtual KqFileCheckPoint *GetNewCheckPoint();
    virtual const char *GetFileTypeExtension();
    virtual const char *GetFileTypeDescription();
    virtual double GetFractionUsed();
    // The loaded index of a field (of the field it maps to), read from its
    // index file or built; while a record is being added, a missing index
    // starts empty and the stored record count is not compared.
    virtual KqIndex *GetIndex(uint16_t fieldNumber, bool adding);
    // A new empty index for a field type; for a blob field over the blob
    // store beside the data file.
    virtual std::unique_ptr<KqIndex> GetNewIndex(char type, int16_t length, int32_t numRecords);
    virtual bool GetIndexFileExists(uint16_t fieldNumber);
    // Whether the field's index file exists and was written after the data
    // file and its structure file last changed; an index file that is not
    // is built again instead of being read.
    bool GetIndexFileIsCurrent(uint16_t fieldNumber);
    // Whether the data file's name still leads to the file this object
    // reads. Another process may since have copied or renamed a family over
    // it, or deleted it: the index files under the name then belong to
    // other records, or to none. A format that reads through no open it
    // holds answers true.
    virtual bool ReadsTheNamedDataFile() { return true; }
    virtual KqField *GetNewField();
    virtual const char *GetTableName();
    virtual int32_t GotoRecordByPrimaryKeys(KqFileRecord &key, KqFileRecord *target);
    virtual void Lock(int mode);
    virtual void PackData();
    virtual int32_t PerformExternalUpdates();
    virtual void Read(KqInputStreamInterface &stream) = 0;
    // Reads the structure file; with null, the file's own.
    virtual void ReadStructure(KqIniFile *ini);
    virtual void Refresh();
    // Makes a transaction begun elsewhere the file's running one.
    virtual void RegisterTransaction(KqTransaction *transaction);
    virtual void RemoveIndex(const char *fieldName);
    virtual void RemoveIndex(uint16_t fieldNumber);
    virtual void Rename(const char *newName, const char *oldName, const char *password);
    virtual void RestoreCheckPoint(KqFileCheckPoint &checkPoint);
    virtual void Sort(KqVector<uint16_t> &keyFields, KqProgressInterface &progress,
                      const char *temporaryDirectory, uint32_t recordsInMemory, uint32_t cacheBytes,
                      bool rebuildIndexes);
    virtual KqTransactionNew *StartTransaction(int32_t number, const char *text);
    // Answers whether the last lock of that kind is gone.
    virtual bool Unlock(int mode);
    virtual void Write(KqOutputStreamInterface &stream) = 0;
    // Writes the structure file; with a null ini the file's own, with null
    // fields the file's fields.
    virtual void WriteStructure(KqIniFile *ini, KqPointerVector<KqField> *fields);
    virtual void Flush() = 0;
    // Told once the changes of a refused commit are undone and written: a
    // file may put back what it changed only to take them (the ^Z that
    // ended a text file's last line), so that it is as it opened.
    virtual void AfterChangesUndone() {}
    virtual int32_t GetCurrentRecordNumber() = 0;
    virtual KqFileRecord *GetNewRecord() = 0;
    virtual int32_t GetNumRecords() = 0;
    // Reads record n (1-based) into the target, the current record when null.
    virtual void GotoRecord(int32_t recordNumber, KqFileRecord *target) = 0;
    // Reads records first to last into record one after another, calling
    // visit with each one's number, as going to each in turn does (which is
    // what this does); a file that can read many lines at once does so.
    virtual void VisitRecords(int32_t first, int32_t last, KqFileRecord &record,
                              const std::function<void(int32_t)> &visit);
    virtual void Open(const char *name, int openFlags, const char *password,
                      const char *alternateStructure, KqIniFile *ini) = 0;
    virtual void PackFields(KqPointerVector<KqField> &fields) = 0;
    virtual bool TryLock(int mode) = 0;
    virtual KqFileType &GetFileType() = 0;

    void Init();
    void OpenSetup(const char *name, int openFlags, const char *alternateStructure, KqIniFile *ini);
    void OpenFinish();
    const char *GetFileName() { return m_fileName.GetFullPath(); }
    const char *GetTitle() const { return m_title; }
    void SetTitle(const char *title) { m_title = title; }
    const char *GetInformation() const { return m_information; }
    uint16_t GetInputLayoutNumber() const { return m_inputLayoutNumber; }
    uint16_t GetPrimaryKeyFields() const { return m_primaryKeyFields; }
    const char *GetPassword() const { return m_password; }
    // Replaces the password when the old one equals the present one.
    void SetPassword(const char *oldPassword, const char *newPassword);
    uint16_t GetNumFields() const { return static_cast<uint16_t>(m_fields.size()); }
    KqPointerVector<KqField> &GetFields() { return m_fields; }
    KqField &FieldGetInfo(int32_t fieldNumber);
    KqField &FieldGetInfo(const char *name);
    uint16_t GetFieldNumber(const char *name);
    void AddCategory(const char *name);
    const char *GetCategory(int16_t category);
    int16_t GetNumCategories() const { return static_cast<int16_t>(m_categories.size()); }
    void RemoveCategory(int16_t category);
    KqPointerVector<KqFlagType> &GetUserFlagTypes() { return m_userFlagTypes; }
    uint16_t GetNumRelateFields() const { return m_relateFieldCount; }
    const char *GetRelateField(uint16_t n) const { return m_relateFields[n]; }
    void AddActionListener(KqFileListener &listener);
    void RemoveActionListener(KqFileListener &listener);
    void ActivateListeners(bool notify);
    void DeactivateListeners(bool notify);
    bool GetListenersActive() const { return !m_listeners.GetIsInactive(); }
    void CheckSystemSet();
    KqSet &GetSystemSet() { return m_systemSet; }
    KqSet &GetAllRecordsSet() { return m_allRecordsSet; }
    KqFileRecord *GetCurrentRecord() { return m_currentRecord.get(); }
    // The record that receives old images no caller asked to keep.
    KqFileRecord *GetScratchRecord() { return m_scratchRecord.get(); }
    KqBlobFile *GetBlobFile() { return m_blobFile.get(); }
    int32_t GotoFirstRecord(KqFileRecord *target);
    int32_t NextRecord(KqFileRecord *target);
    // The current record's 1-based position among the selected records, 0
    // when it is not selected.
    int32_t GetSelectedRecordNumber();
    bool operator==(KqFile &other);
    bool operator!=(KqFile &other) { return !(*this == other); }
    bool GetIsInTransaction() const { return m_transaction != nullptr; }
    int16_t GetWriteLockCount() const { return m_writeLocks; }
    int16_t GetSharedLockCount() const { return m_sharedLocks; }
    KqFileTransactionLog *GetTransactionLog();
    // Hands an append of the record (the current record when null), or a
    // modify of record n, to the transaction.
    void AppendRecord(KqTransaction *transaction, KqFileRecord *record);
    void SaveRecord(KqTransaction *transaction, int32_t recordNumber, KqFileRecord &record);
    // The path of a field's index file: the data file's with the field's
    // number as a three-digit extension.
    const char *GetIndexFileName(uint16_t fieldNumber, KqString &name);
    // The structure file of a data file, or "default.kqs" beside it, read
    // whole; the caller owns it.
    // The path of a data file's companion with another extension: its
    // structure file, index or blob store.
    static KqString CompanionName(const char *name, const char *extension);
    static KqIniFile *GetIniFile(const char *dataFileName);
    // An empty structure file bound to the data file's ".kqs" path; the file
    // on disk is replaced only when it is written.
    static KqIniFile *CreateIniFile(const char *dataFileName);
    // Appends one field per field section; null flag types mean the file's.
    void ReadFieldArray(KqIniFile &ini, KqPointerVector<KqField> &fields,
                        KqPointerVector<KqFlagType> *flagTypes);
    void WriteFieldArray(KqPointerVector<KqField> &fields, KqIniFile &ini,
                         KqPointerVector<KqFlagType> *flagTypes);
    // The field section whose FieldName is the name (case counts) and its
    // 0-based number; null when none has it.
    static KqIniSection *FindFieldByName(KqIniFile &ini, const char *name, uint16_t &number);
    void ReadUserFlags(KqIniSection &section, bool clear);
    void WriteUserFlags(KqIniSection &section);
    // The beginning of the names of the files an index is written to before
    // it takes its index file's place.
    KqString IndexFilePrefix();
    // Writes every changed index and drops the index objects; with remove,
    // deletes the index files as well.
    void ClearIndexes(bool remove);
    // ClearIndexes' work, the family's mark held where it writes.
    void ClearIndexesNow(bool remove);
    // Drops the index objects unwritten, leaving the index files as they
    // are: for a reader whose data file changed under it.
    void ForgetIndexes();
    // Drops unwritten, and removes the files of, the loaded indexes whose
    // record count is not the data's: such an index answers other records
    // and is never stored. ClearIndexes does this first; a format whose
    // destructor leaves the indexes to the base's calls it there, while
    // its records can still be counted.
    void ForgetIndexesOfOtherRecords();
    // Drops unwritten the loaded indexes when the data file's name leads to
    // other data than this object reads (or to none) by now: stored under
    // the name, they would pass for the index of those. ClearIndexes does
    // this first; a format whose destructor closes its data file before the
    // base writes the indexes calls it there, while the file is open.
    void ForgetIndexesOfOtherData();
    void DeleteIndexes();
    // Deletes the index files 000 .. count - 1 named after a data file.
    static void DeleteIndexesFor(const char *dataFileName, int32_t count);
    // Makes every indexed field's index exist, building the missing ones
    // (with rebuild, every one), and deletes index files of fields that are
    // no longer indexed.
    void VerifyIndexExists(bool rebuild, KqProgressInterface &progress, int16_t version);
    void LoadIndexes();
    // While off, record changes leave the indexes alone and searches are
    // refused; switching off writes out and drops the loaded indexes.
    void SetIndexingState(bool on);
    // The records of a field's value, or of a range of values, ORed into
    // the result through the field's index.
    void Search(uint16_t fieldNumber, const void *value, const void *upper, KqSet &result,
                int32_t unused, bool alternate);

    // A record action's change of the records (the Data* calls of its first
    // stage, or of an undo's), whose index bookkeeping (FileMaintenance*)
    // follows: while one is alive, the raw writes leave the indexes to it.
    // Any other raw write keeps no index, and the file's indexes are then
    // out of step with its records (see RecordsWriting).
    class MaintainedChange
    {
    public:
        explicit MaintainedChange(KqFile &file) : m_file(file) { ++m_file.m_maintainedChanges; }
        ~MaintainedChange() { --m_file.m_maintainedChanges; }
        MaintainedChange(const MaintainedChange &) = delete;
        MaintainedChange &operator=(const MaintainedChange &) = delete;

    private:
        KqFile &m_file;
    };

protected:
    // Whether any record of the data file names a memo of the blob store
    // (a blob number, not text held in the record): the store asks it of
    // a store that holds no table, which is empty only when none does. It
    // reads the records without moving the file's position or changing its
    // current record. A format that writes no record it did not make in
    // the same open answers false.
    virtual bool RecordsNameMemos() { return false; }
    // For a format's raw record writes (DataAppend, DataInsert, DataDelete,
    // DataModify and those it has of its own), before the records change.
    // Outside a MaintainedChange nothing keeps the indexes in step: the
    // loaded ones are dropped unwritten and the index files removed, so
    // that each is built from the records when next used, as one older
    // than the data is. Only the first such write since an index was
    // loaded, built or written pays for it.
    void RecordsWriting()
    {
        if (m_maintainedChanges == 0 && m_indexesMayAnswer)
            IndexesOutOfStep();
    }
    // A format's Open stores the opener's password first; the structure
    // file's password is tested against it.
    void StorePassword(const char *password) { m_password = password != nullptr ? password : ""; }
    KqMultiFileListener &GetListeners() { return m_listeners; }
    // For a format's Create, which writes the structure file of a file it
    // does not open: the name and key count that file is to have.
    void SetFileName(const char *name);
    void SetPrimaryKeyFields(uint16_t count) { m_primaryKeyFields = count; }
    // For a format that finds, when it takes a lock, that another writer
    // changed the file: the record sets take the new count (records that
    // arrived are added as new records are) and loaded indexes are dropped.
    void RecordsChangedElsewhere(int32_t numRecords);
    // For a format's first lock, whenever the file was opened: `take` takes
    // the lock on the format's own handle (false when a try finds it held
    // by another), `release` lets it go. Work a writer that died left on
    // the file (records it was moving, a commit it was making) is undone
    // before the lock is kept, so that nothing is read or written over it;
    // the undo takes the file's write lock on a handle of its own, so the
    // format's lock is let go meanwhile.
    bool TakeFirstLock(const std::function<bool()> &take, const std::function<void()> &release);
    // For a format's `take`, once it holds the lock in `mode` and before it
    // makes that mode's looks (a write's: its own name and the family's
    // mark): true when the data file's folder is as it was at the last first
    // lock that found the family whole for such a lock (a read's looks: no
    // journal, no commit copy beside it, the file in its name's place or
    // opened again; a write's besides: the name leading to this file, no
    // mark). No name can have come, gone or moved there since, so those
    // looks, and the look for a dead writer's work, are not made again; a
    // stamp a read kept never spares a write its looks.
    bool FamilyUnchangedSinceWhole(int mode);
    // Reads the structure from a named structure file.
    void ReadStructureFrom(const char *structureFileName);
    // The keys and sections that WriteStructure puts in the ini file, without
    // writing it: a format adds its own keys after them and then writes once.
    void WriteStructureKeys(KqIniFile &ini, KqPointerVector<KqField> *fields);
    // Moves a family to a new name: written there as one set, as a copy is,
    // then removed under the old name, both names marked (KqFamilyWork)
    // throughout, so that the next open of either finishes a rename cut
    // short.
    void MoveFamily(const char *newName, const char *oldName);
    // Copies a family as one set, read under the source data file's read
    // lock: the data file (as much of it as CopiedDataSize takes), the
    // structure file (its FileName key naming the target where
    // nameInStructure is set), the companion file of that extension where
    // there is one, the index files current for the source's records and
    // the blob store. A failure or a kill leaves the target's old family or
    // the new one whole.
    void CopyFamily(const char *target, const char *source, bool structure, bool data,
                    bool nameInStructure, const char *companion);
    // CopyFamily's set, with the target's mark held: a writer's journal of
    // the target that died is put back first, and the target's log is
    // emptied in the set.
    void WriteFamilySet(const char *target, const char *source, bool structure, bool data,
                        bool nameInStructure, const char *companion);
    // Removes a family's files by its data file's name: the index files,
    // the work a dead writer left on the records, the memo store, the log,
    // the data file, then the structure file.
    static void RemoveFamily(const char *dataFile, const char *extension, bool structure,
                             bool data);
    // What the next taker of a family's mark does for a process that died
    // at work on it: a set cut short is finished or undone, and a removal
    // the mark names is finished (answers whether there was one).
    // Runs a change of the whole family (a sort) with the family's mark
    // held: cut short, the next open clears what it left.
    void WithFamilyMarked(const std::function<void()> &work);
    static bool FinishFamilyWork(const char *dataFile, const std::string &left);
    // Runs `read` with `source` read locked: its first lock undoes the work
    // a writer that died left on its records (an open made while another
    // process looked at that work leaves it), and no writer changes them
    // meanwhile.
    static void ReadLocked(KqFile &source, const std::function<void()> &read);

private:
    void ResetRecordSets(int32_t numRecords);
    // TakeFirstLock's undo, with none of this object's locks held.
    void UndoAbandonedWork();
    // Takes the lock under which a copy or a rename reads a family by its
    // data file's name (take; release lets it go) as a first lock is taken:
    // work a writer that died left on the records is undone first, through
    // this object when it is open on that file, else through an object of
    // its format that opens nothing. Found under the lock, such work cannot
    // be a living writer's, whoever looks at it meanwhile.
    void TakeFamilyLockFirst(const KqString &data, const std::function<void()> &take,
                             const std::function<void()> &release);
    // Ends the running transaction without writing: deletes an old-style
    // one, gives up its lock, tells the listeners, then raises failure.
    void FinishTransaction(std::exception_ptr failure);
    // The field whose index serves field n: the one it maps to, or itself.
    uint16_t IndexedFieldOf(uint16_t fieldNumber);
    void BuildBlobIndex(KqIndex &index, uint16_t fieldNumber, KqProgressInterface &progress);
    // AddIndex, taking the index built when one is given. The caller that
    // looked (looked) found no current index file; one another process
    // wrote since describes the same records, and is built over.
    void AddIndexFrom(uint16_t fieldNumber, bool empty, bool *error, int16_t version,
                      KqProgressInterface &progress, std::unique_ptr<KqIndex> built, bool looked);
    // The index a record change updates, null when none is loaded or stored
    // for the records as they were: change is what the change adds to their
    // count.
    KqIndex *MaintainedIndex(uint16_t fieldNumber, int32_t change);
    // Forgets a field's index and deletes its file.
    void DropIndex(uint16_t fieldNumber);
    // The last modification of the data or the structure file, and of a
    // field's index file (-1 when there is none), in nanoseconds.
    int64_t LastRecordsChange();
    int64_t IndexFileTime(uint16_t fieldNumber);
    // RecordsWriting's work: the indexes no longer answer the records.
    void IndexesOutOfStep();
    // While indexing is on, applies a record change to the index of every
    // indexed field that keeps one (change(index, fieldNumber)); a blob
    // field's index is dropped instead.
    // records is what the change adds to the count of records.
    template <class Change> void UpdateIndexes(int32_t records, Change &&change);

    int32_t m_cachedPosition;
    uint32_t m_selectedCount;
    int16_t m_writeLocks;
    int16_t m_sharedLocks;
    uint16_t m_inputLayoutNumber;
    uint16_t m_relateFieldCount;
    uint16_t m_primaryKeyFields;
    bool m_indexingEnabled;
    bool m_maintenanceEnabled;
    bool m_newRecordsSelected;
    bool m_transactionHoldsLock;
    // The MaintainedChanges alive.
    int32_t m_maintainedChanges = 0;
    // Whether an index is loaded, or an index file may pass for current,
    // that a raw write would leave behind: false from the raw write that
    // dropped them until an index is loaded, built or written, or the
    // file is opened or write locked again.
    bool m_indexesMayAnswer = true;
    // An index file a raw write could not remove: every index file of the
    // family is built over rather than read until the file is opened again.
    bool m_indexFilesDistrusted = false;
    // Set by the destructor: the format's part is gone, and none of its
    // methods may be called.
    bool m_formatGone = false;
    KqFileName m_fileName;
    KqSet m_systemSet;
    KqSet m_allRecordsSet;
    KqString m_inputLayout;
    KqString m_title;
    KqString m_information;
    KqString m_password;
    KqPointerVector<KqFlagType> m_userFlagTypes;
    KqVector<KqString> m_categories;
    KqPointerVector<KqField> m_fields;
    KqVector<std::unique_ptr<KqIndex>> m_indexes;
    KqVector<KqString> m_relateFields;
    KqMultiFileListener m_listeners;
    std::unique_ptr<KqFileTransactionLog> m_transactionLog;
    std::unique_ptr<KqFileRecord> m_currentRecord;
    std::unique_ptr<KqFileRecord> m_scratchRecord;
    KqTransaction *m_transaction;
    std::unique_ptr<KqBlobFile> m_blobFile;
    // The data file's folder at the last first lock that found the family
    // whole (zero for none) and whether that lock's looks cover a write
    // lock; the folder as the current first lock found it, and whether that
    // lock makes a write's looks.
    os::FolderStamp m_wholeFolder;
    bool m_wholeForWrites = false;
    os::FolderStamp m_folderNow;
    bool m_folderLooked = false;
    bool m_looksForWrites = false;
    bool m_familyUnchanged = false;
};
