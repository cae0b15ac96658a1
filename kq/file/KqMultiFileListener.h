// A listener that passes every event on to the listeners added to it, the
// last added first. Every data file owns one as its listener list. The list
// does not own its members.
#pragma once

#include "kq/core/KqVector.h"
#include "kq/file/KqFileListener.h"

class KqMultiFileListener : public KqFileListener
{
public:
    KqMultiFileListener() = default;
    KqMultiFileListener(const KqMultiFileListener &) = delete;
    KqMultiFileListener &operator=(const KqMultiFileListener &) = delete;
    ~KqMultiFileListener() override;

    void Add(KqFileListener &listener);
    void Remove(KqFileListener &listener);
    int32_t GetNumListeners() const { return static_cast<int32_t>(m_members.size()); }

    void ActionHandler(KqFile &file, char action, int32_t recordNumber) override;
    void FLActivate(KqFile &file) override;
    void FLCheckSystemSet(KqFile &file) override;
    void FLClose(KqFile &file) override;
    void FLDeactivate(KqFile &file) override;
    void FLDestroy(KqFile &file) override;
    void FLLock(KqFile &file, int mode) override;
    void FLOpen(KqFile &file) override;
    void FLRecordDeleted(KqFile &file, int32_t recordNumber) override;
    void FLRecordInserted(KqFile &file, int32_t recordNumber) override;
    void FLRecordModified(KqFile &file, int32_t recordNumber) override;
    void FLRefresh(KqFile &file) override;
    void FLUnlock(KqFile &file, int mode) override;
    void FLTransactionBegun(KqFile &file) override;
    void FLTransactionEnded(KqFile &file) override;
    void FLRecordRemoved(KqFile &file, int32_t recordNumber, KqFileRecord &record) override;
    void FLRecordAdded(KqFile &file, int32_t recordNumber, KqFileRecord &record) override;
    void FLRecordChanged(KqFile &file, int32_t oldNumber, KqFileRecord &oldRecord,
                         int32_t newNumber, KqFileRecord &newRecord) override;
    void FLRecordReplaced(KqFile &file, int32_t oldNumber, KqFileRecord &oldRecord,
                          int32_t newNumber, KqFileRecord &newRecord, bool wasSelected,
                          bool wasInAllRecords) override;

private:
    // Passes an event to the members from the last to the first; a member
    // that raises ends the dispatch.
    template <class Event> void Dispatch(const char *method, Event &&event);

    KqVector<KqFileListener *> m_members;
};
