/*
 * Tests how a format line turns its value string into ranges and decides whether a value falls
 * within them. A type letter governs both steps: it selects how bounds are parsed and how values
 * are compared, whether they arrive as text or as pointers to binary data. Further tests cover the
 * strings that are refused, what remains in a line after a refusal, and changes to the ranges of a
 * line or its copy. The last test works on a single range directly.
 */
#include "kq/core/KqMalformedDataException.h"
#include "kq/file/KqFormatLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Values tested as texts against a line; each is expected in or out.
struct MatchCase
{
    const char *valueString;
    char type;
    // Number of ranges the value string should produce, which catches pieces that are lost or
    // added even when the sample values happen to match.
    int32_t ranges;
    std::vector<const char *> in;
    std::vector<const char *> out;
};

TEST(KqFormatLine, MatchesTextValues)
{
    // Commas separate ranges, and a "<" beside the hyphen leaves out the bound on that side:
    // "5-<9" takes 8 but not 9, and "5<-9" takes 9 but not 5. Quotes make hyphens and commas
    // ordinary characters, so "-5" in quotes is a negative number. An entirely empty string
    // matches a very low value, such as -32768 for 'S', yet the empty piece in "1,,2" matches 0,
    // and a trailing comma adds no range.
    const MatchCase cases[] = {
        {"1,3,5-9", 'I', 3, {"1", "3", "5", "7", "9"}, {"2", "4", "10", "0"}},
        {"5-<9", 'I', 1, {"5", "8"}, {"9", "4"}},
        {"5<-9", 'I', 1, {"6", "9"}, {"5", "10"}},
        {"5<-<9", 'I', 1, {"6", "8"}, {"5", "9"}},
        {"<-10", 'I', 1, {"1", "10"}, {"0", "11"}},
        {"", 'I', 1, {"-2147483648"}, {"0"}},
        {"", 'U', 1, {"0"}, {"1"}},
        {"", 'W', 1, {"0"}, {"1"}},
        {"", 'S', 1, {"-32768"}, {"0"}},
        {"", 'N', 1, {"-1e30"}, {"0"}},
        {"\"-5\"", 'N', 1, {"-5", "-5.0"}, {"5"}},
        {"0-<0.5,0.5-1", 'N', 2, {"0", "0.25", "0.5", "1"}, {"1.01", "-0.1"}},
        {"1, 2", 'I', 2, {"1", "2"}, {"3"}},
        {"1,2,", 'I', 2, {"1", "2"}, {"0"}},
        {"1,,2", 'I', 3, {"0", "1", "2"}, {"3"}},
        {"65535", 'U', 1, {"65535"}, {"0"}},
        {"4294967295", 'W', 1, {"4294967295"}, {"0"}},
        {"A-M", 'A', 1, {"B", "M", "A", "Alpha"}, {"N", "b", ""}},
        {"\"A-M\"", 'A', 1, {"A-M"}, {"B", "M"}},
        {"\"a,b\"", 'A', 1, {"a,b"}, {"a"}},
        {"", 'A', 1, {""}, {"x"}},
        {"x,y", 'A', 2, {"x", "y"}, {"X", "z"}},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(std::string(c.valueString) + " of type " + c.type);
        KqFormatLine line(c.valueString, "label", c.type);
        EXPECT_EQ(line.GetNumberOfRanges(), c.ranges);
        // The flags say that the value is text, that leading blanks count, and that case matters.
        for (const char *value : c.in)
            EXPECT_TRUE(line.GetIsInFormatLine(value, c.type, true, false, true)) << value;
        for (const char *value : c.out)
            EXPECT_FALSE(line.GetIsInFormatLine(value, c.type, true, false, true)) << value;
    }
}

TEST(KqFormatLine, TextCaseAndLeadingBlanks)
{
    KqFormatLine letters("A-M", "first half", 'A');
    EXPECT_FALSE(letters.GetIsInFormatLine("b", 'A', true, false, true));
    EXPECT_TRUE(letters.GetIsInFormatLine("b", 'A', true, false, false));
    // Ignoring case lets "b" into A-M, but "n" stays out because it lies past M in either case.
    EXPECT_FALSE(letters.GetIsInFormatLine("n", 'A', true, false, false));

    KqFormatLine five("5", "five", 'I');
    EXPECT_FALSE(five.GetIsInFormatLine(" 5", 'I', true, false, true));
    EXPECT_TRUE(five.GetIsInFormatLine(" 5", 'I', true, true, true));
    // A null value matches nothing, even with the most lenient blank handling.
    EXPECT_FALSE(five.GetIsInFormatLine(nullptr, 'I', true, true, true));
}

TEST(KqFormatLine, MatchesBinaryValues)
{
    KqFormatLine longs("1,3,5-9", "", 'I');
    // With the text flag false the pointer is read as the type's binary form, so the variable must
    // have the matching C++ type: a 32-bit integer for 'I', a double for 'N'.
    int32_t seven = 7, four = 4;
    EXPECT_TRUE(longs.GetIsInFormatLine(&seven, 'I', false, false, true));
    EXPECT_FALSE(longs.GetIsInFormatLine(&four, 'I', false, false, true));

    KqFormatLine numbers("0.5-1", "", 'N');
    double half = 0.5, two = 2.0;
    EXPECT_TRUE(numbers.GetIsInFormatLine(&half, 'N', false, false, true));
    EXPECT_FALSE(numbers.GetIsInFormatLine(&two, 'N', false, false, true));
}

