// A predicate made of a member function: calls that function of the first
// object with the second, for example a comparison by name.
#pragma once

#include <type_traits>

template <class T, auto Member> struct KqPredicateMbrPtr
{
    bool operator()(const T *left, const T *right) const
    {
        if constexpr (std::is_invocable_v<decltype(Member), const T *, const T *>)
            return (left->*Member)(right);
        else
            return (left->*Member)(*right);
    }
};
