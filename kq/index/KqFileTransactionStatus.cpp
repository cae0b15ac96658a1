/*
 * Keeps the status record of one transaction and moves it between states that are single
 * characters. A new record is Ready; Building is an optional step before Committing, and from
 * Committing it ends as Committed, Failed or Rolled Back, though a Ready record may also be rolled
 * back directly. Each transition checks the current state before it changes anything, so a refused
 * call leaves the record as it was. Read and Write carry the record through a stream in one fixed
 * field order, and Stabilize settles a record that was left unfinished or in an examining state.
 */
#include "kq/index/KqFileTransactionStatus.h"

#include "kq/core/KqException.h"
#include "kq/core/KqInputStreamInterface.h"
#include "kq/core/KqOutputStreamInterface.h"

#include <cstring>

namespace {
constexpr const char *kClassName = "KqFileTransactionStatus";
// The states Read accepts. A new state needs a place here and a case in GetStatusString, or it is
// refused on reading or has no name.
constexpr const char *kStates = ".kK?CcRrFf";

void ReadTime(KqInputStreamInterface &stream, KqTimestamp &time)
{
    // The base value replaces the old time first, so nothing of it can remain beside the day and
    // milliseconds set next.
    time.SetString(KqFileTransactionStatus::kNoTime);
    time.SetJulianDayFromCalendarStart(static_cast<int32_t>(stream.ReadUnsignedLong()));
    time.SetTimeInMilliseconds(static_cast<int32_t>(stream.ReadUnsignedLong()));
}

// Must mirror ReadTime: the day, then the milliseconds since midnight, so 01:00 is stored as
// 3600000 in the second number.
void WriteTime(KqOutputStreamInterface &stream, const KqTimestamp &time)
{
    stream.WriteUnsignedLong(static_cast<uint32_t>(time.GetJulianDayFromCalendarStart()));
    stream.WriteUnsignedLong(static_cast<uint32_t>(time.GetTimeInMilliseconds()));
}
} // namespace

KqFileTransactionStatus::KqFileTransactionStatus(uint32_t number, const char *description,
                                                 const KqTimestamp *start)
    : m_state('K'), m_number(number), m_description(description)
{
    if (start != nullptr)
        m_start = *start;
    else
        m_start.Now(false);
    // Marks a transaction that has not ended; Building and Committing leave this value in place.
    m_end.SetString(kNoTime);
}

const char *KqFileTransactionStatus::GetStatusString() const
{
    return KqWithCallpath("GetStatusString()", kClassName, [&]() -> const char * {
        switch (m_state) {
        case 'K':
            return "Ready";
        case '.':
            return "Building";
        case '?':
            return "Committing";
        case 'C':
            return "Committed";
        case 'F':
            return "Failed";
        case 'R':
            return "Rolled Back";
        case 'k':
            return "Ready (Examining)";
        case 'c':
            return "Committed (Examining)";
        case 'f':
            return "Failed (Examining)";
        case 'r':
            return "Rolled Back (Examining)";
        default:
            // Read admits just the characters of kStates and the transitions set only named
            // states, so this catches a state that was added without a name.
            KqThrowException("Unknown transaction status '%c' (%d)", kClassName, m_state,
                             static_cast<int>(m_state));
        }
    });
}

void KqFileTransactionStatus::Building()
{
    KqWithCallpath("Building()", kClassName, [&] {
        if (m_state != 'K')
            KqThrowException("Cannot begin building when in \"%s\" state", kClassName,
                             GetStatusString());
        m_state = '.';
    });
}

void KqFileTransactionStatus::Committing()
{
    KqWithCallpath("Committing()", kClassName, [&] {
        // Building may be skipped: both K and . lead to ?.
        if (m_state != 'K' && m_state != '.')
            KqThrowException("Cannot begin committing when in \"%s\" state", kClassName,
                             GetStatusString());
        m_state = '?';
    });
}

void KqFileTransactionStatus::Committed(const KqTimestamp &time)
{
    KqWithCallpath("Committed()", kClassName, [&] {
        if (m_state != '?')
            KqThrowException("Cannot end committing when in \"%s\" state", kClassName,
                             GetStatusString());
        m_state = 'C';
        m_end = time;
    });
}

// Only a transaction that is committing can fail; one that is still Ready or Building is refused.
void KqFileTransactionStatus::Failing(const KqTimestamp &time)
{
    KqWithCallpath("Failing()", kClassName, [&] {
        if (m_state != '?')
            KqThrowException("Cannot begin failing when in \"%s\" state", kClassName,
                             GetStatusString());
        m_state = 'F';
        m_end = time;
    });
}

void KqFileTransactionStatus::Rolledback(const KqTimestamp &time, bool quiet)
{
    KqWithCallpath("Rolledback()", kClassName, [&] {
        // A committed transaction stays committed: its changes are in the
        // file and nothing here takes them back.
        if (m_state != 'K' && m_state != '?') {
            if (quiet)
                return;
            KqThrowException("Cannot rollback a transaction which is \"%s\"", "KqTransactionStatus",
                             GetStatusString());
        }
        m_state = 'R';
        m_end = time;
    });
}

// Settles a record whose work was interrupted or that was being examined. No transition here sets
// k, c, f or r, so they arrive through Read. A record already in K, C, F or R throws, so a second
// call in a row fails.
void KqFileTransactionStatus::Stabilize(const KqTimestamp &time)
{
    KqWithCallpath("Stabilize()", kClassName, [&] {
        switch (m_state) {
        case '.':
        case 'k':
            m_state = 'K';
            break;
        case '?':
            // An interrupted commit counts as committed and ends at the given time; c, f and r
            // keep the end time they already carry.
            m_state = 'C';
            m_end = time;
            break;
        case 'c':
            m_state = 'C';
            break;
        case 'f':
            m_state = 'F';
            break;
        case 'r':
            m_state = 'R';
            break;
        default:
            KqThrowException("Unable to examine transaction in state \"%s\"", kClassName,
                             GetStatusString());
        }
    });
}

void KqFileTransactionStatus::Read(KqInputStreamInterface &stream)
{
    KqWithCallpath("Read()", kClassName, [&] {
        if (stream.ReadShort() != kVersion)
            KqThrowException("Unknown version", kClassName);
        char state = 0;
        stream.Read(&state, 1, true);
        // The NUL needs its own test, because strchr also finds the terminator of kStates and
        // would accept it.
        if (state == '\0' || std::strchr(kStates, state) == nullptr)
            KqThrowException("Status character '%c' (%d) is not recognized", kClassName, state,
                             static_cast<int>(state));
        m_state = state;
        ReadTime(stream, m_start);
        ReadTime(stream, m_end);
        m_number = stream.ReadUnsignedLong();
        m_description.Clear();
        stream.ReadString(m_description, '\0');
    });
}

// The order must match Read. The fields before the description take 2 + 1 + 8 + 8 + 4 = 23 bytes.
void KqFileTransactionStatus::Write(KqOutputStreamInterface &stream) const
{
    KqWithCallpath("Write()", kClassName, [&] {
        stream.WriteShort(kVersion);
        stream.Write(&m_state, 1);
        WriteTime(stream, m_start);
        WriteTime(stream, m_end);
        stream.WriteUnsignedLong(m_number);
        stream.WriteString(m_description, true);
    });
}
