// A typed value holder exchanged with a record: a type letter and one value
// of that type.
#pragma once

#include "kq/core/KqDate.h"
#include "kq/core/KqResizableChunk.h"
#include "kq/core/KqString.h"
#include "kq/core/KqTime.h"
#include "kq/core/KqTimestamp.h"
#include "kq/file/KqBlob.h"

#include <cstdint>

// Values of different kinds sit in separate members side by side, and the type letter says which
// one is meant. Copies can be constructed but not assigned.
class KqFieldValue
{
public:
    explicit KqFieldValue(char type = 'A') : m_type(type) {}
    KqFieldValue(const KqFieldValue &other) = default;
    KqFieldValue &operator=(const KqFieldValue &) = delete;
    virtual ~KqFieldValue();

    char GetType() const { return m_type; }
    // Changes the letter only: nothing is converted or cleared, so a value set under the former
    // type stays in its member.
    void SetType(char type) { m_type = type; }

    // These getters hand out the member itself, to be read or filled in place, without checking
    // the type letter.
    KqString &GetString() { return m_string; }
    KqResizableChunk &GetBytes() { return m_bytes; }
    KqBlob &GetBlob() { return m_blob; }
    KqDate &GetDate() { return m_date; }
    KqTime &GetTime() { return m_time; }
    KqTimestamp &GetTimestamp() { return m_timestamp; }

    int32_t m_long = 0;
    int16_t m_short = 0;
    uint16_t m_unsignedShort = 0;
    uint32_t m_unsignedLong = 0;
    double m_number = 0.0;
    bool m_boolean = false;

private:
    char m_type;
    KqString m_string;
    KqResizableChunk m_bytes;
    KqBlob m_blob;
    KqDate m_date;
    KqTime m_time;
    KqTimestamp m_timestamp;
};
