/*
 * Checks how KqStringTokenizer cuts a text into tokens at a delimiter, with optional groups whose
 * content may hold the delimiter. The tests build a tokenizer or give it a text with SetString,
 * then take the tokens in order and compare them with the expected list. Taking a token moves a
 * position inside the tokenizer, which the count of remaining tokens and a change of delimiter
 * both depend on. Refused calls are checked by their exact message, and some also by what the
 * tokenizer still hands out afterwards.
 */
#include "kq/core/KqStringTokenizer.h"
#include "kq/core/KqStringTokenizerException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Uses the tokenizer up: it takes what is left from the current position, so a second call without
// a new text or delimiter returns an empty list. Each token is copied into a std::string and stays
// valid whatever the tokenizer does next.
std::vector<std::string> AllTokens(KqStringTokenizer &tokenizer)
{
    std::vector<std::string> tokens;
    while (tokenizer.GetHasMoreTokens())
        tokens.emplace_back(tokenizer.GetNextToken().GetCString());
    return tokens;
}

TEST(KqStringTokenizer, Splits)
{
    struct Case
    {
        const char *name;
        const char *text;
        const char *delimiter;
        // Null turns grouping off. A group is recognised at the start of a token, so in a"b,c the
        // quote stays an ordinary character.
        const char *groupBegin;
        // True leaves the group marks on the token: "x,y" comes back with its quotes instead of as
        // x,y.
        bool keep;
        // With null here, groupBegin also closes the group, as the quoted cases do. The bracket
        // case needs its own end mark.
        const char *groupEnd;
        bool noSpaceSkipping;
        std::vector<std::string> tokens;
    };
    // A text with n delimiters outside groups gives n + 1 tokens, so "a,b," gives a, b and an
    // empty token, and the empty text still gives one. In "x"junk,z the group ends at the second
    // quote, junk is passed over up to the comma, and z follows.
    const Case cases[] = {
        {"empty text gives one empty token", "", ",", nullptr, false, nullptr, false, {""}},
        {"trailing delimiter gives an empty last token",
         "a,b,",
         ",",
         nullptr,
         false,
         nullptr,
         false,
         {"a", "b", ""}},
        {"leading blanks are skipped", "a, b", ",", nullptr, false, nullptr, false, {"a", "b"}},
        {"trailing blanks stay", "a ,b", ",", nullptr, false, nullptr, false, {"a ", "b"}},
        {"blanks kept without skipping", " a, b", ",", nullptr, false, nullptr, true, {" a", " b"}},
        {"a delimiter of several bytes",
         "x||y||",
         "||",
         nullptr,
         false,
         nullptr,
         false,
         {"x", "y", ""}},
        {"labels joined by a slash",
         "Male / White / All ages",
         " / ",
         nullptr,
         false,
         nullptr,
         false,
         {"Male", "White", "All ages"}},
        {"stripped quoted group", "\"x,y\",z", ",", "\"", false, nullptr, false, {"x,y", "z"}},
        {"kept quoted group", "\"x,y\",z", ",", "\"", true, nullptr, false, {"\"x,y\"", "z"}},
        {"text between group end and delimiter is dropped",
         "\"x\"junk,z",
         ",",
         "\"",
         false,
         nullptr,
         false,
         {"x", "z"}},
        {"a quote inside a token is ordinary",
         "a\"b,c",
         ",",
         "\"",
         false,
         nullptr,
         false,
         {"a\"b", "c"}},
        {"distinct group end", "[a,b],[c]", ",", "[", false, "]", false, {"a,b", "c"}},
        {"empty group", "\"\",z", ",", "\"", false, nullptr, false, {"", "z"}},
        {"lines at CR LF",
         "one\r\ntwo\r\n",
         "\r\n",
         nullptr,
         false,
         nullptr,
         false,
         {"one", "two", ""}},
        {"case counts in the delimiter",
         "aXbxc",
         "x",
         nullptr,
         false,
         nullptr,
         false,
         {"aXb", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KqStringTokenizer tokenizer(c.text, c.delimiter, c.groupBegin, c.keep, c.groupEnd,
                                    c.noSpaceSkipping);
        // The count has to be read before AllTokens, which brings it down to zero.
        EXPECT_EQ(tokenizer.GetNumTokensRemaining(), static_cast<int32_t>(c.tokens.size()));
        EXPECT_EQ(AllTokens(tokenizer), c.tokens);
    }
}

TEST(KqStringTokenizer, OpenGroupKeepsTheTokensBeforeIt)
{
    try {
        KqStringTokenizer tokenizer("a,\"b,c", ",", "\"");
        FAIL() << "an open group was accepted";
    } catch (const KqStringTokenizerException &e) {
        // The texts are compared byte for byte, line ends included. The call path lists the
        // innermost method first, with "\r\n" between entries.
        EXPECT_STREQ(e.GetMessage(),
                     "A group token has no end delimeter.\nCannot retrieve token as "
                     "specified.\nPlease correct.\n\n");
        EXPECT_STREQ(e.GetCallpath(), "ParseStringIntoTokens of KqStringTokenizer\r\n"
                                      "Constructor of KqStringTokenizer");
    }

    // A constructor that throws leaves no object to look at, so this tokenizer starts with a valid
    // text and fails in SetString instead. The token a was already split off when the open group
    // was found, and it replaces the single empty token of the first text.
    KqStringTokenizer tokenizer("", ",", "\"");
    EXPECT_THROW(tokenizer.SetString("a,\"b,c"), KqStringTokenizerException);
    EXPECT_EQ(AllTokens(tokenizer), std::vector<std::string>{"a"});
}

TEST(KqStringTokenizer, TokenAccess)
{
    KqStringTokenizer tokenizer("a,b", ",");
    EXPECT_STREQ(tokenizer.GetToken(1).GetCString(), "b");
    // These are the two indexes just outside the valid range of 0 to 1.
    for (int32_t index : {-1, 2}) {
        try {
            tokenizer.GetToken(index);
            ADD_FAILURE() << "token " << index << " was found";
        } catch (const KqException &e) {
            EXPECT_EQ(std::string(e.GetMessage()),
                      "No token " + std::to_string(index) + " in \"a,b\" with delimiter \",\"");
        }
    }

    // The tokens are thrown away; the call just moves the position past the end, to index 2, which
    // the message below reports.
    AllTokens(tokenizer);
    EXPECT_FALSE(tokenizer.GetHasMoreTokens());
    try {
        tokenizer.GetNextToken();
        FAIL() << "a token past the end was handed out";
    } catch (const KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "Index 2 out of range; array is from 0 to 1");
        EXPECT_STREQ(e.GetCallpath(), "GetNextToken() of KqStringTokenizer");
    }
}

TEST(KqStringTokenizer, SetStringStartsAfresh)
{
    KqStringTokenizer tokenizer("", ";");
    tokenizer.SetString("1;2");
    tokenizer.GetNextToken();
    // One token of the first text is still untaken here. Neither that 2 nor the advanced position
    // may survive the new text.
    tokenizer.SetString("3;4;5");
    EXPECT_EQ(AllTokens(tokenizer), (std::vector<std::string>{"3", "4", "5"}));
    EXPECT_THROW(tokenizer.SetString(nullptr), KqException);
}

TEST(KqStringTokenizer, NewDelimiterSplitsWhatIsLeft)
{
    KqStringTokenizer tokenizer("key=a,b=c", "=");
    EXPECT_STREQ(tokenizer.GetNextToken().GetCString(), "key");
    // The split restarts from the original text after the last token taken, not from the tokens
    // already made. After key the rest is a,b=c, so the old delimiter reappears inside b=c.
    tokenizer.SetStringDelimiter(",");
    EXPECT_EQ(AllTokens(tokenizer), (std::vector<std::string>{"a", "b=c"}));

    // Splitting again from a stripped group finds the same group.
    KqStringTokenizer quoted("k;\"x,y\",z", ";", "\"");
    quoted.GetNextToken();
    // Under ";" the second token was x,y and the ,z behind its group was dropped. Splitting the
    // rest again at "," brings z back as a token of its own.
    quoted.SetStringDelimiter(",");
    EXPECT_EQ(AllTokens(quoted), (std::vector<std::string>{"x,y", "z"}));

    // With every token taken nothing is left.
    quoted.SetStringDelimiter(";");
    // An exhausted text differs from an empty one, which would count one empty token.
    EXPECT_EQ(quoted.GetNumTokensRemaining(), 0);
}

TEST(KqStringTokenizer, RefusedSettings)
{
    struct Case
    {
        const char *name;
        const char *delimiter;
        const char *groupBegin;
        const char *groupEnd;
        const char *message;
    };
    const Case cases[] = {
        // An empty delimiter matches everywhere: the split would never end.
        {"empty delimiter", "", nullptr, nullptr, "Cannot tokenize with an empty delimiter."},
        {"null delimiter", nullptr, nullptr, nullptr, "Cannot tokenize with an empty delimiter."},
        {"group end alone", ",", nullptr, "\"",
         "Group end delimeter specified without a group begin delimeter."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            KqStringTokenizer tokenizer("a,b", c.delimiter, c.groupBegin, false, c.groupEnd);
            ADD_FAILURE() << "accepted";
        } catch (const KqException &e) {
            EXPECT_STREQ(e.GetMessage(), c.message);
            EXPECT_STREQ(e.GetClassName(), "KqStringTokenizer");
        }
    }

    KqStringTokenizer tokenizer("a,b", ",");
    for (const char *delimiter : {"", static_cast<const char *>(nullptr)}) {
        try {
            tokenizer.SetStringDelimiter(delimiter);
            ADD_FAILURE() << "an empty delimiter was accepted";
        } catch (const KqException &e) {
            EXPECT_STREQ(e.GetMessage(), "Change of delimeter to nothing.");
        }
    }
    // The refused delimiters left the old split and position alone, so both tokens are still to
    // come.
    EXPECT_EQ(AllTokens(tokenizer), (std::vector<std::string>{"a", "b"}));
}

} // namespace
