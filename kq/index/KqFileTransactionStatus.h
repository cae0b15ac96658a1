// The status record of one logged transaction: its state, its start time
// (which is also its id), its end time, a number and a description.
//
// Stored form (little-endian):
//   int16   version 540
//   char    state: K Ready, . Building, ? Committing, C Committed, F Failed,
//           R Rolled Back; k c f r the examining forms of K C F R
//   uint32  start day (day number from 1 January of year 1), uint32 start
//           milliseconds since midnight; the same for the end time
//   uint32  number
//   the description and a NUL
#pragma once

#include "kq/core/KqString.h"
#include "kq/core/KqTimestamp.h"

#include <cstdint>

class KqInputStreamInterface;
class KqOutputStreamInterface;

class KqFileTransactionStatus
{
public:
    static constexpr int16_t kVersion = 540;
    static constexpr const char *kNoTime = "00010101000000000";

    KqFileTransactionStatus(uint32_t number = 0, const char *description = nullptr,
                            const KqTimestamp *start = nullptr);

    void Building();
    void Committing();
    // The commit applied every action.
    void Committed(const KqTimestamp &time);
    void Failing(const KqTimestamp &time);
    // Quietly, a state that cannot be rolled back stays as it is.
    void Rolledback(const KqTimestamp &time, bool quiet);
    void Stabilize(const KqTimestamp &time);
    const char *GetStatusString() const;

    void Read(KqInputStreamInterface &stream);
    void Write(KqOutputStreamInterface &stream) const;

    char GetState() const { return m_state; }
    const KqTimestamp &GetStartTime() const { return m_start; }
    const KqTimestamp &GetEndTime() const { return m_end; }
    uint32_t GetNumber() const { return m_number; }
    const char *GetDescription() const { return m_description; }

private:
    char m_state;
    KqTimestamp m_start;
    KqTimestamp m_end;
    uint32_t m_number;
    KqString m_description;
};
