// A set of texts ordered byte by byte: every capital sorts before every
// lower-case letter, and a text before its extensions.
#pragma once

#include "grid/support/TtsTypedSet.h"

#include <string>

inline TtsSetOrder TtsStringOrder(const std::string &key, const std::string &item)
{
    // char_traits<char> compares as unsigned bytes.
    int c = key.compare(item);
    return c == 0 ? ordEqual : c < 0 ? ordSmaller : ordLarger;
}

using TtsStringSetNode = TtsTypedSetNode<std::string, TtsStringOrder>;

class TtsStringSet : public TtsTypedSet<TtsStringSetNode, std::string>
{};
