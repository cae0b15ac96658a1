/*
 * Cuts a text into a list of tokens in one pass and hands them out by index or through a cursor.
 * The constructor and SetString() split the whole text at once, so a malformed group is reported
 * there and not when a token is fetched. Each token is stored along with the position where it
 * starts, which lets SetStringDelimiter() split the untaken rest of the text again. A group is
 * recognised only where a token begins, and delimiters inside it do not split.
 */
#include "kq/core/KqStringTokenizer.h"

#include "kq/core/KqException.h"
#include "kq/core/KqStringTokenizerException.h"

#include <cstring>
#include <memory>

namespace {

const char *const kClassName = "KqStringTokenizer";

bool IsEmptyText(const char *text) { return text == nullptr || *text == '\0'; }

// Raised from the middle of a split: tokens found before the open group are already in the list at
// that point.
[[noreturn]] void ThrowOpenGroup()
{
    KqStringTokenizerException exception;
    exception.SetMessageText("A group token has no end delimeter.\nCannot retrieve token as "
                             "specified.\nPlease correct.\n\n");
    exception.SetClassName(kClassName);
    throw exception;
}

} // namespace

KqStringTokenizer::KqStringTokenizer(const char *text, const char *delimiter,
                                     const char *groupBegin, bool keepGroupDelimiters,
                                     const char *groupEnd, bool noSpaceSkipping)
    : m_keepGroupDelimiters(keepGroupDelimiters), m_noSpaceSkipping(noSpaceSkipping), m_position(0),
      m_cursor(0), m_textLength(0)
{
    KqWithCallpath("Constructor", kClassName, [&] {
        // A group end alone could never take effect, because only a group begin opens a group.
        if (!IsEmptyText(groupEnd) && IsEmptyText(groupBegin))
            KqGenerateException("Group end delimeter specified without a group begin delimeter.",
                                kClassName);
        // An empty delimiter matches everywhere and the split would never
        // move on.
        if (IsEmptyText(delimiter))
            KqGenerateException("Cannot tokenize with an empty delimiter.", kClassName);
        m_text = text ? text : "";
        m_delimiter = delimiter;
        m_groupBegin = groupBegin ? groupBegin : "";
        // Reads m_groupBegin, so that must be assigned first. With a quote as the only group
        // delimiter, the same quote closes the group.
        m_groupEnd = IsEmptyText(groupEnd) ? m_groupBegin.GetCString() : groupEnd;
        ParseStringIntoTokens(0);
    });
}

KqStringTokenizer::~KqStringTokenizer() = default;

void KqStringTokenizer::SetString(const char *text)
{
    KqWithCallpath("SetString()", kClassName, [&] {
        if (text == nullptr)
            KqGenerateException("Cannot tokenize null string.", kClassName);
        // The text is copied before the tokens are dropped, so the argument may point into one of
        // this object's own tokens.
        m_text = text;
        ClearTokens();
        ParseStringIntoTokens(0);
    });
}

void KqStringTokenizer::SetStringDelimiter(const char *delimiter)
{
    KqWithCallpath("SetStringDelimiter()", kClassName, [&] {
        if (IsEmptyText(delimiter))
            KqGenerateException("Change of delimeter to nothing.", kClassName);
        m_delimiter = delimiter;
        // Once every token has been taken nothing is left to split.
        bool untakenLeft = m_cursor < static_cast<int32_t>(m_tokens.size());
        // Must be read before ClearTokens(), which empties the positions and resets the cursor.
        // Example: "a,b;c" split at "," with "a" taken has the cursor at 1 and start 2; a change
        // to ";" then gives "b" and "c".
        int32_t start = untakenLeft ? m_tokenPositions[m_cursor] : -1;
        ClearTokens();
        if (untakenLeft)
            ParseStringIntoTokens(start);
    });
}

KqString &KqStringTokenizer::GetToken(int32_t index)
{
    // The explicit reference return type matters: a deduced one would return a copy of the token.
    // The cursor is not touched here.
    return KqWithCallpath("GetToken()", kClassName, [&]() -> KqString & {
        if (index < 0 || index >= static_cast<int32_t>(m_tokens.size()))
            KqGenerateException("No token %d in \"%s\" with delimiter \"%s\"", kClassName, index,
                                m_text.GetCString(), m_delimiter.GetCString());
        return *m_tokens[index];
    });
}

// Precondition: GetHasMoreTokens() is true. The token stays owned by the list, so the reference
// must not be kept across SetString() or SetStringDelimiter().
KqString &KqStringTokenizer::GetNextToken()
{
    return KqWithCallpath("GetNextToken()", kClassName, [&]() -> KqString & {
        KqString &token = *m_tokens[m_cursor];
        ++m_cursor;
        return token;
    });
}

