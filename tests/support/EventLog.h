// One line of a test's event log: the event's name and its numbers, so that
// a whole sequence of events compares as a list of strings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

inline std::string Str(const char *Name, std::initializer_list<int32_t> Args)
{
    std::string S = Name;
    for (int32_t A : Args)
        S += " " + std::to_string(A);
    return S;
}
