/*
 * Runs tables of texts through the conversions to integers, double and boolean and compares the
 * value, or the message and type letter of the exception. CheckIntegerCases serves the four
 * integer types, while double and boolean have loops of their own because their rules differ. Each
 * output variable starts with a value the conversion would not give, so a skipped write shows, and
 * a refused text must leave that value in place. The syntax predicates are tested directly at the
 * end.
 */
#include "kq/core/KqConvertValue.h"
#include "kq/core/KqMalformedDataException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One text converted to one integer type: the value it gives, or the message
// and type letter it raises.
struct IntegerCase
{
    const char *text;
    bool allowWhitespace;
    bool valid;
    // A double holds every 16-bit and 32-bit integer exactly, signed or not, so one row type
    // serves all four integer types.
    double value;        // when valid
    const char *message; // when not
};

// Runs the rows against the conversion for T. The letter is the type code the exception must
// report, and it has to match T: 'W' for uint32_t, 'I' for int32_t, 'U' for uint16_t, 'S' for
// int16_t.
template <class T> void CheckIntegerCases(const std::vector<IntegerCase> &cases, char letter)
{
    for (const IntegerCase &c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        // No valid row expects 17, so a conversion that returns without writing fails the
        // comparison too.
        T out = 17;
        if (c.valid) {
            KqConvertValue(out, c.text, c.allowWhitespace);
            EXPECT_EQ(out, static_cast<T>(c.value));
        } else {
            try {
                KqConvertValue(out, c.text, c.allowWhitespace);
                ADD_FAILURE() << "converted to " << +out;
            } catch (const KqMalformedDataException &e) {
                EXPECT_STREQ(e.GetMessage(), c.message);
                EXPECT_EQ(e.GetTypeLetter(), letter);
                EXPECT_STREQ(e.GetText().GetCString(), c.text);
                EXPECT_STREQ(e.GetClassName(), "KqConvertValue()");
            }
            // This runs after the handler, so it sees what the failed conversion left in the
            // output.
            EXPECT_EQ(out, 17) << "a refused text must leave the output alone";
        }
    }
}

TEST(KqConvertValue, UnsignedLongRangeAndSyntax)
{
    // Syntax and range fail with different messages: 4294967296 is one above the maximum and "does
    // not fit", while a minus sign makes the text invalid, even in "-0". Empty text and a lone "+"
    // read as 0. The whitespace flag admits leading blanks, tabs and line ends but no trailing
    // ones, so "5 " is refused with the flag set.
    CheckIntegerCases<uint32_t>(
        {
            {"4294967295", false, true, 4294967295.0, nullptr},
            {"4294967296", false, false, 0, "\"4294967296\" does not fit in an unsigned long"},
            {"+12", false, true, 12, nullptr},
            {"", false, true, 0, nullptr},
            {"+", false, true, 0, nullptr},
            {"-1", false, false, 0, "\"-1\" is not a valid unsigned long"},
            {"-0", false, false, 0, "\"-0\" is not a valid unsigned long"},
            {" 5", false, false, 0, "\" 5\" is not a valid unsigned long"},
            {" \t\r\n5", true, true, 5, nullptr},
            {"5 ", true, false, 0, "\"5 \" is not a valid unsigned long"},
            {"1e3", false, false, 0, "\"1e3\" is not a valid unsigned long"},
            {"0x10", false, false, 0, "\"0x10\" is not a valid unsigned long"},
        },
        'W');
}

TEST(KqConvertValue, LongRangeAndSyntax)
{
    // The negative side reaches one further than the positive, so 2147483648 is refused with a
    // plus sign implied but accepted with a minus. The twenty-digit row exceeds 64 bits as well,
    // so the range check must also hold when a wider accumulator would overflow.
    CheckIntegerCases<int32_t>(
        {
            {"2147483647", false, true, 2147483647.0, nullptr},
            {"-2147483648", false, true, -2147483648.0, nullptr},
            {"2147483648", false, false, 0, "\"2147483648\" does not fit in a long"},
            {"-2147483649", false, false, 0, "\"-2147483649\" does not fit in a long"},
            {"-0", false, true, 0, nullptr},
            {"+", false, true, 0, nullptr},
            {"1e3", false, false, 0, "\"1e3\" is not a valid long"},
            {"12.0", false, false, 0, "\"12.0\" is not a valid long"},
            {"--1", false, false, 0, "\"--1\" is not a valid long"},
            {"\t-7", true, true, -7, nullptr},
            {"\t-7", false, false, 0, "\"\t-7\" is not a valid long"},
            {"99999999999999999999", false, false, 0,
             "\"99999999999999999999\" does not fit in a long"},
        },
        'I');
}

