/*
 * Translates stored values to labels and back through an ordered list of lines, and fills that
 * list from ini sections. LoadFormat opens a dictionary file and finds the section itself, while
 * Read takes a section its caller already has. Both settle the name first, then the data type and
 * flags kept under that name, and last the lines, which AddLine builds with the data type in
 * force. Format searches by value and UnFormat by label, and the first matching line wins.
 */
#include "kq/file/KqFormat.h"

#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIOInterface.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"

#include <cstring>
#include <memory>
#include <strings.h>

namespace {

const char *const kClassName = "KqFormat";

// Dictionaries are only read; the file is created empty when missing.
constexpr int kDictionaryOpenFlags = KQIO_READ | KQIO_SHARE_READ | KQIO_SHARE_WRITE;

// The section of that name, or null; never adds one.
KqIniSection *FindSection(KqIniFile &file, const char *name)
{
    int32_t index = file.GetSectionIndex(name, 0, false);
    return index >= 0 ? file.GetSection(index) : nullptr;
}

// The first character of the format's entry in the data type section, or
// the default when there is no such entry or it is empty.
char DataTypeOf(KqIniSection *dataTypeSection, const char *formatName, char defaultType)
{
    if (dataTypeSection == nullptr)
        return defaultType;
    const char *value = dataTypeSection->GetString(formatName, "");
    return value[0] != '\0' ? value[0] : defaultType;
}

// Both flags count as true when their section or the format's entry is missing.
bool FlagOf(KqIniSection *section, const char *formatName)
{
    return section == nullptr || section->GetBool(formatName, true);
}

} // namespace

KqFormat::KqFormat() { Init(); }

KqFormat::KqFormat(const char *formatName, const char *dictionaryFileName, char dataType)
{
    KqWithCallpath("Constructor(char *sFormatName)", kClassName, [&] {
        Init();
        SetName(formatName);
        m_dataType = dataType;
        LoadFormat(dictionaryFileName, formatName, dataType);
    });
}

KqFormat::KqFormat(const KqFormat &other)
{
    KqWithCallpath("Constructor(KqFormat &rhs)", kClassName, [&] { Copy(other); });
}

KqFormat &KqFormat::operator=(const KqFormat &other)
{
    KqWithCallpath("operator=()", kClassName, [&] {
        // Self-assignment must stop here, because DeleteAllLines would empty the source before
        // Copy reads it.
        if (this == &other)
            return;
        DeleteAllLines();
        Copy(other);
    });
    return *this;
}

KqFormat::~KqFormat() = default;

std::unique_ptr<KqFormat> KqFormat::Clone() const
{
    return KqWithStdCallpath("Clone()", kClassName,
                             [&] { return std::make_unique<KqFormat>(*this); });
}

// Leaves name and lines alone, so calling it on a filled format does not empty it.
void KqFormat::Init()
{
    m_dataType = 'I';
    m_caseSensitive = true;
    m_editableByUser = true;
}

// The copy constructor does not run Init, so every member has to be set here, a newly added one
// included.
void KqFormat::Copy(const KqFormat &other)
{
    m_lines.Copy(other.m_lines);
    m_name = other.m_name;
    m_dataType = other.m_dataType;
    m_caseSensitive = other.m_caseSensitive;
    m_editableByUser = other.m_editableByUser;
}

void KqFormat::SetName(const char *name)
{
    KqWithCallpath("SetName()", kClassName, [&] {
        m_name = name != nullptr ? name : "";
        // Turns the tail "Sex]" of a section name into "Sex"; only one bracket goes, so "A]]"
        // becomes "A]".
        if (m_name.EndsWith(']'))
            m_name.Truncate(static_cast<uint32_t>(m_name.GetLength() - 1));
    });
}

bool KqFormat::GetNameIsLess(const KqFormat &other) const
{
    return std::strcmp(GetName(), other.GetName()) < 0;
}

bool KqFormat::GetNameIsEqual(const KqFormat &other) const
{
    return std::strcmp(GetName(), other.GetName()) == 0;
}

KqFormatLine &KqFormat::GetLine(int32_t index)
{
    return KqWithCallpath("GetLine()", kClassName,
                          [&]() -> KqFormatLine & { return *m_lines[index]; });
}

// The line is built with the data type in force now, so the type has to be set before lines are
// added.
void KqFormat::AddLine(const char *valueString, const char *label, int32_t position)
{
    KqWithStdCallpath("AddLine(char *sValue, char *sLabel)", kClassName, [&] {
        auto line = std::make_unique<KqFormatLine>(valueString, label, m_dataType);
        // With three lines, positions 0 to 3 are accepted: 3 inserts at the end and is therefore
        // not looked up, while 4 fails in the lookup.
        if (position >= 0) {
            // Checked first, so that a bad position raises the vector's
            // own message rather than running off the end.
            if (position != GetNumLines())
                (void)m_lines[position];
            m_lines.insert(m_lines.begin() + position, line.get());
        } else {
            m_lines.push_back(line.get());
        }
        // The vector holds the pointer by now; releasing it earlier would leak the line if the
        // insertion threw.
        line.release();
    });
}

void KqFormat::DeleteAllLines() { m_lines.Erase(); }

