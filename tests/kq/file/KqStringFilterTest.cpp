/*
 * Tests a filter driven by a picture string, in which "#" takes a digit, a semicolon makes the
 * next character a literal, braces group, brackets enclose an optional part and an asterisk
 * repeats. SetPictureString checks the syntax first; FilterValue then writes the literals into the
 * text in place, and UnfilterValue takes them out again. A run that fails throws and leaves the
 * text as it was. CodeOf turns the outcome of a call into a number, so that tables can list
 * successes and failures alike.
 */
#include "kq/core/KqIniSection.h"
#include "kq/core/KqNullProgress.h"
#include "kq/file/KqStringException.h"
#include "kq/file/KqStringFilter.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The code of the KqStringException an action raises; 0 when it raises a
// plain KqException, -1 when it raises nothing. The message goes to message.
int CodeOf(const std::function<void()> &action, std::string *message = nullptr)
{
    try {
        // The handler for KqStringException has to stay ahead of the one for KqException. The
        // other way round the general handler would take both, and each code would come out as 0.
        action();
    } catch (const KqStringException &e) {
        if (message)
            *message = e.GetMessage();
        return e.GetCode();
    } catch (const KqException &e) {
        if (message)
            *message = e.GetMessage();
        return 0;
    }
    return -1;
}

TEST(KqStringFilter, SyntaxCheck)
{
    struct Case
    {
        const char *picture;
        int code; // -1: accepted
        const char *message;
    };
    // A bare comma is unsupported, but "##;,##" makes it a literal. After a repeat nothing may
    // follow that takes input: "*3{##}." passes and "*3{##}-##" does not. A repeat without a count
    // may not hold another such repeat, so "*{#*#}" fails while "*{#*2#}" passes. Two optional
    // parts are refused, though two groups are fine.
    const Case cases[] = {
        {"", 1, "Empty picture string"},
        {"##,##", 2, "Unsupported option"},
        {"##;", 4, "Invalid literal sequence"},
        {"{##", 3, "Invalid group syntax"},
        {"##}", 3, "Invalid group syntax"},
        {"{}##", 3, "Invalid group syntax"},
        {"{]#}", 3, "Invalid group syntax"},
        {"[]##", 5, "Invalid optional syntax"},
        {"]#[#", 5, "Invalid optional syntax"},
        {"[#][#]", 5, "Invalid optional syntax"},
        {"*3{##}-##", 6, "Invalid repeat syntax"},
        {"##*", 6, "Invalid repeat syntax"},
        {"**", 6, "Invalid repeat syntax"},
        {"#*3*", 6, "Invalid repeat syntax"},
        {"*3", 6, "Invalid repeat syntax"},
        {"*-#", 6, "Invalid repeat syntax"},
        {"*{--}", 6, "Invalid repeat syntax"},
        {"*{#*#}", 6, "Invalid repeat syntax"},
        {"*{#", 3, "Invalid group syntax"},
        {"##;,##", -1, ""},
        {";;##", -1, ""},
        {"(###) ###-####", -1, ""},
        {"[(###) ]###-####", -1, ""},
        {"*3{##}", -1, ""},
        {"*3{##}.", -1, ""},
        {"*{#*2#}", -1, ""},
        {"##*-", -1, ""},
        {"*#", -1, ""},
        {"*0#", -1, ""},
        {"{#}{#}", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture);
        std::string message;
        EXPECT_EQ(CodeOf([&] { KqStringFilter::SyntaxCheck(c.picture); }, &message), c.code);
        // When the picture is accepted, CodeOf returns -1 and never touches the message, so there
        // is nothing to compare.
        if (c.code > 0) {
            EXPECT_EQ(message, c.message);
        }
    }

    KqStringFilter filter;
    filter.SetPictureString("###");
    EXPECT_THROW(filter.SetPictureString("#,#"), KqStringException);
    EXPECT_STREQ(filter.GetPictureString(), "###") << "a rejected picture changes nothing";
    EXPECT_THROW(filter.SetPictureString(nullptr), KqException);
}

struct RunCase
{
    const char *picture;
    const char *input;
    const char *output; // null: fails
    int code;           // when it fails: the KqStringException code, 0 for a plain one
};

