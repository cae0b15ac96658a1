// One line of a format: a label and the values it stands for, written as a
// value string ("1,3,5-9", "A-M", "\"-5\"") and kept as the ranges parsed
// from it.
//
// Value strings: an empty one stands for the blank value of the type; one
// of more than two characters between double quotes is a single exact value
// taken whole; otherwise pieces separated by "," (a trailing "," adds none),
// each an exact value or an interval "low-high" whose bounds a "<" next to
// the "-" makes exclusive. Number bounds may start with blanks.
#pragma once

#include "kq/core/KqPointerVector.h"
#include "kq/core/KqString.h"
#include "kq/file/KqFormatRange.h"

#include <cstdint>

class KqFormatLine
{
public:
    // With both texts null the line has an empty value string and no ranges;
    // otherwise the value string is parsed for the type ("A", "I", "W", "S",
    // "U" or "N").
    KqFormatLine(const char *valueString, const char *label, char type);
    KqFormatLine(const KqFormatLine &other);
    KqFormatLine &operator=(const KqFormatLine &) = delete;
    virtual ~KqFormatLine();

    // Replaces the value string and the ranges parsed from it. When a piece
    // is invalid the ranges of the pieces before it stay.
    void SetValue(const char *valueString, char type);
    // Replaces the text only; the ranges stay as they are.
    void SetValueString(const char *valueString);
    void SetLabel(const char *label);
    const char *GetValueString() const { return m_valueString.GetCString(); }
    const char *GetLabel() const { return m_label.GetCString(); }
    char GetType() const { return m_type; }

    int32_t GetNumberOfRanges() const { return static_cast<int32_t>(m_ranges.size()); }
    KqFormatRange &GetRange(int32_t index);
    void DeleteRange(int32_t index);
    void DeleteAllRanges();

    // New ranges, owned by the caller: from one piece of a value string,
    // from two bound texts, and for the blank value of a type.
    KqFormatRange *CreateRange(const char *piece, char type);
    KqFormatRange *CreateRange(const char *low, const char *high, uint8_t kind, char type);
    KqFormatRange *CreateBlankRange(char type);
    // Parses the value string into ranges, added after those already held.
    void SetAllRanges(char type);

    // Whether the value lies in one of the ranges. The value is a text when
    // valueIsText or the type is "A", else the binary number it points to.
    // A number text that starts with a blank matches only when leading
    // blanks are allowed.
    bool GetIsInFormatLine(const void *value, char type, bool valueIsText, bool allowLeadingBlanks,
                           bool caseSensitive) const;

private:
    void Copy(const KqFormatLine &other);
    void AddRange(KqFormatRange *range);

    KqString m_valueString;
    KqString m_label;
    KqPointerVector<KqFormatRange> m_ranges; // in the order of the value string
    char m_type;
};
