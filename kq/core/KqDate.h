// A date: a timestamp of which only the date part counts; its time part
// stays at midnight.
#pragma once

#include "kq/core/KqTimestamp.h"

#include <memory>

class KqDate
{
public:
    // 1 January of year 1.
    KqDate() = default;
    // The date part of the timestamp.
    explicit KqDate(const KqTimestamp &timestamp);
    KqDate(const KqDate &other) = default;
    KqDate &operator=(const KqDate &other) = default;
    virtual ~KqDate();
    virtual std::unique_ptr<KqDate> Clone() const;

    bool operator==(const KqDate &other) const { return m_timestamp == other.m_timestamp; }

    const KqTimestamp &GetTimestamp() const { return m_timestamp; }
    KqTimestamp &GetTimestamp() { return m_timestamp; }
    // Takes the timestamp's date part; the time part stays at midnight.
    void SetTimestamp(const KqTimestamp &timestamp);

private:
    KqTimestamp m_timestamp;
};
