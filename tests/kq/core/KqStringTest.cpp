/*
 * Pins down how KqString grows, assigns, appends, formats, searches, edits and refuses bad
 * arguments, and how the free text functions such as KqDeblank behave. Many tests walk a table
 * whose entries hold a small function that works on a fresh string, after which the text or
 * capacity is compared. The string keeps capacity and length beside the text, so the tests check
 * that these agree after a change, also when the source lies in the string's own buffer. Refused
 * calls go through FailureOf, which turns an exception into texts to compare.
 */
#include "kq/core/KqString.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The message and trail of the KqException that body raises.
struct Failure
{
    std::string message;
    std::string trail;
};

// Runs body and hands back what it raised. When body returns normally the message is "no
// exception", which matches no expected message, so a call that should have been refused shows up
// as a plain mismatch. An exception of an unrelated type passes through to the test framework.
Failure FailureOf(const std::function<void()> &body)
{
    try {
        body();
    } catch (KqException &error) {
        EXPECT_STREQ(error.GetClassName(), "KqString");
        return {error.GetMessage(), error.GetCallpath()};
    }
    return {"no exception", ""};
}

// The expected capacities are multiples of 32 and count the NUL. Copying 63 bytes needs 64 and
// fits the first buffer; 64 bytes need 65 and give 96. Append reserves ahead: 60 + 10 bytes would
// fit into 96, which is what Insert takes, but Append goes to 160. Clear drops the text and keeps
// the room for later use.
TEST(KqString, CapacityGrowth)
{
    struct Case
    {
        const char *name;
        std::function<void(KqString &)> operation;
        int32_t capacity;
    };
    const std::string bytes64(64, 'a');
    const std::string bytes100(100, 'b');
    const Case cases[] = {
        {"new string", [](KqString &) {}, 64},
        {"copy 63 bytes", [&](KqString &s) { s.Copy(bytes64.c_str() + 1); }, 64},
        {"copy 64 bytes", [&](KqString &s) { s.Copy(bytes64.c_str()); }, 96},
        {"append 63 bytes", [&](KqString &s) { s.Append(bytes64.c_str() + 1); }, 64},
        {"append 100 bytes", [&](KqString &s) { s.Append(bytes100.c_str()); }, 224},
        {"append 10 to 60 bytes",
         [&](KqString &s) {
             s.Copy(bytes64.c_str() + 4);
             s.Append("0123456789");
         },
         160},
        {"append 3000 bytes", [](KqString &s) { s.Append(std::string(3000, 'c').c_str()); },
         // 64 + max(3000 + 1024, 64) = 4088, rounded up past 4089
         4096},
        {"insert 10 into 60 bytes",
         [&](KqString &s) {
             s.Copy(bytes64.c_str() + 4);
             s.Insert("0123456789", 0);
         },
         // capacity + 10 = 74, rounded up past 75
         96},
        {"clear keeps capacity",
         [&](KqString &s) {
             s.Append(bytes100.c_str());
             s.Clear();
         },
         224},
        {"format 100 bytes", [](KqString &s) { s.printf("%0100d", 1); }, 128},
    };
    for (const Case &c : cases) {
        KqString s;
        c.operation(s);
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.name;
        // The rule behind the numbers: the buffer has room for the text and its NUL after each
        // case, and the available length already leaves the NUL out. A new string has 64 - 0 - 1 =
        // 63 available.
        EXPECT_GE(s.GetCapacity(), s.GetLength() + 1) << c.name;
        EXPECT_EQ(s.GetAvailableLength(), s.GetCapacity() - s.GetLength() - 1) << c.name;
    }
}

TEST(KqString, ConstructionAndAssignment)
{
    EXPECT_STREQ(KqString(static_cast<const char *>(nullptr)).GetCString(), "");
    EXPECT_STREQ(KqString('q').GetCString(), "q");
    EXPECT_TRUE(KqString('\0').GetIsEmpty());

    KqString s("abc");
    KqString copy(s);
    // The change comes after the copy and before the clone: the copy must keep "abc", which shows
    // that the change does not reach it, and the clone must hold "zbc".
    s.SetCharAt(0, 'z');
    EXPECT_STREQ(copy.GetCString(), "abc");
    std::unique_ptr<KqString> clone = s.Clone();
    EXPECT_STREQ(clone->GetCString(), "zbc");

    s = 'k';
    EXPECT_STREQ(s, "k");
    s = static_cast<short>(-12);
    EXPECT_STREQ(s, "-12");
    s = 123456;
    EXPECT_STREQ(s, "123456");
    s = copy;
    EXPECT_STREQ(s, "abc");
    // Copy takes null as the empty text, in contrast to Append and Insert, which refuse it.
    s.Copy(nullptr);
    EXPECT_STREQ(s, "");
}

