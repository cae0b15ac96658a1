// A vector of pointers that owns what they point to: erasing an element or
// destroying the vector deletes it, and copies are deep. Only Erase and the
// destructor delete elements; the standard vector's own erase, clear and
// resize drop pointers without deleting, so callers empty a pointer vector
// with Erase first.
#pragma once

#include "kq/core/KqVector.h"

#include <exception>

template <class T> class KqPointerVector : public KqVector<T *>
{
public:
    using Base = KqVector<T *>;
    using typename Base::iterator;

    KqPointerVector() = default;
    // count slots, each a copy of the prototype, or null without one.
    KqPointerVector(size_t count, int32_t lowerBound, const T *prototype)
        : Base(count, lowerBound, nullptr)
    {
        if (prototype == nullptr)
            return;
        try {
            for (T *&slot : *this)
                slot = CopyOf(prototype);
        } catch (...) {
            DeleteAll();
            throw;
        }
    }
    KqPointerVector(const KqPointerVector &other) : Base(other)
    {
        try {
            InplaceCopy();
        } catch (...) {
            DeleteAll(); // the copies made so far; the rest are null
            throw;
        }
    }
    KqPointerVector &operator=(const KqPointerVector &other)
    {
        if (this != &other) {
            Erase();
            this->SetLowerBound(other.GetLowerBound());
            Copy(other);
        }
        return *this;
    }
    ~KqPointerVector() override { DeleteAll(); }

    // Replaces every non-null pointer by a copy of its element. When a copy
    // fails, the slots not yet copied become null, so that the vector never
    // deletes elements it shares with another.
    void InplaceCopy()
    {
        KqWithCallpath("InplaceCopy()", "KqPointerVector", [&] {
            auto slot = this->begin();
            try {
                for (; slot != this->end(); ++slot) {
                    if (*slot != nullptr)
                        *slot = CopyOf(*slot);
                }
            } catch (...) {
                std::fill(slot, this->end(), nullptr);
                throw;
            }
        });
    }

    // Appends a copy of each of the other's elements, in order.
    void Copy(const KqPointerVector &other)
    {
        KqWithStdCallpath("Copy()", "KqPointerVector", [&] {
            this->reserve(this->size() + other.size());
            for (const T *element : other)
                this->push_back(element != nullptr ? CopyOf(element) : nullptr);
        });
    }

    // Deletes the elements of the range, then removes the range.
    iterator Erase(iterator first, iterator last)
    {
        for (iterator it = first; it != last; ++it) {
            T *element = *it;
            *it = nullptr;
            delete element;
        }
        return this->erase(first, last);
    }
    void Erase() { Erase(this->begin(), this->end()); }

private:
    static T *CopyOf(const T *element)
    {
        if constexpr (requires { element->Clone().release(); })
            return static_cast<T *>(element->Clone().release());
        else if constexpr (requires { element->Clone(); })
            return static_cast<T *>(element->Clone());
        else
            return new T(*element);
    }

    void DeleteAll() noexcept
    {
        for (T *&slot : *this) {
            try {
                delete slot;
            } catch (...) {
                // An element that fails to go must not stop the others.
            }
            slot = nullptr;
        }
        this->clear();
    }
};
