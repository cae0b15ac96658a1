/*
 * Fans out file events: each event method wraps its arguments in a small lambda and hands it to
 * Dispatch, which calls it once for each subscribed listener, from the newest to the oldest. Add
 * and Remove maintain the pointer list that Dispatch walks, along with a reference count kept in
 * the listener itself. The list may change while an event is being passed on, because a listener
 * may subscribe or unsubscribe from inside its own handler. Since the class is itself a listener,
 * one list can be a member of another.
 */
#include "kq/file/KqMultiFileListener.h"

#include "kq/core/KqException.h"

#include <algorithm>

namespace {
constexpr const char *kClassName = "KqMultiFileListener";
} // namespace

KqMultiFileListener::~KqMultiFileListener() = default;

// The template is declared in the header but defined here, so only code in this file can use it,
// and it must stand before the event methods that call it. The event is not forwarded, because the
// same callable runs once for each member.
template <class Event> void KqMultiFileListener::Dispatch(const char *method, Event &&event)
{
    // Tests the flag of this list alone, so switching the list off silences all its members at
    // once. A member's own state is not looked at here.
    if (GetIsInactive())
        return;
    KqWithCallpath(method, kClassName, [&] {
        // Members are fetched as they are called: one may subscribe others
        // (appended behind the walk) or unsubscribe itself.
        for (int32_t i = GetNumListeners() - 1; i >= 0; --i) {
            // The size is read again on each step because a handler may have shortened the list.
            // With three members, if the one at index 2 removes itself, the walk goes on at index
            // 1, which is still the next one not yet called.
            if (i < GetNumListeners())
                event(*m_members[i]);
        }
    });
}

void KqMultiFileListener::Add(KqFileListener &listener)
{
    KqWithCallpath("Add()", kClassName, [&] {
        // A list that held itself would call its own Dispatch without end. The test comes before
        // the count is raised, so a refused call changes nothing.
        if (&listener == this)
            KqThrowException("Cannot add KqMultiFileListener to itself", kClassName);
        ++listener.m_referenceCount;
        // A listener already in the list is not appended again, so an event reaches it once and it
        // keeps its place in the calling order.
        if (std::find(m_members.begin(), m_members.end(), &listener) == m_members.end())
            m_members.push_back(&listener);
    });
}

void KqMultiFileListener::Remove(KqFileListener &listener)
{
    KqWithCallpath("Remove()", kClassName, [&] {
        auto found = std::find(m_members.begin(), m_members.end(), &listener);
        // Removing a listener that is not in the list does nothing; its count must stay as it is,
        // since other lists may be holding it.
        if (found == m_members.end())
            return;
        --listener.m_referenceCount;
        m_members.erase(found);
    });
}

void KqMultiFileListener::ActionHandler(KqFile &file, char action, int32_t recordNumber)
{
    Dispatch("ActionHandler()",
             [&](KqFileListener &l) { l.ActionHandler(file, action, recordNumber); });
}

void KqMultiFileListener::FLActivate(KqFile &file)
{
    Dispatch("FLActivate()", [&](KqFileListener &l) { l.FLActivate(file); });
}

void KqMultiFileListener::FLCheckSystemSet(KqFile &file)
{
    Dispatch("FLCheckSystemSet()", [&](KqFileListener &l) { l.FLCheckSystemSet(file); });
}

void KqMultiFileListener::FLClose(KqFile &file)
{
    Dispatch("FLClose()", [&](KqFileListener &l) { l.FLClose(file); });
}

void KqMultiFileListener::FLDeactivate(KqFile &file)
{
    Dispatch("FLDeactivate()", [&](KqFileListener &l) { l.FLDeactivate(file); });
}

void KqMultiFileListener::FLDestroy(KqFile &file)
{
    Dispatch("FLDestroy()", [&](KqFileListener &l) { l.FLDestroy(file); });
}

void KqMultiFileListener::FLLock(KqFile &file, int mode)
{
    Dispatch("FLLock()", [&](KqFileListener &l) { l.FLLock(file, mode); });
}

void KqMultiFileListener::FLOpen(KqFile &file)
{
    Dispatch("FLOpen()", [&](KqFileListener &l) { l.FLOpen(file); });
}

void KqMultiFileListener::FLRecordDeleted(KqFile &file, int32_t recordNumber)
{
    Dispatch("FLRecordDeleted()",
             [&](KqFileListener &l) { l.FLRecordDeleted(file, recordNumber); });
}

void KqMultiFileListener::FLRecordInserted(KqFile &file, int32_t recordNumber)
{
    Dispatch("FLRecordInserted()",
             [&](KqFileListener &l) { l.FLRecordInserted(file, recordNumber); });
}

void KqMultiFileListener::FLRecordModified(KqFile &file, int32_t recordNumber)
{
    Dispatch("FLRecordModified()",
             [&](KqFileListener &l) { l.FLRecordModified(file, recordNumber); });
}

void KqMultiFileListener::FLRefresh(KqFile &file)
{
    Dispatch("FLRefresh()", [&](KqFileListener &l) { l.FLRefresh(file); });
}

void KqMultiFileListener::FLUnlock(KqFile &file, int mode)
{
    Dispatch("FLUnlock()", [&](KqFileListener &l) { l.FLUnlock(file, mode); });
}

void KqMultiFileListener::FLTransactionBegun(KqFile &file)
{
    Dispatch("FLTransactionBegun()", [&](KqFileListener &l) { l.FLTransactionBegun(file); });
}

void KqMultiFileListener::FLTransactionEnded(KqFile &file)
{
    Dispatch("FLTransactionEnded()", [&](KqFileListener &l) { l.FLTransactionEnded(file); });
}

// The record goes to the members by reference, so they share one object, and a change made by one
// is seen by those called after it.
void KqMultiFileListener::FLRecordRemoved(KqFile &file, int32_t recordNumber, KqFileRecord &record)
{
    Dispatch("FLRecordRemoved()",
             [&](KqFileListener &l) { l.FLRecordRemoved(file, recordNumber, record); });
}

void KqMultiFileListener::FLRecordAdded(KqFile &file, int32_t recordNumber, KqFileRecord &record)
{
    Dispatch("FLRecordAdded()",
             [&](KqFileListener &l) { l.FLRecordAdded(file, recordNumber, record); });
}

void KqMultiFileListener::FLRecordChanged(KqFile &file, int32_t oldNumber, KqFileRecord &oldRecord,
                                          int32_t newNumber, KqFileRecord &newRecord)
{
    Dispatch("FLRecordChanged()", [&](KqFileListener &l) {
        l.FLRecordChanged(file, oldNumber, oldRecord, newNumber, newRecord);
    });
}

// Both records are shared between the members, while the numbers and the two flags go by value, so
// no member can alter them for the next.
void KqMultiFileListener::FLRecordReplaced(KqFile &file, int32_t oldNumber, KqFileRecord &oldRecord,
                                           int32_t newNumber, KqFileRecord &newRecord,
                                           bool wasSelected, bool wasInAllRecords)
{
    Dispatch("FLRecordReplaced()", [&](KqFileListener &l) {
        l.FLRecordReplaced(file, oldNumber, oldRecord, newNumber, newRecord, wasSelected,
                           wasInAllRecords);
    });
}