TEST(KqString, AppendingFormsAndNumbers)
{
    struct Case
    {
        const char *name;
        std::function<void(KqString &)> operation;
        // Null marks a result that is not spelled out here. The loop then only runs the operation,
        // and the two such cases are checked after it.
        const char *text;
    };
    const Case cases[] = {
        {"short", [](KqString &s) { s.Append(static_cast<short>(-5)); }, "-5"},
        {"int", [](KqString &s) { s.Append(INT32_MIN); }, "-2147483648"},
        {"unsigned short", [](KqString &s) { s.Append(static_cast<unsigned short>(65535)); },
         "65535"},
        {"unsigned int", [](KqString &s) { s.Append(UINT32_MAX); }, "4294967295"},
        // The native 64-bit integers keep all their digits.
        {"long", [](KqString &s) { s.Append(static_cast<long>(INT64_MIN)); },
         "-9223372036854775808"},
        {"unsigned long", [](KqString &s) { s.Append(static_cast<unsigned long>(UINT64_MAX)); },
         "18446744073709551615"},
        {"double", [](KqString &s) { s.Append(0.1); }, "0.100000"},
        {"double 3.5", [](KqString &s) { s << 3.5; }, "3.500000"},
        {"huge double", [](KqString &s) { s.Append(1e300); },
         // 301 integer digits and six decimals, none lost
         nullptr},
        {"bool", [](KqString &s) { s << true << ' ' << false; }, "true false"},
        {"chain", [](KqString &s) { s << "a" << KqString("b") << 'c' << 1; }, "abc1"},
        {"plus",
         [](KqString &s) {
             s += "x";
             s += 'y';
             s += static_cast<short>(2);
         },
         "xy2"},
        {"line end", [](KqString &s) { s << "a" << KqEndLine << "b"; }, "a\r\nb"},
        {"clear", [](KqString &s) { s << "abc" << KqClear << "d"; }, "d"},
        {"self",
         [](KqString &s) {
             // Appending the string object to itself leaves "ab" alone, whereas a pointer into its
             // own text, as in the next case, is appended like other text.
             s << "ab";
             s.Append(s);
         },
         "ab"},
        {"own tail",
         [](KqString &s) {
             // 63 characters and the NUL fill the first buffer of 64, so the three added ones
             // force a larger buffer while the source still points into the old one. The result
             // must be 66 characters.
             s.Copy(std::string(63, 'p').c_str());
             s.Append(s.GetCString() + 60); // grows under its own text
         },
         nullptr},
    };
    for (const Case &c : cases) {
        KqString s;
        c.operation(s);
        if (c.text != nullptr) {
            EXPECT_STREQ(s, c.text) << c.name;
        }
    }

    KqString huge;
    huge.Append(1e300);
    // Fixed notation gives 301 digits before the point, then the point and six decimals, 308
    // characters in all.
    EXPECT_EQ(huge.GetLength(), 301 + 7);
    EXPECT_TRUE(huge.EndsWith(".000000"));

    KqString own(std::string(63, 'p').c_str());
    own.Append(own.GetCString() + 60);
    EXPECT_EQ(std::string(own), std::string(66, 'p'));
}

