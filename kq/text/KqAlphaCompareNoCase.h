// The comparison policy of the text and memo search leaves: texts compare
// without letter case through the library's one case fold.
#pragma once

#include "kq/core/KqCaseFold.h"

#include <cstring>
#include <string>

struct KqAlphaCompareNoCase
{
    static void Fold(std::string &text) { KqFoldText(text); }
    static int Compare(const char *a, const char *b) { return KqCompareNoCase(a, b); }
    static int CompareN(const char *a, const char *b, size_t n) { return KqCompareNoCase(a, b, n); }
    // A plain byte search of one folded text in another.
    static bool Contains(const std::string &folded, const std::string &foldedPart)
    {
        return folded.find(foldedPart) != std::string::npos;
    }
};
