// The one dispatcher every transaction tells of its events: it passes each
// event on to the registered listeners, highest priority first, listeners
// of equal priority in the order they were registered. A priority change
// or a removal asked for during a dispatch waits until the dispatch is over.
#pragma once

#include "kq/index/KqTransactionListener.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

class KqMultiTransactionListener : public virtual KqTransactionListener
{
public:
    KqMultiTransactionListener() = default;
    KqMultiTransactionListener(const KqMultiTransactionListener &) = delete;
    KqMultiTransactionListener &operator=(const KqMultiTransactionListener &) = delete;
    ~KqMultiTransactionListener() override;

    void TLTransactionBegun(KqTransaction &transaction) override;
    void TLFileEntered(KqTransaction &transaction, KqFile &file) override;
    void TLFileLeft(KqTransaction &transaction, KqFile &file, bool committed) override;
    void TLTransactionEnded(KqTransaction &transaction) override;

    void AddTransactionListener(KqTransactionListener &listener, int priority);
    void RemoveTransactionListener(KqTransactionListener &listener);
    void ChangePriority(KqTransactionListener &listener, int priority);
    // Ends a dispatch: applies the priority changes held back meanwhile.
    void ExitListener();

    // The global listener of the process.
    static KqMultiTransactionListener &GetGlobal();

private:
    template <class Call> void Dispatch(const char *method, Call &&call);

    std::multimap<int, KqTransactionListener *, std::greater<int>> m_listeners;
    std::vector<std::pair<int, KqTransactionListener *>> m_pending;
    bool m_inDispatch = false;
};
