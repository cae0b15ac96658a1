/*
 * Holds the key lines of one section and the comments between them, and converts both from and to
 * the text of a stream. LoadSection cuts each body line with SplitLine and appends it through
 * AddLine; Write puts the lines out again in order. The typed getters and setters all go through
 * GetString and SetString, which find a line with FindKey, so they act on the first of several
 * equal keys. Each step that adds or removes a line must also adjust the comment lists, which
 * number one more than the lines.
 */
#include "kq/core/KqIniSection.h"

#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/core/KqIOInterface.h"

#include <cstdio>
#include <cstring>

namespace {

const char kClass[] = "KqIniSection";

// Folds only A to Z, so key matching does not depend on the locale; other letters must match
// exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const char *a, const char *b)
{
    while (*a != '\0' && LowerAscii(*a) == LowerAscii(*b)) {
        ++a;
        ++b;
    }
    // The loop stops at the first difference or at the end of a. This last comparison is equal
    // only when both texts ended together, so "Key" does not match "Keys".
    return LowerAscii(*a) == LowerAscii(*b);
}

// The decimal reading of a text: an optional sign, then the digits up to
// the first other character; 0 when there are none. Overlong numbers wrap.
int32_t DecimalReading(const char *text)
{
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    // Unsigned arithmetic makes an overlong number wrap without undefined behaviour: "4294967297"
    // reads as 1.
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// Lower-case digits give -1 too, so GetBinaryString raises on "ff".
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

KqIniSection::KqIniSection(const char *name)
{
    KqWithStdCallpath("Constructor()", kClass, [&] {
        // The list for comments after the last line exists from the start; LoadSection and AddLine
        // rely on m_comments never being empty.
        m_comments.push_back(KqVector<KqString>());
        SetName(name);
    });
}

KqIniSection::KqIniSection(const KqIniSection &other)
{
    KqWithStdCallpath("Constructor(KqIniSection &rhs)", kClass, [&] { CopyFrom(other); });
}

KqIniSection &KqIniSection::operator=(const KqIniSection &other)
{
    KqWithStdCallpath("Assignment operator", kClass, [&] {
        if (this != &other)
            CopyFrom(other);
    });
    return *this;
}

KqIniSection::~KqIniSection()
{
    KqFree(m_name);
    KqFree(m_scratch);
}

std::unique_ptr<KqIniSection> KqIniSection::Clone() const
{
    return std::make_unique<KqIniSection>(*this);
}

// The scratch text is not copied: it only backs pointers handed out by the other section's
// getters. The loaded flag is copied, so a copy of an unread section also counts as unread.
void KqIniSection::CopyFrom(const KqIniSection &other)
{
    m_lines.Erase();
    m_lines.Copy(other.m_lines);
    m_comments = other.m_comments;
    if (other.m_name == nullptr) {
        KqFree(m_name);
        m_name = nullptr;
    } else {
        KqCopyString(&m_name, other.m_name);
    }
    m_loaded = other.m_loaded;
}

void KqIniSection::AddLine(const char *line)
{
    KqWithStdCallpath("AddLine(char *sLine)", kClass, [&] {
        if (line == nullptr || *line == '\0')
            return;
        // The slot is made before the line, so a failure to grow the vector cannot leak a new
        // line.
        m_lines.push_back(nullptr);
        m_lines.back() = new KqIniLine(line);
        m_comments.push_back(KqVector<KqString>());
    });
}

void KqIniSection::AddLine(const char *key, const char *value)
{
    KqWithStdCallpath("AddLine(char *sKeyName, char *sEntry)", kClass, [&] {
        m_lines.push_back(nullptr);
        m_lines.back() = new KqIniLine(key, value);
        // The former last list now belongs to the new line, and this empty one takes its place at
        // the end. That is how comments read before a key line come to stand in front of it.
        m_comments.push_back(KqVector<KqString>());
    });
}

void KqIniSection::ClearSection()
{
    // The name and the loaded flag stay as they are.
    KqWithStdCallpath("ClearSection()", kClass, [&] {
        m_lines.Erase();
        m_comments.clear();
        m_comments.push_back(KqVector<KqString>());
    });
}

// Stored keys are trimmed but the given key is not, so a key passed with blanks around it finds
// nothing.
int32_t KqIniSection::FindKey(const char *key) const
{
    if (key == nullptr)
        return -1;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (EqualIgnoringCase(m_lines.at(i)->GetKey(), key))
            return static_cast<int32_t>(i);
    return -1;
}

const char *KqIniSection::GetString(const char *key, const char *defaultValue)
{
    return KqWithCallpath("GetString(char *sKeyName, char *sDefault)", kClass, [&] {
        int32_t index = FindKey(key);
        const char *value =
            index >= 0 ? m_lines.at(static_cast<size_t>(index))->GetValue() : defaultValue;
        // The caller gets a copy, so the text outlives a change or removal of the line itself.
        KqCopyString(&m_scratch, value);
        return static_cast<const char *>(m_scratch);
    });
}

char *KqIniSection::GetString(const char *key, const char *defaultValue, char *buffer,
                              uint32_t size)
{
    return KqWithCallpath("GetString(char *sKeyName, char *sDefault, char *sReturn)", kClass, [&] {
        const char *value = GetString(key, defaultValue);
        // Leaves the buffer untouched and keeps size - 1 below from wrapping. With size 4,
        // "abcdef" arrives as "abc".
        if (size == 0)
            return buffer;
        std::strncpy(buffer, value, size - 1);
        buffer[size - 1] = '\0';
        return buffer;
    });
}

bool KqIniSection::GetBool(const char *key, bool defaultValue)
{
    return KqWithCallpath("GetBool()", kClass, [&] {
        KqString value(GetString(key, ""));
        // The test comes before trimming, so a value of blanks alone does not give the default; it
        // reads as 0 and thus false.
        if (value.GetIsEmpty())
            return defaultValue;
        value.Deblank();
        return EqualIgnoringCase(value.GetCString(), "true") ||
               EqualIgnoringCase(value.GetCString(), "yes") ||
               DecimalReading(value.GetCString()) == 1;
    });
}

int32_t KqIniSection::GetInt(const char *key, int32_t defaultValue)
{
    return KqWithCallpath("GetInt()", kClass, [&] {
        KqString value(GetString(key, ""));
        if (value.GetIsEmpty())
            return defaultValue;
        value.Deblank();
        const char *text = value.GetCString();
        // Only digits and minus signs pass, so "+5" gives the default, while "12-3" passes and
        // reads as 12, up to the second sign.
        if (std::strspn(text, "-0123456789") == std::strlen(text))
            return DecimalReading(text);
        // The prefix must have a small x. "0x1F" gives 31, and "0xFFFFFFFF" gives -1 through the
        // cast.
        if (text[0] == '0' && text[1] == 'x') {
            unsigned int number = 0;
            if (std::sscanf(text, "%x", &number) == 1)
                return static_cast<int32_t>(number);
        }
        return defaultValue;
    });
}

unsigned char *KqIniSection::GetBinaryString(const char *key, unsigned char *buffer, uint16_t size,
                                             unsigned char fill)
{
    return KqWithCallpath("GetBinaryString()", kClass, [&] {
        std::memset(buffer, 0, size);
        const char *value = GetString(key, "");
        size_t length = std::strlen(value);
        // A missing and an empty value look the same here. The last byte keeps its zero from the
        // memset, so the filled buffer ends with a NUL.
        if (length == 0) {
            if (size > 0)
                std::memset(buffer, fill, size - 1u);
            return buffer;
        }
        // One byte beyond the decoded ones is required: "0AFF" decodes to two bytes and needs a
        // size of at least 3. Size 0 is tested first because size - 1u would wrap.
        if (size == 0 || size - 1u < length / 2)
            KqGenerateException("sReturn string not big enough", kClass);
        // Even positions set the high half of a byte and odd ones add the low half, so "0A"
        // becomes 0x0A. A bad digit raises midway, when earlier bytes are already stored.
        for (size_t i = 0; i < length; ++i) {
            int digit = HexDigit(value[i]);
            if (digit < 0)
                KqGenerateException("Invalid binary string", kClass);
            // A last unpaired digit is checked but stored nowhere.
            if (i % 2 == 0 && i + 1 < length)
                buffer[i / 2] = static_cast<unsigned char>(digit << 4);
            else if (i % 2 == 1)
                buffer[i / 2] = static_cast<unsigned char>(buffer[i / 2] | digit);
        }
        return buffer;
    });
}

// The section keeps ownership of the line; changes made through the pointer show in later lookups
// and in Write.
KqIniLine *KqIniSection::GetLine(int32_t index)
{
    return KqWithCallpath("GetLine()", kClass, [&] { return m_lines[index]; });
}

int32_t KqIniSection::GetNumLines() const { return static_cast<int32_t>(m_lines.size()); }

void KqIniSection::SetName(const char *name)
{
    KqWithCallpath("SetName()", kClass, [&] {
        // A null name keeps the current one. The second test covers SetName(GetName()), where the
        // source is the very string to be replaced.
        if (name == nullptr || name == m_name)
            return;
        if (name[0] == '[') {
            KqCopyString(&m_name, name);
            return;
        }
        KqString bracketed("[");
        bracketed.Append(name);
        bracketed.Append("]");
        KqCopyString(&m_name, bracketed.GetCString());
    });
}

// An empty value for a key that is not there adds nothing, and a null key or value changes
// nothing.
void KqIniSection::SetString(const char *key, const char *value)
{
    KqWithCallpath("SetString()", kClass, [&] {
        if (key == nullptr || value == nullptr)
            return;
        int32_t index = FindKey(key);
        if (index < 0) {
            if (*value != '\0')
                AddLine(key, value);
        } else if (*value != '\0') {
            m_lines[index]->SetValue(value);
        } else {
            RemoveLine(index);
        }
    });
}

void KqIniSection::SetBool(const char *key, bool value)
{
    KqWithCallpath("SetBool()", kClass, [&] { SetString(key, value ? "true" : "false"); });
}

void KqIniSection::SetInt(const char *key, int32_t value)
{
    KqWithCallpath("SetInt()", kClass, [&] {
        // The longest text, "-2147483648", takes 12 bytes with its NUL.
        char text[16];
        std::snprintf(text, sizeof text, "%d", value);
        SetString(key, text);
    });
}

// A count of 0 builds an empty text, so SetString removes the key's line. Reading the bytes back
// with GetBinaryString takes a buffer of count + 1.
void KqIniSection::SetBinaryString(const char *key, const unsigned char *bytes, uint16_t count)
{
    KqWithCallpath("SetBinaryString()", kClass, [&] {
        static const char kDigits[] = "0123456789ABCDEF";
        KqString text;
        for (uint16_t i = 0; i < count; ++i) {
            text.Append(kDigits[bytes[i] >> 4]);
            text.Append(kDigits[bytes[i] & 0x0F]);
        }
        SetString(key, text.GetCString());
    });
}

void KqIniSection::RemoveLine(int32_t index)
{
    KqWithStdCallpath("RemoveLine()", kClass, [&] {
        (void)m_lines[index]; // raises the range error for a bad index
        // The index is checked by now, so a bad one leaves lines and comments both unchanged.
        m_lines.Erase(m_lines.begin() + index, m_lines.begin() + index + 1);
        KqVector<KqString> &into = m_comments[index];
        KqVector<KqString> &next = m_comments[index + 1];
        // With lines A, B, C and lists 0 to 3, removing B appends list 2 to list 1 and then erases
        // list 2, leaving three lists for two lines. The append must come first, as next refers to
        // the list being erased. For the last line, next is the closing list.
        into.insert(into.end(), next.begin(), next.end());
        m_comments.erase(m_comments.begin() + index + 1);
    });
}

// Only the first line with the key is compared; a later duplicate whose value would match stays.
bool KqIniSection::RemoveLine(const char *key, const char *value)
{
    return KqWithCallpath("RemoveLine()", kClass, [&] {
        int32_t index = FindKey(key);
        if (index < 0)
            return false;
        if (value != nullptr && !EqualIgnoringCase(m_lines[index]->GetValue(), value))
            return false;
        RemoveLine(index);
        return true;
    });
}

void KqIniSection::SplitLine(const char *line, KqString &key, KqString &value)
{
    const char *equals = std::strchr(line, '=');
    key = line;
    value = "";
    if (equals != nullptr) {
        key.Truncate(static_cast<uint32_t>(equals - line));
        value = equals + 1;
    }
    // Trimming comes before the quotes are taken off, so blanks inside them survive: the value
    // part of 'a = "x "' becomes 'x ' with its space.
    key.Deblank();
    value.Deblank();
    int32_t length = value.GetLength();
    // A lone quote character is kept, since it cannot be both the opening and the closing one. The
    // end is cut first, while length still fits the text.
    if (length > 1 && value.GetCharAt(0) == '"' && value.GetCharAt(length - 1) == '"') {
        value.Truncate(static_cast<uint32_t>(length - 1));
        value.Remove(0, 1);
    }
}

// The stream must already stand behind the section's own head, or the loop stops at once. Lines
// are appended to those present, so loading twice without ClearSection doubles them.
void KqIniSection::LoadSection(KqIOInterface &io)
{
    KqWithStdCallpath("LoadSection()", kClass, [&] {
        KqString line;
        KqString key;
        KqString value;
        // Holds the position before the line about to be read, so that a head, known only after
        // reading it, can be given back to the stream.
        nativeint start = io.Tell64();
        while (io.ReadLine(line) != 0) {
            line.Deblank();
            const char *text = line.GetCString();
            if (text[0] == '[') {
                // The next head: leave the stream at its start.
                io.Seek64Absolute(start);
                break;
            }
            if (text[0] == ';') {
                // Goes to the last list for now; the next AddLine turns that list into the
                // comments before its line.
                m_comments.back().push_back(KqString(text + 1));
            } else if (text[0] != '\0') {
                SplitLine(text, key, value);
                AddLine(key.GetCString(), value.GetCString());
            }
            start = io.Tell64();
        }
        m_loaded = true;
    });
}

void KqIniSection::Write(KqIOInterface &io)
{
    KqWithStdCallpath("Write()", kClass, [&] {
        if (m_name == nullptr)
            KqGenerateException("Cannot write a section which does not have a name.", kClass);
        // Comments in a section without key lines are dropped as well. A missing name raises even
        // for such a section, as it is tested first.
        if (m_lines.empty())
            return;
        KqString text;
        io.WriteLine(m_name);
        for (size_t i = 0; i < m_lines.size(); ++i) {
            for (const KqString &comment : m_comments.at(i)) {
                text = ";";
                text.Append(comment.GetCString());
                io.WriteLine(text.GetCString());
            }
            const KqIniLine *line = m_lines.at(i);
            const char *value = line->GetValue();
            size_t length = std::strlen(value);
            // SplitLine would trim these spaces when the file is read again; the quotes preserve
            // them.
            bool quoted = length > 0 && (value[0] == ' ' || value[length - 1] == ' ');
            text = line->GetKey();
            text.Append("=");
            if (quoted)
                text.Append("\"");
            text.Append(value);
            if (quoted)
                text.Append("\"");
            io.WriteLine(text.GetCString());
        }
        for (const KqString &comment : m_comments.back()) {
            text = ";";
            text.Append(comment.GetCString());
            io.WriteLine(text.GetCString());
        }
        // A blank line separates the section from the next head; LoadSection skips it.
        io.WriteLine("");
    });
}