// The result replaces the text and is not added to it. A result of 64 characters is the edge case:
// it equals the capacity but leaves no place for the NUL, so the buffer has to grow.
TEST(KqString, Format)
{
    struct Case
    {
        const char *name;
        std::function<void(KqString &)> operation;
        std::string text;
    };
    const Case cases[] = {
        {"plain", [](KqString &s) { s.printf("%d-%s", 7, "x"); }, "7-x"},
        {"replaces old text",
         [](KqString &s) {
             s << "old";
             s.printf("%c", 'n');
         },
         "n"},
        {"longer than capacity", [](KqString &s) { s.printf("%s", std::string(300, 'w').c_str()); },
         std::string(300, 'w')},
        {"exactly capacity", [](KqString &s) { s.printf("%s", std::string(64, 'e').c_str()); },
         std::string(64, 'e')},
        {"own text as argument",
         [](KqString &s) {
             s << "ab";
             // Both arguments point into the string's own text, so that text must stay intact
             // until formatting is done. Writing '[' straight over it would spoil what %s reads.
             s.printf("[%s|%s]", s.GetCString(), s.GetCString());
         },
         "[ab|ab]"},
        {"64-bit widths",
         [](KqString &s) { s.printf("%ld %" PRId32, static_cast<long>(1) << 40, INT32_MAX); },
         "1099511627776 2147483647"},
        {"empty",
         [](KqString &s) {
             s << "x";
             s.printf("%s", "");
         },
         ""},
    };
    for (const Case &c : cases) {
        KqString s;
        c.operation(s);
        EXPECT_EQ(std::string(s), c.text) << c.name;
    }
}

