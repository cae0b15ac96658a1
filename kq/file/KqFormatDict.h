// A format dictionary: one ini file of "[Format=name]" sections whose
// formats are loaded on demand and kept sorted by name. The file is only
// read, afresh for every operation that needs it (and created empty when
// missing). A dictionary with an empty file name has no file.
#pragma once

#include "kq/core/KqPointerVector.h"
#include "kq/core/KqSortedVector.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFormat.h"

#include <cstdint>
#include <memory>

class KqFormatDict
{
public:
    // With a non-empty name the owner is read, and with loadAll every
    // format of the file is loaded.
    explicit KqFormatDict(const char *dictName = nullptr, bool loadAll = false,
                          char defaultDataType = 'I');
    KqFormatDict(const KqFormatDict &other);
    KqFormatDict &operator=(const KqFormatDict &) = delete;
    virtual ~KqFormatDict();
    virtual std::unique_ptr<KqFormatDict> Clone() const;

    void Init();

    const char *GetName() const { return m_fileName.GetCString(); }
    // The file name becomes the full path of the name.
    void SetName(const char *name);
    const char *GetOwner() const { return m_owner.GetCString(); }
    char GetDefaultDataType() const { return m_defaultDataType; }
    // Reads the key "Owner" of the section "DictionaryInfo".
    void LoadOwner();

    // The names of the file's formats in file order, each ended by a NUL
    // and one more NUL after the last. *names is a block of the library's
    // allocator (or null), replaced by a new one the caller frees.
    void GetAllFormatNames(char **names) const;

    int32_t GetNumLoadedFormats() const { return static_cast<int32_t>(m_formats.size()); }
    // The loaded format at a position in name order.
    KqFormat *GetFormat(int32_t index);
    const char *GetFormatName(int32_t index);
    // The first loaded format whose name equals the name without regard to
    // case, or -1.
    int32_t GetLoadedFormatIndex(const char *name) const;

    // The loaded format of that name, else the one loaded from the file with
    // the default data type; null when the file has none with lines. The
    // dictionary keeps the format.
    KqFormat *GetFormat(const char *formatName);
    // The same for a data type: a loaded format of another type is loaded
    // again with this one. A type of 0 takes any loaded format, and loads a
    // new one with the default data type.
    KqFormat *GetFormat(const char *formatName, char dataType);

    // Loads one format; a format already loaded under that name takes the
    // new content in place. Null when the file has no such format with
    // lines.
    KqFormat *LoadFormat(const char *formatName, char dataType);
    // Loads every format of the file not yet loaded, with reload reads the
    // loaded ones again, and unloads those whose section has gone.
    void LoadAllFormats(bool reload);
    void UnloadFormat(int32_t index);

    static constexpr const char *kInfoSection = "DictionaryInfo";
    static constexpr const char *kOwnerKey = "Owner";

private:
    struct NameIsLess
    {
        bool operator()(const KqFormat *left, const KqFormat *right) const
        {
            return left->GetNameIsLess(*right);
        }
    };
    struct NameIsEqual
    {
        bool operator()(const KqFormat *left, const KqFormat *right) const
        {
            return left->GetNameIsEqual(*right);
        }
    };
    using FormatList = KqSortedVector<KqFormat, KqPointerVector<KqFormat>, NameIsLess, NameIsEqual>;

    bool HasFile() const { return !m_fileName.GetIsEmpty(); }
    // The position of the first loaded format whose name is not less than
    // the name.
    int32_t PlaceOf(const char *name) const;

    KqString m_fileName;
    KqString m_owner;
    FormatList m_formats; // ascending by name, byte by byte
    char m_defaultDataType;
};
