// A format: a named list of lines that turn stored codes into labels for
// display ("1" into "Male") and labels back into codes. Formats are kept as
// sections "[Format=name]" of a format dictionary, an ini file whose lines
// read 'value string=label'; three further sections give, keyed by format
// name, the data type ("FormatDataType"), whether labels compare
// case-sensitively ("FormatCaseSensitivity") and the editable flag
// ("FormatEditableByUser").
#pragma once

#include "kq/core/KqPointerVector.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFormatLine.h"

#include <cstdint>
#include <memory>

class KqIniSection;

class KqFormat
{
public:
    // Data type "I", case sensitive, editable, no name and no lines.
    KqFormat();
    // Reads the format of that name from a dictionary file.
    KqFormat(const char *formatName, const char *dictionaryFileName, char dataType);
    KqFormat(const KqFormat &other);
    KqFormat &operator=(const KqFormat &other);
    virtual ~KqFormat();
    virtual std::unique_ptr<KqFormat> Clone() const;

    void Init();

    const char *GetName() const { return m_name.GetCString(); }
    // One trailing "]" is dropped, so that the rest of a section name after
    // "[Format=" can be passed as it stands.
    void SetName(const char *name);
    char GetDataType() const { return m_dataType; }
    void SetDataType(char dataType) { m_dataType = dataType; }
    bool GetCaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool caseSensitive) { m_caseSensitive = caseSensitive; }
    bool GetEditableByUser() const { return m_editableByUser; }
    void SetEditableByUser(bool editable) { m_editableByUser = editable; }

    // Names compared byte by byte.
    bool GetNameIsLess(const KqFormat &other) const;
    bool GetNameIsEqual(const KqFormat &other) const;

    int32_t GetNumLines() const { return static_cast<int32_t>(m_lines.size()); }
    KqFormatLine &GetLine(int32_t index);
    // Parses the value string with the format's current data type and
    // appends the line, or inserts it before a position of 0 or more.
    void AddLine(const char *valueString, const char *label, int32_t position = -1);
    void DeleteAllLines();

    // "Format=" and the name, in a block of the library's allocator that the
    // caller frees with KqFree.
    char *CreateFormatHeader() const;

    // The first line whose label is the text (compared as the case flag
    // says), or -1.
    int32_t GetIndexFromLabel(const char *label) const;
    // The first line that holds the value, or -1. The value is a text when
    // valueIsText (or for an alpha format), else the binary number of the
    // data type.
    int32_t GetIndexFromValue(const void *value, bool valueIsText, bool allowLeadingBlanks) const;
    // Replaces the value held in buffer by its line's label and returns the
    // line's index; -1 leaves the buffer alone. The buffer must have room
    // for the longest label.
    int32_t Format(char *buffer, bool valueIsText, bool allowLeadingBlanks) const;
    // Writes the code of the label's line (the low bound of its first range)
    // into out in the form of the data type; false when no line has the
    // label.
    bool UnFormat(const char *label, void *out) const;

    // Reads the format of that name from a dictionary file, creating the
    // file when it is missing. A missing section leaves the format without
    // lines.
    void LoadFormat(const char *dictionaryFileName, const char *formatName, char dataType);
    // Takes name and lines from a format section already read; the
    // attribute sections may be null, and without a data type section the
    // default data type holds.
    void Read(KqIniSection &section, char defaultDataType, KqIniSection *caseSection,
              KqIniSection *editableSection, KqIniSection *dataTypeSection);

    // The section prefix of a format and the attribute sections.
    static constexpr const char *kSectionPrefix = "[Format=";
    static constexpr const char *kDataTypeSection = "FormatDataType";
    static constexpr const char *kCaseSection = "FormatCaseSensitivity";
    static constexpr const char *kEditableSection = "FormatEditableByUser";

private:
    void Copy(const KqFormat &other);
    void ReadLines(KqIniSection &section);

    KqString m_name;
    KqPointerVector<KqFormatLine> m_lines; // in order; the first match wins
    char m_dataType;
    bool m_caseSensitive;
    bool m_editableByUser;
};
