// Orders sort records by their first n bytes as unsigned bytes (memcmp);
// the bytes after them never take part.
#pragma once

#include "kq/index/KqSortCriterion.h"

#include <cstdint>
#include <cstring>

class KqSortCKey : public KqSortCriterion
{
public:
    explicit KqSortCKey(uint32_t length) : m_length(length) {}
    bool IsEqualTo(const void *a, const void *b) const override
    {
        return std::memcmp(a, b, m_length) == 0;
    }
    bool IsLessThan(const void *a, const void *b) const override
    {
        return std::memcmp(a, b, m_length) < 0;
    }
    bool IsGreaterThan(const void *a, const void *b) const override
    {
        return std::memcmp(a, b, m_length) > 0;
    }
    KqSortCriterion *Clone() const override { return new KqSortCKey(m_length); }
    uint32_t GetLength() const { return m_length; }

private:
    uint32_t m_length;
};
