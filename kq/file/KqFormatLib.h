// The format library: an ordered list of format dictionaries in which a
// field looks its format up by name. In the earlier-wins mode a dictionary
// added later never overrides a format of an earlier one; otherwise a
// dictionary added later takes over the names it defines.
#pragma once

#include "kq/core/KqPointerVector.h"
#include "kq/file/KqFormatDict.h"

#include <cstdint>

class KqFormat;

class KqFormatLib
{
public:
    // With a name, that dictionary is added (not loaded, default type "A").
    explicit KqFormatLib(const char *dictName = nullptr, bool earlierWins = true);
    KqFormatLib(const KqFormatLib &) = delete;
    KqFormatLib &operator=(const KqFormatLib &) = delete;
    virtual ~KqFormatLib();

    void Init();
    bool GetEarlierWins() const { return m_earlierWins; }

    // Adds the dictionary last, replacing one of the same file. A missing
    // file gives a dictionary without formats (default type "I"); the answer
    // is whether the file existed.
    bool AddDictionary(const char *dictName, bool loadAll, char defaultDataType);
    int32_t GetNumDictionaries() const { return static_cast<int32_t>(m_dictionaries.size()); }
    KqFormatDict *GetDictionary(int32_t index);
    const char *GetDictionaryName(int32_t index);
    // The first dictionary whose file name is exactly the text; none, nothing.
    void RemoveDictionary(const char *unloadName);
    void RemoveDictionary(int32_t dictIndex);

    // The format of that name from the dictionary that wins, or null. The
    // dictionary keeps it.
    KqFormat *GetFormat(const char *formatName);
    KqFormat *GetFormat(const char *formatName, char dataType);

private:
    template <class Lookup> KqFormat *Find(const char *formatName, Lookup lookup);

    KqPointerVector<KqFormatDict> m_dictionaries; // in the order they were added
    bool m_earlierWins;
};
