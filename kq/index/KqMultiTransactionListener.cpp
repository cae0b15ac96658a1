/*
 * Every event method goes through Dispatch, one walk over a multimap sorted by falling priority.
 * Listeners may call back into this object during the walk, so m_inDispatch makes removals leave
 * an empty entry and priority changes wait in m_pending. ExitListener, which ends each completed
 * walk, clears the flag, then drops the empty entries and applies the waiting changes in the order
 * they were asked for.
 */
#include "kq/index/KqMultiTransactionListener.h"

#include "kq/core/KqException.h"

namespace {
constexpr const char *kClassName = "KqMultiTransactionListener";
} // namespace

KqMultiTransactionListener::~KqMultiTransactionListener() = default;

KqMultiTransactionListener &KqMultiTransactionListener::GetGlobal()
{
    static KqMultiTransactionListener global;
    return global;
}

template <class Call> void KqMultiTransactionListener::Dispatch(const char *method, Call &&call)
{
    KqWithCallpath(method, kClassName, [&] {
        // A listener that raises stops the walk; the pending changes wait
        // for the next dispatch that completes.
        m_inDispatch = true;
        for (auto &entry : m_listeners)
            if (entry.second != nullptr)
                call(*entry.second);
        ExitListener();
    });
}

void KqMultiTransactionListener::TLTransactionBegun(KqTransaction &transaction)
{
    Dispatch("TLTransactionBegun()",
             [&](KqTransactionListener &listener) { listener.TLTransactionBegun(transaction); });
}

void KqMultiTransactionListener::TLFileEntered(KqTransaction &transaction, KqFile &file)
{
    Dispatch("TLFileEntered()",
             [&](KqTransactionListener &listener) { listener.TLFileEntered(transaction, file); });
}

void KqMultiTransactionListener::TLFileLeft(KqTransaction &transaction, KqFile &file,
                                            bool committed)
{
    Dispatch("TLFileLeft()", [&](KqTransactionListener &listener) {
        listener.TLFileLeft(transaction, file, committed);
    });
}

void KqMultiTransactionListener::TLTransactionEnded(KqTransaction &transaction)
{
    Dispatch("TLTransactionEnded()",
             [&](KqTransactionListener &listener) { listener.TLTransactionEnded(transaction); });
}

void KqMultiTransactionListener::AddTransactionListener(KqTransactionListener &listener,
                                                        int priority)
{
    // Adding is not held back, since inserting leaves multimap iterators valid. A listener added
    // during a walk is still reached by it when its priority is equal to or below the current
    // one's, as equal keys go in behind.
    m_listeners.emplace(priority, &listener);
}

void KqMultiTransactionListener::RemoveTransactionListener(KqTransactionListener &listener)
{
    for (auto entry = m_listeners.begin(); entry != m_listeners.end(); ++entry) {
        if (entry->second == &listener) {
            // During a dispatch the entry stays, empty, so that the walk
            // goes on from it; the end of the dispatch takes it out.
            if (m_inDispatch)
                entry->second = nullptr;
            else
                m_listeners.erase(entry);
            // Returns at once, because an erased iterator cannot be advanced. A listener
            // registered twice loses only its entry of higher priority.
            return;
        }
    }
}

void KqMultiTransactionListener::ChangePriority(KqTransactionListener &listener, int priority)
{
    KqWithCallpath("ChangePriority()", kClassName, [&] {
        bool registered = false;
        for (auto &entry : m_listeners)
            registered = registered || entry.second == &listener;
        if (!registered)
            KqThrowException("Given transaction listener is not registered", kClassName);
        // Outside a dispatch the change joins the list too and ExitListener applies it at once, so
        // both cases share one path.
        m_pending.emplace_back(priority, &listener);
        if (!m_inDispatch)
            ExitListener();
    });
}

void KqMultiTransactionListener::ExitListener()
{
    KqWithCallpath("ExitListener()", kClassName, [&] {
        // The flag must fall first, so that RemoveTransactionListener below erases the entry
        // instead of just emptying it.
        m_inDispatch = false;
        std::erase_if(m_listeners, [](const auto &entry) { return entry.second == nullptr; });
        for (const auto &change : m_pending) {
            // A listener removed since its change was asked for stays out.
            bool registered = false;
            for (auto &entry : m_listeners)
                registered = registered || entry.second == change.second;
            if (!registered)
                continue;
            RemoveTransactionListener(*change.second);
            // The listener goes in behind others already at that priority. With changes to 5 and
            // then to 9 waiting, it moves to 5 and then to 9, so the last one wins.
            m_listeners.emplace(change.first, change.second);
        }
        m_pending.clear();
    });
}