int32_t KqStringTokenizer::GetNumTokensRemaining() const
{
    return static_cast<int32_t>(m_tokens.size()) - m_cursor;
}

bool KqStringTokenizer::GetHasMoreTokens() const
{
    return m_cursor < static_cast<int32_t>(m_tokens.size());
}

void KqStringTokenizer::ClearTokens()
{
    m_tokens.Erase(m_tokens.begin(), m_tokens.end());
    m_tokenPositions.clear();
    m_cursor = 0;
}

// Skips blanks only, not tabs, and stops at the end of the text.
int32_t KqStringTokenizer::SkipSpaces(int32_t position) const
{
    const char *text = m_text.GetCString();
    while (position < m_textLength && text[position] == ' ')
        ++position;
    return position;
}

// Appends one token per round until no delimiter follows. The end of the text still yields a
// token, so an empty text gives one empty token and "a," gives "a" and an empty one.
void KqStringTokenizer::ParseStringIntoTokens(int32_t position)
{
    KqWithCallpath("ParseStringIntoTokens", kClassName, [&] {
        m_textLength = static_cast<int32_t>(m_text.GetLength());
        m_position = position;
        while (m_position != -1) {
            if (!m_noSpaceSkipping)
                m_position = SkipSpaces(m_position);
            // Where the token starts, its group begin delimiter included, so
            // that splitting again from here finds the same group.
            int32_t start = m_position;
            int32_t next;
            std::unique_ptr<KqString> token;
            if (m_groupBegin.GetIsEmpty() || !IsGroupBeginAt(m_position)) {
                next = FindFrom(m_delimiter, m_position);
                int32_t end = next == -1 ? m_textLength : next;
                token.reset(new KqString(m_text.GetSubstring(m_position, end - m_position)));
            } else {
                // Example: "a,b",c with a quote as group delimiter and a comma as delimiter. The
                // group end is found at 4, so the token is a,b without its quotes, or bytes 0 to 4
                // with them; the next delimiter is at 5 and the next token starts at 6.
                int32_t beginLength = static_cast<int32_t>(m_groupBegin.GetLength());
                int32_t endLength = static_cast<int32_t>(m_groupEnd.GetLength());
                int32_t groupEnd = FindFrom(m_groupEnd, m_position + beginLength);
                if (groupEnd == -1)
                    ThrowOpenGroup();
                if (m_keepGroupDelimiters) {
                    token.reset(new KqString(
                        m_text.GetSubstring(m_position, groupEnd + endLength - m_position)));
                    next = FindFrom(m_delimiter, groupEnd);
                } else {
                    int32_t inner = m_position + beginLength;
                    token.reset(new KqString(m_text.GetSubstring(inner, groupEnd - inner)));
                    next = FindFrom(m_delimiter, groupEnd + endLength);
                }
                // What lies between the group's end and the next delimiter
                // belongs to no token.
            }
            // Released only after push_back() has succeeded; if that throws, the unique_ptr still
            // frees the token.
            m_tokens.push_back(token.get());
            token.release();
            // Kept in step with m_tokens, because the cursor indexes both.
            m_tokenPositions.push_back(start);
            m_position = next;
            if (m_position != -1)
                m_position = SkipDelimiter(m_position);
        }
    });
}

bool KqStringTokenizer::IsDelimiterAt(int32_t position) const
{
    return std::strncmp(m_text.GetCString() + position, m_delimiter.GetCString(),
                        m_delimiter.GetLength()) == 0;
}

// An empty group begin would match at every position, so the caller tests for that first.
bool KqStringTokenizer::IsGroupBeginAt(int32_t position) const
{
    return std::strncmp(m_text.GetCString() + position, m_groupBegin.GetCString(),
                        m_groupBegin.GetLength()) == 0;
}

bool KqStringTokenizer::IsGroupEndAt(int32_t position) const
{
    return !m_groupEnd.GetIsEmpty() &&
           std::strncmp(m_text.GetCString() + position, m_groupEnd.GetCString(),
                        m_groupEnd.GetLength()) == 0;
}

int32_t KqStringTokenizer::SkipDelimiter(int32_t position) const
{
    if (IsDelimiterAt(position))
        return position + static_cast<int32_t>(m_delimiter.GetLength());
    if (IsGroupEndAt(position))
        return position + static_cast<int32_t>(m_groupEnd.GetLength());
    return position;
}

// Returns a position in the whole text, not one relative to the start of the search.
int32_t KqStringTokenizer::FindFrom(const KqString &what, int32_t position) const
{
    // A position equal to the length is allowed: the search then sees just the NUL and finds
    // nothing. Anything beyond would start past the NUL.
    if (position > m_textLength)
        return -1;
    const char *text = m_text.GetCString();
    const char *found = std::strstr(text + position, what.GetCString());
    return found ? static_cast<int32_t>(found - text) : -1;
}
