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
    m_listeners.emplace(priority, &listener);
}

void KqMultiTransactionListener::RemoveTransactionListener(KqTransactionListener &listener)
{
    for (auto entry = m_listeners.begin(); entry != m_listeners.end(); ++entry) {
        if (entry->second == &listener) {
            m_listeners.erase(entry);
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
        m_pending.emplace_back(priority, &listener);
        if (!m_inDispatch)
            ExitListener();
    });
}

void KqMultiTransactionListener::ExitListener()
{
    KqWithCallpath("ExitListener()", kClassName, [&] {
        m_inDispatch = false;
        for (const auto &change : m_pending) {
            RemoveTransactionListener(*change.second);
            m_listeners.emplace(change.first, change.second);
        }
        m_pending.clear();
    });
}
