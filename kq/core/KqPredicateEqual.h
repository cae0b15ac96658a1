// Compares two objects, given by pointer, with their class's operator==.
#pragma once

template <class T> struct KqPredicateEqual
{
    bool operator()(const T *left, const T *right) const { return *left == *right; }
};
