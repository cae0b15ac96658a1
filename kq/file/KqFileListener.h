// A listener to a data file: one virtual operation per event the file sends.
// The record and state events fall back on ActionHandler with an action
// code, so a listener may override that alone and hear every change.
#pragma once

#include <cstdint>

class KqFile;
class KqFileRecord;

class KqFileListener
{
public:
    // The action codes that reach ActionHandler.
    enum ActionCode : char {
        kRecordInserted = 0,
        kRecordDeleted = 1,
        kDestroyed = 2,
        kRecordModified = 3,
        kRefreshed = 4,
        kOpened = 5,
        kTransactionBegun = 6,
        kTransactionEnded = 7,
        kRecordReplaced = 8,
    };

    KqFileListener() = default;
    KqFileListener(const KqFileListener &other) = default;
    KqFileListener &operator=(const KqFileListener &other) = default;
    virtual ~KqFileListener();

    virtual void ActionHandler(KqFile &file, char action, int32_t recordNumber);
    virtual void FLActivate(KqFile &file);
    virtual void FLCheckSystemSet(KqFile &file);
    virtual void FLClose(KqFile &file);
    virtual void FLDeactivate(KqFile &file);
    virtual void FLDestroy(KqFile &file);
    virtual void FLLock(KqFile &file, int mode);
    virtual void FLOpen(KqFile &file);
    virtual void FLRecordDeleted(KqFile &file, int32_t recordNumber);
    virtual void FLRecordInserted(KqFile &file, int32_t recordNumber);
    virtual void FLRecordModified(KqFile &file, int32_t recordNumber);
    virtual void FLRefresh(KqFile &file);
    virtual void FLUnlock(KqFile &file, int mode);
    virtual void FLTransactionBegun(KqFile &file);
    virtual void FLTransactionEnded(KqFile &file);
    virtual void FLRecordRemoved(KqFile &file, int32_t recordNumber, KqFileRecord &record);
    virtual void FLRecordAdded(KqFile &file, int32_t recordNumber, KqFileRecord &record);
    virtual void FLRecordChanged(KqFile &file, int32_t oldNumber, KqFileRecord &oldRecord,
                                 int32_t newNumber, KqFileRecord &newRecord);
    virtual void FLRecordReplaced(KqFile &file, int32_t oldNumber, KqFileRecord &oldRecord,
                                  int32_t newNumber, KqFileRecord &newRecord, bool wasSelected,
                                  bool wasInAllRecords);

    bool GetIsInactive() const { return m_inactive; }
    void SetIsInactive(bool inactive) { m_inactive = inactive; }
    int32_t GetReferenceCount() const { return m_referenceCount; }

private:
    friend class KqMultiFileListener;

    bool m_inactive = false;
    // Adds to lists less the removals that found the listener.
    int32_t m_referenceCount = 0;
};
