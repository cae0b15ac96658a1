// A checkpoint remembers a file's selection so that it can be put back, and
// expires at the first event that changes the file's records or state.
#pragma once

#include "kq/file/KqFileListener.h"

class KqFile;
class KqSet;

class KqFileCheckPoint : public KqFileListener
{
public:
    // Registers with the file as one of its listeners.
    explicit KqFileCheckPoint(KqFile &file);
    KqFileCheckPoint(const KqFileCheckPoint &other);
    KqFileCheckPoint &operator=(const KqFileCheckPoint &) = delete;
    ~KqFileCheckPoint() override;

    void FLClose(KqFile &file) override;
    void FLDestroy(KqFile &file) override;
    void FLOpen(KqFile &file) override;
    void FLRefresh(KqFile &file) override;
    void FLRecordRemoved(KqFile &file, int32_t recordNumber, KqFileRecord &record) override;
    void FLRecordAdded(KqFile &file, int32_t recordNumber, KqFileRecord &record) override;
    void FLRecordChanged(KqFile &file, int32_t oldNumber, KqFileRecord &oldRecord,
                         int32_t newNumber, KqFileRecord &newRecord) override;

    virtual KqFileCheckPoint *Clone() const = 0;
    virtual bool GetIsModified() const { return m_modified; }
    virtual void CopyRecordSetTo(KqSet &set) const = 0;
    virtual void Restore();

    // Marks the checkpoint expired and takes it off the file's listeners.
    void SetModified();
    KqFile &GetFile() const { return m_file; }

private:
    KqFile &m_file;
    bool m_modified;
};
