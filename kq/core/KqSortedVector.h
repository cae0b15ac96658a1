// A vector kept in ascending order under a less-than predicate, searched by
// bisection. Equal elements are allowed: a new one goes before those already
// present. Callers that want one element per key Find first and update the
// element found.
#pragma once

#include "kq/core/KqPointerVector.h"
#include "kq/core/KqPredicateEqual.h"
#include "kq/core/KqPredicateLess.h"

#include <algorithm>

template <class T, class Base = KqPointerVector<T>, class Less = KqPredicateLess<T>,
          class Equal = KqPredicateEqual<T>>
class KqSortedVector : public Base
{
public:
    using value_type = typename Base::value_type;
    using iterator = typename Base::iterator;
    using const_iterator = typename Base::const_iterator;

    KqSortedVector() = default;
    KqSortedVector(Less less, Equal equal) : m_less(less), m_equal(equal) {}
    ~KqSortedVector() override = default;

    // Inserts before the first element that is not less than the new one.
    iterator Insert(const value_type &element)
    {
        return this->insert(LowerBound(element), element);
    }

    // The element equal to the one sought, or end() when there is none.
    iterator Find(const value_type &element)
    {
        iterator found = LowerBound(element);
        if (found != this->end() && m_equal(*found, element))
            return found;
        return this->end();
    }
    const_iterator Find(const value_type &element) const
    {
        return const_cast<KqSortedVector *>(this)->Find(element);
    }

private:
    iterator LowerBound(const value_type &element)
    {
        return std::lower_bound(this->begin(), this->end(), element,
                                [this](const value_type &left, const value_type &right) {
                                    return m_less(left, right);
                                });
    }

    Less m_less;
    Equal m_equal;
};
