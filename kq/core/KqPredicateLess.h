// Orders two objects, given by pointer, by their class's operator<.
#pragma once

template <class T> struct KqPredicateLess
{
    bool operator()(const T *left, const T *right) const { return *left < *right; }
};
