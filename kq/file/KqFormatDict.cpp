/*
 * Keeps the formats of one ini file in a list sorted by name and hands out pointers to them.
 * GetFormat by name looks in the list first and turns to LoadFormat on a miss or a different data
 * type, whereas LoadAllFormats brings the whole list in line with the file. PlaceOf supplies the
 * position for each insertion, which keeps the byte order that its own binary search depends on.
 */
#include "kq/file/KqFormatDict.h"

#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/core/KqFileName.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

const char *const kClassName = "KqFormatDict";

// Dictionaries are only read; the file is created empty when missing.
constexpr int kDictionaryOpenFlags = KQIO_READ | KQIO_SHARE_READ | KQIO_SHARE_WRITE;

KqIniSection *FindSection(KqIniFile &file, const char *name)
{
    int32_t index = file.GetSectionIndex(name, 0, false);
    return index >= 0 ? file.GetSection(index) : nullptr;
}

// The format name of a section name "[Format=name]", or null when the
// section holds no format.
const char *FormatNameOf(const char *sectionName, std::string &name)
{
    // The prefix is compared without regard to case, so "[FORMAT=Sex]" also yields "Sex". The
    // returned pointer refers to the caller's string and holds only until that string changes.
    size_t prefixLength = std::strlen(KqFormat::kSectionPrefix);
    if (sectionName == nullptr ||
        strncasecmp(sectionName, KqFormat::kSectionPrefix, prefixLength) != 0)
        return nullptr;
    name = sectionName + prefixLength;
    if (!name.empty() && name.back() == ']')
        name.pop_back();
    return name.c_str();
}

} // namespace

KqFormatDict::KqFormatDict(const char *dictName, bool loadAll, char defaultDataType)
{
    KqWithCallpath("Constructor(char *sDictName)", kClassName, [&] {
        Init();
        SetName(dictName);
        if (!HasFile())
            return;
        m_defaultDataType = defaultDataType;
        LoadOwner();
        if (loadAll)
            LoadAllFormats(true);
    });
}

KqFormatDict::KqFormatDict(const KqFormatDict &other)
    : m_fileName(other.m_fileName), m_owner(other.m_owner), m_formats(other.m_formats),
      m_defaultDataType(other.m_defaultDataType)
{
}

KqFormatDict::~KqFormatDict() = default;

std::unique_ptr<KqFormatDict> KqFormatDict::Clone() const
{
    return KqWithStdCallpath("Clone()", kClassName,
                             [&] { return std::make_unique<KqFormatDict>(*this); });
}

void KqFormatDict::Init() { m_defaultDataType = 'I'; }

void KqFormatDict::SetName(const char *name)
{
    KqWithCallpath("SetName()", kClassName, [&] {
        if (name == nullptr || *name == '\0') {
            m_fileName.Clear();
            return;
        }
        // The full path is stored because later operations open the file again, and a change of
        // working directory must not lead them elsewhere. Formats already loaded stay in the list.
        KqFileName fileName(name);
        m_fileName = fileName.GetFullPath();
    });
}

void KqFormatDict::LoadOwner()
{
    KqWithCallpath("LoadOwner()", kClassName, [&] {
        m_owner.Clear();
        if (!HasFile())
            return;
        KqIniFile file(GetName(), true, true, kDictionaryOpenFlags);
        KqIniSection *info = FindSection(file, kInfoSection);
        if (info != nullptr)
            m_owner = info->GetString(kOwnerKey, "");
    });
}

void KqFormatDict::GetAllFormatNames(char **names) const
{
    KqWithStdCallpath("GetAllFormatNames()", kClassName, [&] {
        if (!HasFile())
            KqThrowException("Cannot call GetAllFormatNames() on a dictionary without a file",
                             kClassName);
        KqIniFile file(GetName(), true, true, kDictionaryOpenFlags);
        std::string list;
        std::string name;
        for (int32_t i = 0; i < file.GetNumSections(); ++i) {
            if (FormatNameOf(file.GetSectionName(i), name) != nullptr)
                list.append(name).push_back('\0');
        }
        // The names "A" and "BC" give A, NUL, B, C, NUL, NUL: 6 bytes, the last NUL closing the
        // list.
        list.push_back('\0');
        if (list.size() == 1)
            list.push_back('\0'); // no names: two NULs
        char *result = static_cast<char *>(KqAllocate(static_cast<int32_t>(list.size())));
        std::memcpy(result, list.data(), list.size());
        // The caller's old block is freed only once the new one is filled, so a failure before
        // this point leaves *names as it was.
        KqFree(*names);
        *names = result;
    });
}

KqFormat *KqFormatDict::GetFormat(int32_t index)
{
    return KqWithCallpath("GetFormat(long lIndex)", kClassName, [&] { return m_formats[index]; });
}

const char *KqFormatDict::GetFormatName(int32_t index)
{
    return KqWithCallpath("GetFormatName()", kClassName,
                          [&] { return m_formats[index]->GetName(); });
}

// Linear, because the list is sorted by bytes: "Zeta" stands before "alpha" there, so a binary
// search could not ignore case. Names that differ only in case can both be loaded.
int32_t KqFormatDict::GetLoadedFormatIndex(const char *name) const
{
    return KqWithCallpath("GetLoadedFormatIndex()", kClassName, [&]() -> int32_t {
        if (name == nullptr)
            return -1;
        for (int32_t i = 0; i < GetNumLoadedFormats(); ++i) {
            if (strcasecmp(m_formats[i]->GetName(), name) == 0)
                return i;
        }
        return -1;
    });
}

