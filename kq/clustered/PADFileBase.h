// The base of PAD files, whose records are kept in primary-key order: every
// record change goes through the file's primary index, which places records
// by the values of the leading primary key fields; the blob store's
// reference counts are kept in step, and when that fails the index step is
// undone. A transaction brackets the index updates (KqPIndexLock). PAD files
// take no operating-system locks.
#pragma once

#include "kq/file/KqFile.h"

#include <cstdint>
#include <memory>

class KqPrimaryIndex;
class PADRecord;

// Holds a primary index between BeginUpdates and CommitUpdates.
class KqPIndexLock
{
public:
    explicit KqPIndexLock(KqPrimaryIndex &index);
    ~KqPIndexLock();
    KqPIndexLock(const KqPIndexLock &) = delete;
    KqPIndexLock &operator=(const KqPIndexLock &) = delete;
    // Commits now, letting a failure through; the destructor then does
    // nothing.
    void Release();

private:
    KqPrimaryIndex *m_index;
};

class PADFileBase : public KqFile
{
public:
    static constexpr int32_t kMaxRecordLength = 32767;
    static constexpr const char *kStructureExtension = ".kqs";
    static constexpr const char *kIndexExtension = ".kqx";

    PADFileBase();
    ~PADFileBase() override;

    int32_t DataAppend(KqFileRecord &record) override;
    void DataDelete(int32_t position, KqFileRecord *oldImage) override;
    int32_t DataInsert(int32_t position, KqFileRecord &record) override;
    int32_t DataModify(int32_t position, KqFileRecord &record, KqFileRecord *oldImage) override;
    int32_t DataAdd(KqFileRecord &record) override;
    int32_t DataRemove(KqFileRecord &key, KqFileRecord *oldImage) override;
    int32_t DataUpdate(KqFileRecord &record, KqFileRecord *oldImage) override;
    KqTransactionOld *BeginTransaction(bool lock) override;
    void Close() override;
    // Copies the structure, data, primary index, secondary index and blob
    // files.
    void Copy(const char *target, const char *source, int32_t, bool structure, bool data) override;
    void Create(const char *name, KqPointerVector<KqField> &fields, uint16_t primaryKeyFields,
                bool buildIndexes) override;
    void EndTransaction(KqTransaction *transaction) override;
    int32_t GotoRecordByPrimaryKeys(KqFileRecord &key, KqFileRecord *target) override;
    void Lock(int mode) override;
    void RegisterTransaction(KqTransaction *transaction) override;
    bool Unlock(int mode) override;
    int32_t GetCurrentRecordNumber() override { return m_currentRecordNumber; }
    KqFileRecord *GetNewRecord() override;
    void GotoRecord(int32_t recordNumber, KqFileRecord *target) override;
    void Open(const char *name, int openFlags, const char *password, const char *alternateStructure,
              KqIniFile *ini) override;
    void PackFields(KqPointerVector<KqField> &fields) override;
    bool TryLock(int mode) override;

    virtual void DerivedClose() = 0;
    virtual void DerivedCreateEmpty(uint16_t primaryKeyFields, const char *name,
                                    KqPointerVector<KqField> &fields) = 0;
    virtual int32_t DerivedOpen(uint16_t primaryKeyFields, const char *name, int openFlags) = 0;
    virtual KqPrimaryIndex &GetPrimaryIndex() = 0;
    virtual int32_t GetRecordLength() = 0;
    virtual void SetRecordLength(int32_t length) = 0;

protected:
    // Reads every record through the primary index.
    bool RecordsNameMemos() override;
    // Whether records may be changed: a file opened for reading refuses.
    virtual bool GetIsWritable() { return true; }
    // Commits and drops the update bracket.
    void ReleaseIndexLock();

private:
    PADRecord &AsPad(KqFileRecord &record);
    void CheckWritable();
    // The record that receives an old image none was asked for.
    KqFileRecord &OldImage(KqFileRecord *oldImage);
    int32_t InsertWithBlobs(KqFileRecord &record);

    std::unique_ptr<KqPIndexLock> m_indexLock;
    int32_t m_currentRecordNumber = 0;
};