TEST(KqStringFilter, Filter)
{
    // An optional part is left out when the input is too short for it: seven digits skip "(###) "
    // and ten fill it. A repeat without a count ends with the input, so "*{#-}" makes "1-2-" of
    // "12". Too little input or a wrong character gives kFilterError, whereas input left over, as
    // "1234" on "###", raises a plain KqException with code 0.
    const RunCase cases[] = {
        {"(###) ###-####", "1234567890", "(123) 456-7890", 0},
        {"&&&", "abc", "ABC", 0},
        {"!!@", "a1b", "A1b", 0},
        {"??", "aB", "aB", 0},
        {"*3{##}", "123456", "123456", 0},
        {"[(###) ]###-####", "4567890", "456-7890", 0},
        {"[(###) ]###-####", "1234567890", "(123) 456-7890", 0},
        {"##;,##", "1234", "12,34", 0},
        {";#-#", "5", "#-5", 0},
        {"*#", "123", "123", 0},
        {"##*-", "12", "12-", 0},
        {"*0#", "7", "7", 0},
        {"*{#-}", "12", "1-2-", 0},
        {"{##}/{##}", "1231", "12/31", 0},
        {"###", "12", nullptr, KqStringException::kFilterError},
        {"###", "1234", nullptr, 0},
        {"###", "12a", nullptr, KqStringException::kFilterError},
        {"??", "a1", nullptr, KqStringException::kFilterError},
        {"*3{##}", "12345", nullptr, KqStringException::kFilterError},
        {"*0#", "78", nullptr, 0},
        // A repeated literal takes no input and would run for ever.
        {"##*-", "1234", nullptr, KqStringException::kInvalidRepeat},
        // Counts that ask for more literals than any field shows.
        {"#*2147483647-", "1", nullptr, KqStringException::kFilterError},
        {"*{#*99999{*99999-}}", "12", nullptr, KqStringException::kFilterError},
        // A finite repeat of an item that takes nothing and writes nothing
        // stops after one pass; run out, these counts take years.
        {"*{!*2147483647{*0}}", "a", "A", 0},
        {"*{!*2147483647{*2147483647{*0}}}", "ab", "AB", 0},
    };
    for (const RunCase &c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " on " + c.input);
        KqStringFilter filter;
        filter.SetPictureString(c.picture);
        KqString text(c.input);
        if (c.output) {
            filter.FilterValue(text);
            EXPECT_STREQ(text.GetCString(), c.output);
        } else {
            std::string message;
            EXPECT_EQ(CodeOf([&] { filter.FilterValue(text); }, &message), c.code);
            // The endless repeat is the one failure here with a different message; the plain
            // exception also says "Filter Error".
            if (c.code != KqStringException::kInvalidRepeat) {
                EXPECT_EQ(message, "Filter Error");
            }
            EXPECT_STREQ(text.GetCString(), c.input) << "a failure leaves the text alone";
        }
        // Holds after success and failure alike, so one filter can be used for many values.
        EXPECT_STREQ(filter.GetPictureString(), c.picture);
    }

    // The longest text a field shows is still made.
    KqStringFilter longest;
    // One digit and 32766 dashes make 32767 characters, the largest value of a signed 16-bit
    // integer.
    longest.SetPictureString("#*32766-");
    KqString text("1");
    longest.FilterValue(text);
    EXPECT_EQ(text.GetLength(), 32767);
}

TEST(KqStringFilter, Unfilter)
{
    // The literals must stand exactly where the picture has them, so "123-456-7890" fails at the
    // opening parenthesis. Going back, "&" does not change case: "abc" stays "abc", although
    // filtering would make it upper case.
    const RunCase cases[] = {
        {"(###) ###-####", "(123) 456-7890", "1234567890", 0},
        {"&&&", "ABC", "ABC", 0},
        {"&&&", "abc", "abc", 0},
        {"##;,##", "12,34", "1234", 0},
        {"[(###) ]###-####", "456-7890", "4567890", 0},
        {"[(###) ]###-####", "(123) 456-7890", "1234567890", 0},
        {"*3{##}", "123456", "123456", 0},
        {"(###) ###-####", "123-456-7890", nullptr, KqStringException::kUnfilterError},
        {"###", "12", nullptr, KqStringException::kUnfilterError},
        {"###", "1234", nullptr, 0},
        // A literal met after the input ran out.
        {"##-##", "12", nullptr, KqStringException::kUnfilterError},
        {"##;--", "12", nullptr, KqStringException::kUnfilterError},
    };
    for (const RunCase &c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " on " + c.input);
        KqStringFilter filter;
        filter.SetPictureString(c.picture);
        KqString text(c.input);
        if (c.output) {
            filter.UnfilterValue(text);
            EXPECT_STREQ(text.GetCString(), c.output);
        } else {
            std::string message;
            EXPECT_EQ(CodeOf([&] { filter.UnfilterValue(text); }, &message), c.code);
            // Input left over raises a plain KqException, for which only the code 0 is checked.
            if (c.code == KqStringException::kUnfilterError) {
                EXPECT_EQ(message, "Unfilter Error");
            }
            EXPECT_STREQ(text.GetCString(), c.input);
        }
    }
}