KqFormat *KqFormatDict::GetFormat(const char *formatName)
{
    return KqWithCallpath("GetFormat(char *sFormatName)", kClassName, [&] {
        int32_t index = GetLoadedFormatIndex(formatName);
        if (index >= 0)
            return m_formats[index];
        return LoadFormat(formatName, m_defaultDataType);
    });
}

KqFormat *KqFormatDict::GetFormat(const char *formatName, char dataType)
{
    return KqWithCallpath("GetFormat(char *sFormatName, char cType)", kClassName, [&] {
        int32_t index = GetLoadedFormatIndex(formatName);
        if (index >= 0) {
            if (dataType == 0 || m_formats[index]->GetDataType() == dataType)
                return m_formats[index];
            // The format leaves the list before its replacement is read, so when the file has no
            // such format with lines the result is null and the old one is unloaded as well.
            UnloadFormat(index);
        }
        return LoadFormat(formatName, dataType != 0 ? dataType : m_defaultDataType);
    });
}

// With "Alpha" and "Gamma" loaded, "Beta" gives 1 and "Zeta" gives 2, the end, so callers check
// the bound and the name before they take it as a hit. Renaming a listed format would break the
// search.
int32_t KqFormatDict::PlaceOf(const char *name) const
{
    auto place = std::lower_bound(m_formats.begin(), m_formats.end(), name,
                                  [](const KqFormat *format, const char *sought) {
                                      return std::strcmp(format->GetName(), sought) < 0;
                                  });
    return static_cast<int32_t>(place - m_formats.begin());
}

KqFormat *KqFormatDict::LoadFormat(const char *formatName, char dataType)
{
    return KqWithStdCallpath("LoadFormat()", kClassName, [&]() -> KqFormat * {
        if (!HasFile())
            return nullptr;
        auto format = std::make_unique<KqFormat>(formatName, GetName(), dataType);
        // A missing section and one without lines look the same here, and neither enters the list.
        if (format->GetNumLines() == 0)
            return nullptr;
        // Asks with the format's own name, since a trailing bracket in formatName has been dropped
        // by now.
        int32_t place = PlaceOf(format->GetName());
        if (place < GetNumLoadedFormats() && m_formats[place]->GetNameIsEqual(*format)) {
            // Replaced in place: whoever holds the loaded format sees the new content.
            *m_formats[place] = *format;
            return m_formats[place];
        }
        m_formats.insert(m_formats.begin() + place, format.get());
        return format.release();
    });
}

// With A and C loaded and A and B in the file, A is flagged and B is inserted at 1 in both the
// list and the flags. That gives A, B, C with true, true, false, and the last loop unloads C.
void KqFormatDict::LoadAllFormats(bool reload)
{
    KqWithStdCallpath("LoadAllFormats()", kClassName, [&] {
        if (!HasFile())
            return;
        KqIniFile file(GetName(), true, true, kDictionaryOpenFlags);
        KqIniSection *caseSection = FindSection(file, KqFormat::kCaseSection);
        KqIniSection *editableSection = FindSection(file, KqFormat::kEditableSection);
        KqIniSection *dataTypeSection = FindSection(file, KqFormat::kDataTypeSection);

        // One flag per loaded format, kept in step with the list: set for
        // those whose section is still in the file.
        std::vector<bool> inFile(m_formats.size(), false);
        std::string name;
        for (int32_t i = 0; i < file.GetNumSections(); ++i) {
            if (FormatNameOf(file.GetSectionName(i), name) == nullptr)
                continue;
            KqIniSection &section = *file.GetSection(i);
            int32_t place = PlaceOf(name.c_str());
            if (place < GetNumLoadedFormats() && name == m_formats[place]->GetName()) {
                KqFormat &loaded = *m_formats[place];
                // The data type section is withheld so that the format keeps the type it was
                // loaded with, also one requested through GetFormat. Read sets the same name
                // again, so the format's place stays right.
                if (reload)
                    loaded.Read(section, loaded.GetDataType(), caseSection, editableSection,
                                nullptr);
                inFile[static_cast<size_t>(place)] = true;
                continue;
            }
            auto format = std::make_unique<KqFormat>();
            // Unlike LoadFormat, this path also lists a format whose section has no lines.
            format->Read(section, m_defaultDataType, caseSection, editableSection, dataTypeSection);
            m_formats.insert(m_formats.begin() + place, format.get());
            format.release();
            inFile.insert(inFile.begin() + place, true);
        }
        // Runs backwards, because each unloading shifts the positions behind it; those still to be
        // visited keep matching their flags.
        for (int32_t i = GetNumLoadedFormats() - 1; i >= 0; --i) {
            if (!inFile[static_cast<size_t>(i)])
                UnloadFormat(i);
        }
    });
}

void KqFormatDict::UnloadFormat(int32_t index)
{
    KqWithCallpath("UnloadFormat()", kClassName, [&] {
        (void)m_formats[index]; // refuses an index outside the list
        // The range is half-open, so exactly one format goes. Those behind it move down by one,
        // and indexes a caller took earlier no longer fit them.
        m_formats.Erase(m_formats.begin() + index, m_formats.begin() + index + 1);
    });
}