// Positions count from 0, and -1 means not found. A start equal to the length, 6 here, is allowed
// and finds no "a", while 7 is refused. An empty text is found at the start itself. With last set
// the final match wins, overlaps included: "ana" sits at 1 and 3 in "banana" and gives 3.
TEST(KqString, FindAndCount)
{
    KqString banana("banana");
    struct Case
    {
        const char *text;
        int32_t start;
        bool last;
        int32_t position;
    };
    const Case cases[] = {
        {"a", 0, false, 1},    {"a", 0, true, 5},    {"a", 2, false, 3},  {"a", 6, false, -1},
        {"ana", 0, true, 3},   {"ana", 2, false, 3}, {"x", 0, false, -1}, {"banana", 0, true, 0},
        {"nab", 0, false, -1}, {"", 2, false, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(banana.Find(c.text, c.start, c.last), c.position)
            << c.text << " from " << c.start << (c.last ? " last" : "");
    EXPECT_EQ(banana.Find('n', 0, true), 4);
    EXPECT_EQ(banana.Find(KqString("nan")), 2);

    // Counting includes overlapping matches, so "aa" is found in "aaaa" at 0, 1 and 2. Replace
    // steps over the whole match instead and changes just two. An empty text counts 0, though Find
    // does find it.
    struct Count
    {
        const char *haystack;
        const char *text;
        int32_t count;
    };
    const Count counts[] = {
        {"aaaa", "aa", 3}, {"banana", "a", 3}, {"banana", "x", 0}, {"", "a", 0}, {"abc", "", 0}};
    for (const Count &c : counts)
        EXPECT_EQ(KqString(c.haystack).GetCharCount(c.text), c.count)
            << c.haystack << "/" << c.text;
}

// Comparison goes by character code and case matters: 'A' is 65 and 'a' is 97, so "ABC" comes
// before "abc". A beginning or ending longer than the text gives false and is not an error.
TEST(KqString, Comparisons)
{
    KqString a("abc");
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE("abc" == a);
    EXPECT_TRUE(a != "ABC");
    EXPECT_TRUE(a == KqString("abc"));
    EXPECT_TRUE(KqString("ABC") < a);
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(a.BeginsWith("ab"));
    EXPECT_TRUE(a.BeginsWith(""));
    EXPECT_FALSE(a.BeginsWith("abcd"));
    EXPECT_TRUE(a.EndsWith("bc"));
    EXPECT_TRUE(a.EndsWith('c'));
    EXPECT_FALSE(a.EndsWith("xabc"));
    EXPECT_EQ(a.GetCharAt(2), 'c');
}

// A length of -1 means up to the end of the text. The start may equal the length, which gives an
// empty text.
TEST(KqString, Substring)
{
    KqString hello("hello");
    struct Case
    {
        int32_t start;
        int32_t length;
        const char *text;
    };
    const Case cases[] = {{0, -1, "hello"}, {1, 3, "ell"},   {5, -1, ""},
                          {5, 0, ""},       {0, 5, "hello"}, {4, 1, "o"}};
    for (const Case &c : cases)
        EXPECT_STREQ(hello.GetSubstring(c.start, c.length), c.text) << c.start << "," << c.length;
}

// Insert accepts positions from 0 to the length, the last one being an append, and Remove may take
// 0 characters at the end. Deblanking touches only the ends, so the blank in "a b" stays.
// Inserting "abc" into itself at 1 gives a + abc + bc: the source must be taken as it was before
// the tail moved.
TEST(KqString, InsertRemoveTruncate)
{
    struct Case
    {
        const char *name;
        const char *start;
        std::function<void(KqString &)> operation;
        std::string text;
    };
    const Case cases[] = {
        {"insert front", "cde", [](KqString &s) { s.Insert("ab", 0); }, "abcde"},
        {"insert middle", "ae", [](KqString &s) { s.Insert("bcd", 1); }, "abcde"},
        {"insert end", "ab", [](KqString &s) { s.Insert(KqString("cd"), 2); }, "abcd"},
        {"insert growing", "x", [](KqString &s) { s.Insert(std::string(100, 'y').c_str(), 1); },
         "x" + std::string(100, 'y')},
        {"insert chars", "ad", [](KqString &s) { s.Insert('-', 1, 3); }, "a---d"},
        {"insert no chars", "ad", [](KqString &s) { s.Insert('-', 1, 0); }, "ad"},
        {"insert own text", "abc", [](KqString &s) { s.Insert(s, 1); }, "aabcbc"},
        {"remove middle", "abcde", [](KqString &s) { s.Remove(1, 3); }, "ae"},
        {"remove all", "abcde", [](KqString &s) { s.Remove(0, 5); }, ""},
        {"remove none at end", "abc", [](KqString &s) { s.Remove(3, 0); }, "abc"},
        {"truncate", "abcde", [](KqString &s) { s.Truncate(2); }, "ab"},
        {"truncate to length", "abc", [](KqString &s) { s.Truncate(3); }, "abc"},
        {"deblank", " \t a b \r\n", [](KqString &s) { s.Deblank(); }, "a b"},
        {"deblank left", "  a ", [](KqString &s) { s.DeblankLeft(); }, "a "},
        {"deblank right", "  a ", [](KqString &s) { s.DeblankRight(); }, "  a"},
        {"upper", "abc-x9", [](KqString &s) { s.ToUpper(); }, "ABC-X9"},
    };
    for (const Case &c : cases) {
        KqString s(c.start);
        c.operation(s);
        EXPECT_EQ(std::string(s), c.text) << c.name;
    }
}

// The search resumes behind the inserted text, which is what lets a replacement contain the search
// text: "ab" to "abab" turns "abab" into eight characters and stops, where searching the new text
// again would never end. Matches do not overlap, so "aaaa" holds two of "aa". Without all, just
// the first match changes.
TEST(KqString, Replace)
{
    struct Case
    {
        const char *text;
        const char *search;
        const char *replacement;
        bool all;
        const char *result;
    };
    const Case cases[] = {
        {"abab", "ab", "abab", true, "abababab"},
        {"abab", "ab", "abab", false, "ababab"},
        {"a.b.c", ".", "", true, "abc"},
        {"a.b.c", ".", "::", true, "a::b::c"},
        {"aaaa", "aa", "b", true, "bb"},
        {"abc", "x", "y", true, "abc"},
        {"", "x", "y", true, ""},
        {"xxx", "x", "xx", true, "xxxxxx"},
        {"abc", "abc", "", true, ""},
    };
    for (const Case &c : cases) {
        KqString s(c.text);
        s.Replace(c.search, c.replacement, c.all);
        EXPECT_STREQ(s, c.result) << c.text << ": " << c.search << " -> " << c.replacement;
    }
}

// Each refused call leaves the text as it was and names itself in the trail.
TEST(KqString, Refusals)
{
    // The cases share these two strings through reference captures, so a call that changed one
    // before failing would disturb later cases and the final checks.
    KqString banana("banana");
    KqString empty;
    struct Case
    {
        const char *name;
        std::function<void()> operation;
        // Compared in full, including the offending value and the allowed range. For an empty
        // string the range reads [0, -1], as its upper end is length - 1. Position 6, the length,
        // is valid for Find and Insert, while SetCharAt needs an existing character and stops at
        // 5. GetSubstring(4, 3) fails on the sum, 7, though neither number is too large alone.
        const char *message;
        const char *trail;
    };
    const Case cases[] = {
        {"find past end", [&] { banana.Find("a", 7); },
         "lStart (value=7) is past end of string (length=6)", "Find() of KqString"},
        {"find null", [&] { banana.Find(static_cast<const char *>(nullptr)); },
         "null pointer: sString", "Find() of KqString"},
        {"char of empty", [&] { empty.GetCharAt(0); }, "index (value=0) is out of range, [0, -1]",
         "GetCharAt of KqString"},
        {"set char at length", [&] { banana.SetCharAt(6, 'x'); },
         "index (value=6) is out of range, [0, 5]", "SetCharAt() of KqString"},
        {"negative char", [&] { banana.GetCharAt(-1); }, "index (value=-1) is out of range, [0, 5]",
         "GetCharAt of KqString"},
        {"substring start", [&] { banana.GetSubstring(7); },
         "lStart (value=7) must not be greater than GetLength (value=6)",
         "GetSubstring() of KqString"},
        {"substring length", [&] { banana.GetSubstring(4, 3); },
         "Substring length (value=3) must be less than or equal to GetLength (value=6) minus "
         "lStart (value=4).",
         "GetSubstring() of KqString"},
        {"remove past end", [&] { banana.Remove(4, 3); },
         "Cannot remove 3 characters starting at position 4 from string of length 6.",
         "Remove() of KqString"},
        {"remove negative", [&] { banana.Remove(2, -1); },
         "Cannot remove -1 characters starting at position 2 from string of length 6.",
         "Remove() of KqString"},
        {"insert past end", [&] { banana.Insert("x", 7); },
         "lPosition (value=7) is invalid for string of length=6.", "Insert() of KqString"},
        {"insert null", [&] { banana.Insert(static_cast<const char *>(nullptr), 0); },
         "null pointer: pString", "Insert() of KqString"},
        {"append null", [&] { banana.Append(static_cast<const char *>(nullptr)); },
         "null pointer: pString", "Append(char *) of KqString"},
        {"truncate past end", [&] { banana.Truncate(7); },
         "ulLength (value=7) must not be greater than string length (value=6).",
         "Truncate() of KqString"},
        {"replace null search", [&] { banana.Replace(nullptr, "x", true); },
         "null pointer: sOriginal", "Replace() of KqString"},
        {"replace null replacement", [&] { banana.Replace("a", nullptr, true); },
         "null pointer: sReplace", "Replace() of KqString"},
        // An empty search text would be found at the same place for ever.
        {"replace empty search all", [&] { banana.Replace("", "x", true); },
         "empty text: sOriginal", "Replace() of KqString"},
        {"replace empty search once", [&] { banana.Replace("", "x", false); },
         "empty text: sOriginal", "Replace() of KqString"},
        {"begins null", [&] { banana.BeginsWith(nullptr); }, "null pointer: sString",
         "BeginsWith() of KqString"},
        {"ends null", [&] { banana.EndsWith(static_cast<const char *>(nullptr)); },
         "null pointer: sString", "EndsWith() of KqString"},
        {"count null", [&] { banana.GetCharCount(nullptr); }, "null pointer: pFindChars",
         "GetCharCount() of KqString"},
        {"buffer of 0",
         [] {
             KqResizableChunk chunk;
             KqString::ResizeStringBuffer(0, chunk);
         },
         "lNewLength, value=0, must be greater than 0.", "ResizeStringBuffer() of KqString"},
    };
    for (const Case &c : cases) {
        Failure failure = FailureOf(c.operation);
        EXPECT_EQ(failure.message, c.message) << c.name;
        EXPECT_EQ(failure.trail, c.trail) << c.name;
    }
    EXPECT_STREQ(banana, "banana");
    EXPECT_STREQ(empty, "");
}

// The length is kept, not scanned: after every kind of change it must still
// be where the text's NUL is, or later operations read past the text or
// stop short of it.
TEST(KqString, LengthFollowsEveryChange)
{
    // NUL characters are where a kept length goes wrong most easily: printf of "ab%cde" with 0
    // formats five characters, but the text ends after two, so the length must be 2. Inserting
    // three NULs at the front leaves the text as it was, and setting one at 5 cuts it to "hello".
    struct Case
    {
        const char *what;
        std::function<void(KqString &)> change;
        const char *text;
    } cases[] = {
        {"copy", [](KqString &s) { s = "abc"; }, "abc"},
        {"append", [](KqString &s) { s.Append("xy").Append('z').Append(12); }, "hello worldxyz12"},
        {"append itself", [](KqString &s) { s.Append(s.GetCString() + 6); }, "hello worldworld"},
        {"a NUL set inside ends the text", [](KqString &s) { s.SetCharAt(5, '\0'); }, "hello"},
        {"insert", [](KqString &s) { s.Insert(",", 5); }, "hello, world"},
        {"insert NULs", [](KqString &s) { s.Insert('\0', 0, 3); }, "hello world"},
        {"remove", [](KqString &s) { s.Remove(0, 6); }, "world"},
        {"truncate", [](KqString &s) { s.Truncate(4); }, "hell"},
        {"clear", [](KqString &s) { s.Clear(); }, ""},
        {"deblank",
         [](KqString &s) {
             s = "  a b  ";
             s.Deblank();
         },
         "a b"},
        {"deblank left",
         [](KqString &s) {
             s = "  a ";
             s.DeblankLeft();
         },
         "a "},
        {"deblank right",
         [](KqString &s) {
             s = "  a ";
             s.DeblankRight();
         },
         "  a"},
        {"replace", [](KqString &s) { s.Replace("o", "00", true); }, "hell00 w00rld"},
        {"printf", [](KqString &s) { s.printf("%s-%d", "n", 7); }, "n-7"},
        {"printf of a NUL character", [](KqString &s) { s.printf("ab%cde", 0); }, "ab"},
        {"init", [](KqString &s) { s.Init(32); }, ""},
        {"assign a copy", [](KqString &s) { s = KqString("xyz"); }, "xyz"},
        {"substring", [](KqString &s) { s = s.GetSubstring(6, 3); }, "wor"},
    };
    for (const Case &c : cases) {
        KqString text("hello world");
        c.change(text);
        EXPECT_STREQ(text.GetCString(), c.text) << c.what;
        EXPECT_EQ(text.GetLength(), static_cast<int32_t>(std::strlen(c.text))) << c.what;
        // The copy and the append show that later work starts at the right place. If the length
        // were still 11 after the NUL was set at 5, the "!" would land behind that NUL and the
        // text would read "hello" without it.
        KqString copy(text);
        EXPECT_EQ(copy.GetLength(), text.GetLength()) << c.what;
        copy.Append("!");
        EXPECT_EQ(std::string(copy.GetCString()), std::string(c.text) + "!") << c.what;
    }
}

TEST(KqString, PrintfNamesBothLevelsInTheTrail)
{
    KqString s;
    // The null format is refused inside vprintf, which printf calls. Each adds its name on the way
    // out, so the inner one comes first.
    Failure failure = FailureOf([&] { s.printf(static_cast<const char *>(nullptr)); });
    EXPECT_EQ(failure.trail, "vprintf() of KqString\r\nprintf() of KqString");
}

// KqDeblank strips the space and codes below it, such as tab, 0x01 and 0x1F, and keeps 0x7F and
// 0xA0. Where char is signed, 0xA0 is negative, so a plain signed comparison with ' ' would strip
// it too.
TEST(KqCText, DeblankInsertAndPad)
{
    struct Case
    {
        const char *text;
        bool left;
        bool right;
        const char *result;
    };
    const Case cases[] = {
        {" \t \t ", true, true, ""},      {"\xA0 x \xA0", true, true, "\xA0 x \xA0"},
        {"  x  ", true, false, "x  "},    {"  x  ", false, true, "  x"},
        {"  x  ", false, false, "  x  "}, {"\x01\x1Fx\x7F", true, true, "x\x7F"},
    };
    for (const Case &c : cases) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%s", c.text);
        EXPECT_STREQ(KqDeblank(buffer, c.left, c.right), c.result) << c.text;
    }
    EXPECT_THROW(KqDeblank(nullptr, true, true), KqException);

    char buffer[32] = "tail";
    // KqInsertText and KqPadLeft get no buffer size, so the caller must provide the room:
    // "000head-tail" takes 12 characters and the NUL, 13 of the 32 bytes. The 3 is the number of
    // characters added, not a total width.
    KqInsertText(buffer, "head-");
    EXPECT_STREQ(buffer, "head-tail");
    KqPadLeft(buffer, '0', 3);
    EXPECT_STREQ(buffer, "000head-tail");
}

} // namespace
