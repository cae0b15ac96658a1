// The library's vector: a standard vector whose first element answers to a
// lower bound (0 unless set) and whose indexed access is range-tested. An
// index outside the vector raises "Index %d out of range; array is from %d
// to %d", the message a user sees whenever a list is indexed wrongly.
#pragma once

#include "kq/core/KqAllocator.h"
#include "kq/core/KqException.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

class KqInputStreamInterface;
class KqOutputStreamInterface;

[[noreturn]] void KqThrowVectorIndexError(int32_t index, int32_t lowerBound, size_t count);

template <class T> class KqVector : public std::vector<T, KqAllocator<T>>
{
public:
    using Base = std::vector<T, KqAllocator<T>>;
    using typename Base::const_iterator;
    using typename Base::const_reference;
    using typename Base::iterator;
    using typename Base::reference;

    KqVector() : m_lowerBound(0) {}
    KqVector(size_t count, int32_t lowerBound, const T &value)
        : Base(count, value), m_lowerBound(lowerBound)
    {
    }
    KqVector(const KqVector &other) = default;
    KqVector &operator=(const KqVector &other) = default;
    virtual ~KqVector() = default;

    int32_t GetLowerBound() const { return m_lowerBound; }
    void SetLowerBound(int32_t lowerBound) { m_lowerBound = lowerBound; }

    reference operator[](int32_t index) { return Base::operator[](CheckedPosition(index)); }
    const_reference operator[](int32_t index) const
    {
        return Base::operator[](CheckedPosition(index));
    }

    // The first block of an empty vector holds 1024 bytes' worth of
    // elements; after that the standard vector doubles.
    void push_back(const T &value)
    {
        ReserveFirstBlock();
        Base::push_back(value);
    }
    void push_back(T &&value)
    {
        ReserveFirstBlock();
        Base::push_back(std::move(value));
    }
    template <class... Args> reference emplace_back(Args &&...args)
    {
        ReserveFirstBlock();
        return Base::emplace_back(std::forward<Args>(args)...);
    }
    using Base::insert;
    iterator insert(const_iterator position, const T &value)
    {
        return Base::insert(FirstBlockPosition(position), value);
    }
    iterator insert(const_iterator position, T &&value)
    {
        return Base::insert(FirstBlockPosition(position), std::move(value));
    }

    // The stream form exists for vectors of 32-bit integers only.
    void WriteAsArray(KqOutputStreamInterface &stream) const;
    void Read(KqInputStreamInterface &stream);

private:
    size_t CheckedPosition(int32_t index) const
    {
        int64_t position = static_cast<int64_t>(index) - m_lowerBound;
        if (position < 0 || static_cast<uint64_t>(position) >= this->size())
            KqThrowVectorIndexError(index, m_lowerBound, this->size());
        return static_cast<size_t>(position);
    }

    void ReserveFirstBlock()
    {
        if (this->capacity() == 0)
            this->reserve(std::max<size_t>(1, 1024 / sizeof(T)));
    }

    // Reserving moves the elements, so the position is taken again.
    const_iterator FirstBlockPosition(const_iterator position)
    {
        if (this->capacity() != 0)
            return position;
        auto offset = position - this->cbegin();
        ReserveFirstBlock();
        return this->cbegin() + offset;
    }

    int32_t m_lowerBound;
};

template <> void KqVector<int32_t>::WriteAsArray(KqOutputStreamInterface &stream) const;
// The same stream form for count 32-bit integers held elsewhere.
void KqWriteInt32Array(KqOutputStreamInterface &stream, const int32_t *elements, size_t count,
                       int32_t lowerBound);
// Reads that form into elements (whose room is kept) and answers its lower
// bound.
int32_t KqReadInt32Array(KqInputStreamInterface &stream,
                         std::vector<int32_t, KqAllocator<int32_t>> &elements);
template <> void KqVector<int32_t>::Read(KqInputStreamInterface &stream);
