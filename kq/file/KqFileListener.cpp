/*
 * Passes a file's events down a chain of defaults that a listener may cut into at the level that
 * suits it. FLRecordRemoved, FLRecordAdded and FLRecordChanged drop the records and call the forms
 * that take a number, which call ActionHandler with an action code; events about the whole file
 * pass -1 as the number. An override that does not call its base ends the chain there, so
 * ActionHandler no longer hears that event. Closing, activation, locking and the system set check
 * do nothing by default and do not reach ActionHandler.
 */
#include "kq/file/KqFileListener.h"

#include "kq/core/KqException.h"

namespace {
constexpr const char *kClassName = "KqFileListener";
} // namespace

KqFileListener::~KqFileListener() = default;

void KqFileListener::ActionHandler(KqFile &, char, int32_t) {}

void KqFileListener::FLActivate(KqFile &) {}

void KqFileListener::FLCheckSystemSet(KqFile &) {}

void KqFileListener::FLClose(KqFile &) {}

void KqFileListener::FLDeactivate(KqFile &) {}

void KqFileListener::FLDestroy(KqFile &file)
{
    KqWithCallpath("FLDestroy()", kClassName, [&] { ActionHandler(file, kDestroyed, -1); });
}

void KqFileListener::FLLock(KqFile &, int) {}

void KqFileListener::FLOpen(KqFile &file)
{
    KqWithCallpath("FLOpen()", kClassName, [&] { ActionHandler(file, kOpened, -1); });
}

void KqFileListener::FLRecordDeleted(KqFile &file, int32_t recordNumber)
{
    KqWithCallpath("FLRecordDeleted()", kClassName,
                   [&] { ActionHandler(file, kRecordDeleted, recordNumber); });
}

void KqFileListener::FLRecordInserted(KqFile &file, int32_t recordNumber)
{
    KqWithCallpath("FLRecordInserted()", kClassName,
                   [&] { ActionHandler(file, kRecordInserted, recordNumber); });
}

void KqFileListener::FLRecordModified(KqFile &file, int32_t recordNumber)
{
    KqWithCallpath("FLRecordModified()", kClassName,
                   [&] { ActionHandler(file, kRecordModified, recordNumber); });
}

void KqFileListener::FLRefresh(KqFile &file)
{
    KqWithCallpath("FLRefresh()", kClassName, [&] { ActionHandler(file, kRefreshed, -1); });
}

void KqFileListener::FLUnlock(KqFile &, int) {}

void KqFileListener::FLTransactionBegun(KqFile &file)
{
    KqWithCallpath("FLTransactionBegun()", kClassName,
                   [&] { ActionHandler(file, kTransactionBegun, -1); });
}

void KqFileListener::FLTransactionEnded(KqFile &file)
{
    KqWithCallpath("FLTransactionEnded()", kClassName,
                   [&] { ActionHandler(file, kTransactionEnded, -1); });
}

void KqFileListener::FLRecordRemoved(KqFile &file, int32_t recordNumber, KqFileRecord &)
{
    FLRecordDeleted(file, recordNumber);
}

void KqFileListener::FLRecordAdded(KqFile &file, int32_t recordNumber, KqFileRecord &)
{
    FLRecordInserted(file, recordNumber);
}

// Just the new number goes on, so a listener that overrides ActionHandler alone cannot tell that
// the number changed.
void KqFileListener::FLRecordChanged(KqFile &file, int32_t, KqFileRecord &, int32_t newNumber,
                                     KqFileRecord &)
{
    FLRecordModified(file, newNumber);
}

// Goes straight to ActionHandler with a code of its own, as this event has no form that takes a
// number alone.
void KqFileListener::FLRecordReplaced(KqFile &file, int32_t, KqFileRecord &, int32_t newNumber,
                                      KqFileRecord &, bool, bool)
{
    KqWithCallpath("FLRecordReplaced()", kClassName,
                   [&] { ActionHandler(file, kRecordReplaced, newNumber); });
}
