// One named section of an ini file: its key lines in file order and the
// comment lines that stand before each of them.
//
// The text form (every line ends with CR LF when written):
//   [Name]                    the head, kept with its brackets as the name
//   ;text                     a comment; "text" is kept without the ";"
//   key=value                 a key line; key and value are trimmed, and a
//                             value quoted as "..." loses the quotes
// A section with no key lines is not written at all. A value that begins
// or ends with a space is written in double quotes.
#pragma once

#include "kq/core/KqIniLine.h"
#include "kq/core/KqPointerVector.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <cstdint>
#include <memory>

class KqIOInterface;

class KqIniSection
{
public:
    // A null name makes a section without a name.
    explicit KqIniSection(const char *name = nullptr);
    KqIniSection(const KqIniSection &other);
    KqIniSection &operator=(const KqIniSection &other);
    virtual ~KqIniSection();
    virtual std::unique_ptr<KqIniSection> Clone() const;

    // A line 'key=value' (the value is not trimmed); a null or empty text
    // adds nothing.
    void AddLine(const char *line);
    // A line with the key trimmed and the value as given; an existing key is
    // not looked for.
    void AddLine(const char *key, const char *value);
    void ClearSection();

    // The index of the first line with the key, ignoring case; -1 when none.
    int32_t FindKey(const char *key) const;

    // The value of the first line with the key, else the default. The text
    // stays valid until the next getter call on this section.
    const char *GetString(const char *key, const char *defaultValue);
    // The same copied into buffer, cut to size - 1 characters and always
    // ended with a NUL at size - 1.
    char *GetString(const char *key, const char *defaultValue, char *buffer, uint32_t size);
    // "true", "yes" (any case) or a number reading 1 are true; a missing or
    // empty value gives the default.
    bool GetBool(const char *key, bool defaultValue);
    // Decimal, or hexadecimal after "0x"; a missing, empty or malformed
    // value gives the default.
    int32_t GetInt(const char *key, int32_t defaultValue);
    // Two upper-case hexadecimal digits per byte into a buffer of size
    // bytes, which is zeroed first; a missing value fills size - 1 bytes
    // with the fill byte.
    unsigned char *GetBinaryString(const char *key, unsigned char *buffer, uint16_t size,
                                   unsigned char fill);

    KqIniLine *GetLine(int32_t index);
    int32_t GetNumLines() const;
    const char *GetName() const { return m_name; }
    // A name without "[" is stored as "[name]".
    void SetName(const char *name);

    // Replaces the value of the key's first line, or appends a line; an
    // empty value removes the line (its comments stay in the section).
    void SetString(const char *key, const char *value);
    void SetBool(const char *key, bool value);
    void SetInt(const char *key, int32_t value);
    void SetBinaryString(const char *key, const unsigned char *bytes, uint16_t count);

    // Removes the line at index; its comments join those of the next line.
    void RemoveLine(int32_t index);
    // Removes the key's first line when value is null or equals its value
    // (ignoring case); true when a line was removed.
    bool RemoveLine(const char *key, const char *value);

    // Reads the section's body from the stream's position up to the next
    // head, leaving the stream at the start of that head.
    void LoadSection(KqIOInterface &io);
    void Write(KqIOInterface &io);

    bool GetIsLoaded() const { return m_loaded; }
    void SetIsLoaded(bool loaded) { m_loaded = loaded; }

    // Splits one trimmed body line into its key and value as the reader
    // does.
    static void SplitLine(const char *line, KqString &key, KqString &value);

private:
    void CopyFrom(const KqIniSection &other);

    KqPointerVector<KqIniLine> m_lines;
    // One list more than there are lines: list i holds the comments before
    // line i, the last the comments after the last line.
    KqVector<KqVector<KqString>> m_comments;
    char *m_name = nullptr;
    char *m_scratch = nullptr;
    bool m_loaded = false;
};