TEST(KqFormatLine, RefusedValueStrings)
{
    struct Case
    {
        const char *valueString;
        char type;
        const char *message;
        // Ranges parsed before the faulty piece stay in the line: "1,2,-3" fails at its third
        // piece and leaves two.
        int32_t rangesKept;
    };
    // An unquoted "-5" is refused because its hyphen is taken as a range separator. A blank is
    // tolerated after a comma but not before one, so "1 ,2" fails where "1, 2" is accepted above.
    // The long text has 33 characters, one more than a bound may have.
    const Case cases[] = {
        {"-5", 'N', "Invalid range", 0},
        {"10-", 'I', "Invalid range", 0},
        {"1,2,-3", 'I', "Invalid range", 2},
        {"1 ,2", 'I', "\"1 \" is not a valid long", 0},
        {"70000", 'U', "\"70000\" does not fit in an unsigned short", 0},
        {"abcdefghijklmnopqrstuvwxyz0123456", 'A', "Invalid format range", 0},
        {"1", 'X', "Invalid character type", 0},
        {"", 'X', "Invalid character type", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.valueString);
        try {
            KqFormatLine line(c.valueString, "label", c.type);
            ADD_FAILURE() << "accepted";
        } catch (const KqException &e) {
            EXPECT_STREQ(e.GetMessage(), c.message);
        }
        // A constructor that throws leaves no object to inspect, so the string is tried again
        // through SetValue on an existing line that starts without ranges.
        KqFormatLine line(nullptr, nullptr, 'I');
        EXPECT_THROW(line.SetValue(c.valueString, c.type), KqException);
        EXPECT_EQ(line.GetNumberOfRanges(), c.rangesKept);
    }

    // A bound of exactly 32 characters is the longest taken.
    KqFormatLine longest("abcdefghijklmnopqrstuvwxyz012345", "", 'A');
    EXPECT_TRUE(
        longest.GetIsInFormatLine("abcdefghijklmnopqrstuvwxyz012345", 'A', true, false, true));
}

TEST(KqFormatLine, RangesAndCopies)
{
    KqFormatLine line("1,3,5-9", "odd", 'I');
    EXPECT_STREQ(line.GetValueString(), "1,3,5-9");
    EXPECT_STREQ(line.GetLabel(), "odd");
    EXPECT_EQ(line.GetRange(2).GetKind(), KqFormatRange::kClosed);
    int32_t low = 0;
    // Index 2 is the third piece, "5-9", so its low bound is 5. The variable has to be of the type
    // that the letter 'I' stands for.
    line.GetRange(2).GetLow(&low, 'I');
    EXPECT_EQ(low, 5);
    try {
        line.GetRange(3);
        FAIL() << "a range past the end was handed out";
    } catch (const KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "Index 3 out of range; array is from 0 to 2");
        EXPECT_STREQ(e.GetCallpath(), "GetRange() of KqFormatLine");
    }

    KqFormatLine copy(line);
    // Drops the range for 1 and moves the others down, leaving 3 and 5-9 at indexes 0 and 1. That
    // is why deleting index 2 throws further on.
    line.DeleteRange(0);
    EXPECT_EQ(line.GetNumberOfRanges(), 2);
    EXPECT_FALSE(line.GetIsInFormatLine("1", 'I', true, false, true));
    EXPECT_EQ(copy.GetNumberOfRanges(), 3) << "the copy owns ranges of its own";
    EXPECT_TRUE(copy.GetIsInFormatLine("1", 'I', true, false, true));
    EXPECT_STREQ(copy.GetLabel(), "odd");
    EXPECT_THROW(line.DeleteRange(2), KqException);

    // The value string's text can change without touching the ranges.
    line.SetValueString("2");
    EXPECT_STREQ(line.GetValueString(), "2");
    // The value 3 still matches although the text now reads "2": SetValueString does not parse,
    // unlike SetValue.
    EXPECT_TRUE(line.GetIsInFormatLine("3", 'I', true, false, true));
    line.DeleteAllRanges();
    EXPECT_EQ(line.GetNumberOfRanges(), 0);

    KqFormatLine empty(nullptr, nullptr, 'I');
    EXPECT_EQ(empty.GetNumberOfRanges(), 0);
    EXPECT_STREQ(empty.GetValueString(), "");
}

TEST(KqFormatRange, LowBoundInEachForm)
{
    KqFormatRange text("abc", "xyz", KqFormatRange::kClosed);
    // Leaves room for the longest bound a format line accepts, 32 characters, and its terminator.
    char buffer[40];
    text.GetLow(buffer, 'A');
    EXPECT_STREQ(buffer, "abc");
    KqFormatRange number(2.5, 3.5, KqFormatRange::kClosed);
    double value = 0;
    number.GetLow(&value, 'N');
    EXPECT_EQ(value, 2.5);
    // The braces keep both bounds 16-bit, so the constructor for that type is chosen. An open
    // range leaves out its bounds, so 6 matches and 7 does not, while GetLow still reports -7.
    KqFormatRange shortRange(int16_t{-7}, int16_t{7}, KqFormatRange::kOpen);
    int16_t shortValue = 0;
    shortRange.GetLow(&shortValue, 'S');
    EXPECT_EQ(shortValue, -7);
    EXPECT_TRUE(shortRange.Match(int16_t{6}));
    EXPECT_FALSE(shortRange.Match(int16_t{7}));
    try {
        number.GetLow(&value, 'Q');
        FAIL() << "an unknown type was accepted";
    } catch (const KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "Invalid character type");
        EXPECT_STREQ(e.GetCallpath(), "GetLow() of KqFormatRange");
    }
}

} // namespace
