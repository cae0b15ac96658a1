// The clustered file: a PAD file whose records lie in primary-key order in
// the leaf blocks of its data file (".kqf", PADClusteredProvider), found by
// key and by position through a B+ tree in ".kqx" (KqBTreeIndex). The
// structure file is ".kqs", the blob store ".kqb" when a field holds blobs.
// A missing index is rebuilt from the leaves when the file is opened.
#pragma once

#include "kq/clustered/PADFileBase.h"
#include "kq/core/KqIOInterface.h"
#include "kq/file/KqFileTypeOf.h"

#include <cstdint>
#include <functional>
#include <memory>

class KqBTreeIndex;
class PADClusteredProvider;

class PADFileClustered : public PADFileBase
{
public:
    static constexpr const char *kExtension = ".kqf";
    static constexpr int32_t kLeafLength = 8192;

    // With a name, opens the file whose structure file must exist.
    explicit PADFileClustered(const char *name = nullptr, int openFlags = KQIO_READ);
    ~PADFileClustered() override;

    void DerivedClose() override;
    void DerivedCreateEmpty(uint16_t primaryKeyFields, const char *name,
                            KqPointerVector<KqField> &fields) override;
    int32_t DerivedOpen(uint16_t primaryKeyFields, const char *name, int openFlags) override;
    KqPrimaryIndex &GetPrimaryIndex() override;
    int32_t GetRecordLength() override { return m_recordLength; }
    void SetRecordLength(int32_t length) override { m_recordLength = length; }
    void Read(KqInputStreamInterface &stream) override;
    void Write(KqOutputStreamInterface &stream) override;
    void Flush() override;
    int32_t GetNumRecords() override;
    KqFileType &GetFileType() override;
    bool ReadsTheNamedDataFile() override;
    void CreateFrom(const char *newName, KqFile &source, KqProgressInterface &progress,
                    KqPointerVector<KqField> *fields) override;
    double GetFractionUsed() override;
    void PackData() override;
    virtual void PackData(KqProgressInterface &progress);
    virtual void RebuildPrimaryIndex(KqProgressInterface &progress);

    KqBTreeIndex *GetBTreeIndex() { return m_index.get(); }
    PADClusteredProvider *GetLeafStore() { return m_store.get(); }
    int GetOpenFlags() const { return m_openFlags; }

    // Called with each step that PackData completes (1 packed copies
    // written, 2 file closed, 3 old index deleted, 4 packed data in place,
    // 5 packed index in place, 6 reopened); a hook that throws stands for a
    // failure right after that step.
    static void SetPackStepHook(std::function<void(int)> hook);

protected:
    bool GetIsWritable() override { return (m_openFlags & KQIO_WRITE) != 0; }

private:
    void CopyIntoIndex(KqFile &source, KqFileRecord &sourceRecord, KqBTreeIndex &index,
                       PADRecord &record, KqProgressInterface &progress);
    void SetTemporaryNames(KqString &indexName, KqString &dataName);
    void SweepBlobs(KqProgressInterface &progress);
    KqVector<uint16_t> KeyFields(uint16_t primaryKeyFields);

    std::unique_ptr<KqBTreeIndex> m_index;
    std::unique_ptr<PADClusteredProvider> m_store;
    int m_openFlags = 0;
    int32_t m_recordLength = 0;
};

class PADFileClusteredType : public KqFileTypeOf<PADFileClusteredType>
{
public:
    static const KqFileTypeFacts kFacts;

    KqFile *Instantiate() const override;
};
