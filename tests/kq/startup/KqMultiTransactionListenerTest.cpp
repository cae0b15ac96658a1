/*
 * Checks the order in which the global transaction dispatcher calls its listeners, and that one
 * may remove itself while being called. Recorders append their name and the event to a vector
 * shared by the test, so one comparison covers both who was told and when. An empty transaction on
 * a one-record scratch file sets off the begin and end notices.
 */
#include "kq/index/KqMultiTransactionListener.h"

#include "IndexTestFiles.h"

#include "kq/index/KqTransactionOld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Recorder : public KqTransactionListener
{
public:
    Recorder(std::vector<std::string> &calls, const char *name) : m_calls(calls), m_name(name) {}
    void TLTransactionBegun(KqTransaction &) override { m_calls.push_back(m_name + " begun"); }
    void TLTransactionEnded(KqTransaction &) override { m_calls.push_back(m_name + " ended"); }

private:
    // A reference, so the vector must outlive the recorder; the tests declare it first.
    std::vector<std::string> &m_calls;
    std::string m_name;
};

TEST(KqMultiTransactionListenerTest, HigherPrioritiesHearFirstAndTiesInOrder)
{
    ScratchDir scratch;
    std::string path = indextest::WriteTextFile(scratch, "data", {{"Id", 'I', 3}}, {{"1"}});
    TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
    std::vector<std::string> calls;
    Recorder first(calls, "first"), high(calls, "high"), second(calls, "second");
    KqMultiTransactionListener &global = KqMultiTransactionListener::GetGlobal();
    // Priorities 5, 10, 5 are added in that order: high goes first, then the two fives as they
    // were added.
    global.AddTransactionListener(first, 5);
    global.AddTransactionListener(high, 10);
    global.AddTransactionListener(second, 5);
    file.EndTransaction(file.BeginTransaction(false));
    EXPECT_EQ(calls, (std::vector<std::string>{"high begun", "first begun", "second begun",
                                               "high ended", "first ended", "second ended"}));
    calls.clear();
    // Moves second from 5 to 20, past high's 10, without registering it again.
    global.ChangePriority(second, 20);
    file.EndTransaction(file.BeginTransaction(false));
    EXPECT_EQ(calls.front(), "second begun");
    Recorder stranger(calls, "stranger");
    EXPECT_KQ_MESSAGE(global.ChangePriority(stranger, 1),
                      "Given transaction listener is not registered");
    // The dispatcher is global while the recorders are locals, so each must be taken out before it
    // is destroyed.
    for (Recorder *listener : {&first, &high, &second})
        global.RemoveTransactionListener(*listener);
}

// A listener that leaves the dispatcher when it hears that a transaction
// began, as one that serves a single transaction would.
class Leaver : public Recorder
{
public:
    using Recorder::Recorder;
    void TLTransactionBegun(KqTransaction &transaction) override
    {
        // Recorded before leaving, so the log shows that the notice arrived.
        Recorder::TLTransactionBegun(transaction);
        KqMultiTransactionListener::GetGlobal().RemoveTransactionListener(*this);
    }
};

TEST(KqMultiTransactionListenerTest, AListenerThatLeavesDuringANotificationSpoilsNoOther)
{
    ScratchDir scratch;
    std::string path = indextest::WriteTextFile(scratch, "data", {{"Id", 'I', 3}}, {{"1"}});
    TXDFile file(path.c_str(), KQIO_READ | KQIO_WRITE);
    std::vector<std::string> calls;
    Recorder first(calls, "first"), last(calls, "last");
    Leaver leaver(calls, "leaver");
    KqMultiTransactionListener &global = KqMultiTransactionListener::GetGlobal();
    global.AddTransactionListener(first, 10);
    global.AddTransactionListener(leaver, 5);
    global.AddTransactionListener(last, 5);
    // At 20 the leaver is told first, so its removal happens while first and last are still
    // waiting for the same notice.
    global.ChangePriority(leaver, 20);
    file.EndTransaction(file.BeginTransaction(false));
    EXPECT_EQ(calls, (std::vector<std::string>{"leaver begun", "first begun", "last begun",
                                               "first ended", "last ended"}));
    // The leaver is absent here because it removed itself during the begin notice.
    for (Recorder *listener : {&first, &last})
        global.RemoveTransactionListener(*listener);
}

} // namespace
