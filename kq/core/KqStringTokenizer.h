// Splits a text at a delimiter text into tokens, optionally keeping groups
// enclosed in group delimiters (quotes) whole. Every delimited text the
// system reads passes through here: lists of stored files, labels joined by
// " / ", lines, the columns of users' data files.
#pragma once

#include "kq/core/KqString.h"
#include "kq/core/KqPointerVector.h"
#include "kq/core/KqVector.h"

#include <cstdint>

class KqStringTokenizer
{
public:
    // A null text counts as empty. Without a group end, groups end with the
    // group begin delimiter. Without no-space-skipping, blanks at the start of
    // each token are skipped. The delimiter must not be empty.
    KqStringTokenizer(const char *text, const char *delimiter, const char *groupBegin = nullptr,
                      bool keepGroupDelimiters = false, const char *groupEnd = nullptr,
                      bool noSpaceSkipping = false);
    virtual ~KqStringTokenizer();

    KqStringTokenizer(const KqStringTokenizer &) = delete;
    KqStringTokenizer &operator=(const KqStringTokenizer &) = delete;

    // A new text, split from its start; the cursor goes back to the first
    // token.
    void SetString(const char *text);
    // A new delimiter; the text from the next token not yet taken is split
    // again with it and the cursor goes to its first token.
    void SetStringDelimiter(const char *delimiter);

    // The token with a 0-based index.
    KqString &GetToken(int32_t index);
    // The token at the cursor; the cursor moves on.
    KqString &GetNextToken();
    int32_t GetNumTokensRemaining() const;
    bool GetHasMoreTokens() const;

private:
    void ClearTokens();
    int32_t SkipSpaces(int32_t position) const;
    void ParseStringIntoTokens(int32_t position);
    bool IsDelimiterAt(int32_t position) const;
    bool IsGroupBeginAt(int32_t position) const;
    bool IsGroupEndAt(int32_t position) const;
    int32_t SkipDelimiter(int32_t position) const;
    int32_t FindFrom(const KqString &what, int32_t position) const;

    KqString m_text;
    KqString m_delimiter;
    KqString m_groupBegin;
    KqString m_groupEnd;
    bool m_keepGroupDelimiters;
    bool m_noSpaceSkipping;
    int32_t m_position;                 // -1 once the text is used up
    KqPointerVector<KqString> m_tokens; // owned
    KqVector<int32_t> m_tokenPositions; // where each token starts in the text
    int32_t m_cursor;                   // next token for GetNextToken
    int32_t m_textLength;               // the text's length when it was split
};
