// The allocator of every library vector: its blocks come from KqAllocate, so
// a vector that cannot grow raises KqMemoryException.
#pragma once

#include "kq/core/KqAlloc.h"

#include <cstddef>
#include <cstdint>
#include <new>

template <class T> class KqAllocator
{
public:
    using value_type = T;

    KqAllocator() noexcept = default;
    template <class U> KqAllocator(const KqAllocator<U> &) noexcept {}
    virtual ~KqAllocator() = default;

    T *allocate(size_t count)
    {
        // KqAllocate takes a signed 32-bit byte count.
        if (count > max_size())
            throw std::bad_array_new_length();
        return static_cast<T *>(KqAllocate(static_cast<int32_t>(count * sizeof(T))));
    }
    void deallocate(T *block, size_t) noexcept { KqFree(block); }

    size_t max_size() const noexcept { return INT32_MAX / sizeof(T); }

    template <class U> bool operator==(const KqAllocator<U> &) const noexcept { return true; }
};
