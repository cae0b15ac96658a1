// A time of day: a timestamp of which only the time part counts; its date
// part stays at 1 January of year 1.
#pragma once

#include "kq/core/KqTimestamp.h"

#include <memory>

class KqTimestampFilter;

class KqTime
{
public:
    // Midnight.
    KqTime() = default;
    // The time part of the timestamp.
    explicit KqTime(const KqTimestamp &timestamp);
    KqTime(const KqTime &other) = default;
    KqTime &operator=(const KqTime &other) = default;
    virtual ~KqTime();
    virtual std::unique_ptr<KqTime> Clone() const;

    bool operator==(const KqTime &other) const { return m_timestamp == other.m_timestamp; }

    const KqTimestamp &GetTimestamp() const { return m_timestamp; }
    KqTimestamp &GetTimestamp() { return m_timestamp; }
    // Takes the timestamp's time part; the date part stays at 1 January of
    // year 1.
    void SetTimestamp(const KqTimestamp &timestamp);
    // Reads a text through a display filter (null: the default time
    // filter); the date part stays at 1 January of year 1. Built with the
    // filters, in the data library's file layer.
    void SetTime(const char *text, const KqTimestampFilter *filter);

private:
    KqTimestamp m_timestamp;
};