TEST(KqConvertValue, ShortTypesRange)
{
    CheckIntegerCases<uint16_t>(
        {
            {"65535", false, true, 65535, nullptr},
            {"65536", false, false, 0, "\"65536\" does not fit in an unsigned short"},
            {"-3", false, false, 0, "\"-3\" is not a valid unsigned short"},
        },
        'U');
    // The limits are those of 16 bits, -32768 to 32767, and the rows one step outside must be
    // refused rather than wrapped around.
    CheckIntegerCases<int16_t>(
        {
            {"-32768", false, true, -32768, nullptr},
            {"32767", false, true, 32767, nullptr},
            {"32768", false, false, 0, "\"32768\" does not fit in a short"},
            {"-32769", false, false, 0, "\"-32769\" does not fit in a short"},
            {"3a", false, false, 0, "\"3a\" is not a valid short"},
        },
        'S');
}

TEST(KqConvertValue, Double)
{
    struct Case
    {
        const char *text;
        bool allowWhitespace;
        bool valid;
        double value;
    };
    // A lone "+" is refused here although the integer types read it as 0; empty text gives 0 in
    // both. Trailing characters are refused whatever the flag says.
    const Case cases[] = {
        {"1e3", false, true, 1000.0},
        {"-2.5", false, true, -2.5},
        {"", false, true, 0.0},
        {"+", false, false, 0},
        {" 5", false, false, 0},
        {"\t5", false, false, 0},
        {" 5", true, true, 5.0},
        {"5 ", true, false, 0},
        {"1.5x", false, false, 0},
        {".5E-1", false, true, 0.05},
        // Only decimal numbers: the C library would also read these.
        {"0x10", false, false, 0},
        {"inf", false, false, 0},
        {"-Infinity", false, false, 0},
        {"nan", false, false, 0},
        {" NAN", true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        double out = 17.0;
        if (c.valid) {
            KqConvertValue(out, c.text, c.allowWhitespace);
            // Exact comparison works because the text and the literal of each row round to the
            // same double, including ".5E-1" and 0.05.
            EXPECT_EQ(out, c.value);
        } else {
            try {
                KqConvertValue(out, c.text, c.allowWhitespace);
                ADD_FAILURE() << "converted to " << out;
            } catch (const KqMalformedDataException &e) {
                EXPECT_EQ(std::string(e.GetMessage()),
                          "\"" + std::string(c.text) + "\" is not a valid double");
                EXPECT_EQ(e.GetTypeLetter(), 'N');
            }
            EXPECT_EQ(out, 17.0);
        }
    }
}

TEST(KqConvertValue, Boolean)
{
    struct Case
    {
        const char *text;
        bool allowWhitespace;
        bool value;
    };
    // Letter case is ignored, and text that is not recognised gives false instead of raising: "2",
    // "yess" and "TRUE " with its trailing blank. A leading CR LF is passed over even without the
    // flag, unlike the leading blank tested after the loop.
    const Case cases[] = {
        {"1", false, true},   {"y", false, true},     {"Yes", false, true},
        {"t", false, true},   {"tRuE", false, true},  {"TRUE ", false, false},
        {"no", false, false}, {"", false, false},     {"2", false, false},
        {" yes", true, true}, {"\r\nT", false, true}, {"yess", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        // Starting from the opposite value proves that the conversion writes its output for false
        // as well as for true.
        bool out = !c.value;
        KqConvertValue(out, c.text, c.allowWhitespace);
        EXPECT_EQ(out, c.value);
    }

    bool out = true;
    try {
        KqConvertValue(out, " yes", false);
        ADD_FAILURE() << "a leading blank was accepted";
    } catch (const KqMalformedDataException &e) {
        EXPECT_STREQ(e.GetMessage(), "No preceding whitespace permitted in \" yes\"");
        // The class name has no parentheses here, while the integer conversions report
        // "KqConvertValue()". Both are compared exactly.
        EXPECT_STREQ(e.GetClassName(), "KqConvertValue");
        EXPECT_EQ(e.GetTypeLetter(), 'L');
    }
    // The refused text must not have reset the flag to false.
    EXPECT_TRUE(out);
}

TEST(KqConvertValue, SyntaxTests)
{
    EXPECT_TRUE(KqIsIntegerText("-12", false));
    // The unsigned check refuses a minus sign but takes a plus sign. A newline counts as leading
    // whitespace and passes when the flag allows it.
    EXPECT_FALSE(KqIsUnsignedIntegerText("-12", false));
    EXPECT_TRUE(KqIsUnsignedIntegerText("\n+12", true));
    EXPECT_FALSE(KqIsUnsignedIntegerText("\n+12", false));
    const char text[] = "7";
    EXPECT_TRUE(KqIsDigit(text[0]));
    EXPECT_FALSE(KqIsDigit(text[1])) << "the terminating NUL is no digit";
    EXPECT_FALSE(KqIsDigit('a'));
}

} // namespace