TEST(KqStringFilter, MissingText)
{
    KqStringFilter filter;
    filter.SetPictureString("###");
    filter.SetMissingString("N/A");
    KqString text;
    // An empty text would fail the picture "###", so the missing text has to be put in before the
    // picture is applied.
    filter.FilterValue(text);
    EXPECT_STREQ(text.GetCString(), "N/A");
    // "N/A" does not fit the picture either. It is compared with the missing text first and
    // becomes empty again.
    filter.UnfilterValue(text);
    EXPECT_STREQ(text.GetCString(), "");
    EXPECT_THROW(filter.SetMissingString(nullptr), KqException);
}

TEST(KqStringFilter, StoredFormsRoundTrip)
{
    KqStringFilter original;
    original.SetPictureString("[(###) ]###-####");
    original.SetMissingString("none");

    KqIniSection section("Field2");
    original.Write(&section);
    EXPECT_STREQ(section.GetString("Picture String Filter", ""), "[(###) ]###-####");
    KqStringFilter fromSection;
    fromSection.Read(&section);
    EXPECT_STREQ(fromSection.GetPictureString(), original.GetPictureString());
    EXPECT_STREQ(fromSection.GetMissingString(), "none");

    MemoryStream stream;
    original.Write(stream, KqGlobalNullProgress);
    // Reading starts at the current position, which after the write is the end of the stream.
    stream.Rewind();
    KqStringFilter fromStream;
    fromStream.Read(stream, KqGlobalNullProgress);
    EXPECT_STREQ(fromStream.GetPictureString(), original.GetPictureString());
    EXPECT_STREQ(fromStream.GetMissingString(), "none");

    std::unique_ptr<KqFilter> copy(original.Clone());
    auto &clone = dynamic_cast<KqStringFilter &>(*copy);
    EXPECT_STREQ(clone.GetPictureString(), original.GetPictureString());

    // A section without a picture holds no usable filter.
    KqIniSection empty("Field3");
    KqStringFilter fromEmpty;
    std::string message;
    EXPECT_EQ(CodeOf([&] { fromEmpty.Read(&empty); }, &message), 1);
    EXPECT_EQ(message, "Empty picture string");

    // Tag 4, version 402, then the missing text and the picture, counted.
    MemoryStream layout;
    original.Write(layout, KqGlobalNullProgress);
    const std::string picture = "[(###) ]###-####";
    // Version 402 is 0x0192, stored low byte first. The counts include the final null: 5 for
    // "none", and 17 for the 16 characters of the picture, which fits in the first of its four
    // count bytes.
    std::vector<unsigned char> expected = {
        4, 0, 0,   0,   0x92, 0x01, 5, 0,
        0, 0, 'n', 'o', 'n',  'e',  0, static_cast<unsigned char>(picture.size() + 1),
        0, 0, 0};
    expected.insert(expected.end(), picture.begin(), picture.end());
    expected.push_back(0);
    EXPECT_EQ(layout.Bytes(), expected);

    // Holds version 400, the one a number filter writes, so the two kinds of filter cannot read
    // each other's streams.
    MemoryStream wrongVersion(std::vector<unsigned char>{4, 0, 0, 0, 0x90, 0x01});
    EXPECT_EQ(CodeOf([&] { fromStream.Read(wrongVersion, KqGlobalNullProgress); }, &message), 0);
    EXPECT_EQ(message, "Invalid kqfilter header information");
}

} // namespace