char *KqFormat::CreateFormatHeader() const
{
    return KqWithCallpath("CreateFormatHeader()", kClassName, [&] {
        const char *prefix = kSectionPrefix + 1; // without the "["
        size_t length = std::strlen(prefix) + static_cast<size_t>(m_name.GetLength());
        char *header = static_cast<char *>(KqAllocate(static_cast<int32_t>(length + 1)));
        std::strcpy(header, prefix);
        std::strcat(header, GetName());
        return header;
    });
}

// Searches in line order, so of two lines with the same label the earlier is found. A null label
// is simply not found, whereas a null value makes GetIndexFromValue throw.
int32_t KqFormat::GetIndexFromLabel(const char *label) const
{
    return KqWithCallpath("GetIndexFromLabel()", kClassName, [&]() -> int32_t {
        if (label == nullptr)
            return -1;
        for (int32_t i = 0; i < GetNumLines(); ++i) {
            const char *candidate = m_lines[i]->GetLabel();
            int order =
                m_caseSensitive ? std::strcmp(candidate, label) : strcasecmp(candidate, label);
            if (order == 0)
                return i;
        }
        return -1;
    });
}

int32_t KqFormat::GetIndexFromValue(const void *value, bool valueIsText,
                                    bool allowLeadingBlanks) const
{
    return KqWithCallpath("GetIndexFromValue()", kClassName, [&]() -> int32_t {
        if (value == nullptr)
            KqThrowException("Null buffer", kClassName);
        for (int32_t i = 0; i < GetNumLines(); ++i) {
            if (m_lines[i]->GetIsInFormatLine(value, m_dataType, valueIsText, allowLeadingBlanks,
                                              m_caseSensitive))
                return i;
        }
        return -1;
    });
}

int32_t KqFormat::Format(char *buffer, bool valueIsText, bool allowLeadingBlanks) const
{
    return KqWithCallpath("Format()", kClassName, [&]() -> int32_t {
        if (buffer == nullptr)
            KqThrowException("Null buffer", kClassName);
        // The buffer is both input and output, so the line has to be found before the label
        // overwrites the value.
        int32_t index = GetIndexFromValue(buffer, valueIsText, allowLeadingBlanks);
        if (index >= 0)
            std::strcpy(buffer, m_lines[index]->GetLabel());
        return index;
    });
}

// Not a full inverse of Format: a label that stands for 1 to 5 gives back 1, whichever value was
// formatted. On false nothing has been written to out.
bool KqFormat::UnFormat(const char *label, void *out) const
{
    return KqWithCallpath("UnFormat()", kClassName, [&] {
        int32_t index = GetIndexFromLabel(label);
        if (index < 0)
            return false;
        KqFormatLine &line = *m_lines[index];
        if (line.GetNumberOfRanges() == 0)
            return false; // a line read with no ranges holds no code to give back
        line.GetRange(0).GetLow(out, m_dataType);
        return true;
    });
}

// Ini keys become value strings and ini values become labels. Lines are appended in file order, so
// a caller that wants a fresh list empties it first, as Read does.
void KqFormat::ReadLines(KqIniSection &section)
{
    for (int32_t i = 0; i < section.GetNumLines(); ++i) {
        KqIniLine *line = section.GetLine(i);
        AddLine(line->GetKey(), line->GetValue());
    }
}

void KqFormat::LoadFormat(const char *dictionaryFileName, const char *formatName, char dataType)
{
    KqWithCallpath("LoadFormat()", kClassName, [&] {
        SetName(formatName);
        m_dataType = dataType;
        // The header comes from KqAllocate, so the smart pointer has to free it with KqFree, also
        // when opening the file throws.
        std::unique_ptr<char, void (*)(void *)> header(CreateFormatHeader(), KqFree);
        KqIniFile file(dictionaryFileName, true, true, kDictionaryOpenFlags);
        KqIniSection *section = FindSection(file, header.get());
        if (section == nullptr)
            return;
        // GetName is used rather than formatName because SetName may have dropped a trailing
        // bracket. A type given in the file overrides the argument, and it must be known before
        // ReadLines builds the lines.
        m_dataType = DataTypeOf(FindSection(file, kDataTypeSection), GetName(), dataType);
        m_caseSensitive = FlagOf(FindSection(file, kCaseSection), GetName());
        m_editableByUser = FlagOf(FindSection(file, kEditableSection), GetName());
        ReadLines(*section);
    });
}

void KqFormat::Read(KqIniSection &section, char defaultDataType, KqIniSection *caseSection,
                    KqIniSection *editableSection, KqIniSection *dataTypeSection)
{
    KqWithCallpath("Read()", kClassName, [&] {
        const char *sectionName = section.GetName();
        size_t prefixLength = std::strlen(kSectionPrefix);
        // The prefix is 8 characters long, so "[Format=Sex]" leaves "Sex]", from which SetName
        // drops the bracket. A section name no longer than the prefix gives an empty name.
        SetName(sectionName != nullptr && std::strlen(sectionName) > prefixLength
                    ? sectionName + prefixLength
                    : "");
        m_dataType = DataTypeOf(dataTypeSection, GetName(), defaultDataType);
        m_caseSensitive = FlagOf(caseSection, GetName());
        m_editableByUser = FlagOf(editableSection, GetName());
        // The old lines go before the new ones are appended, otherwise a reload would double the
        // list.
        DeleteAllLines();
        ReadLines(section);
    });
}
