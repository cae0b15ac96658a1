/*
 * Exercises a filter that turns a double, a 32-bit or a 16-bit integer into display text and reads
 * plain decimal text back into a double. The filters come from the constructor and setters, from
 * an ini section, or from a binary stream. The route matters: a constructed filter shows two
 * decimals, rounds to units and has a width length of 10, while a section without those keys gives
 * 0 for all three settings. The Shown helpers run one value through one filter, and
 * ExpectSameSettings compares two filters after a round trip.
 */
#include "kq/core/KqIniSection.h"
#include "kq/core/KqNullProgress.h"
#include "kq/file/KqNumberFilter.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Keys = std::vector<std::pair<const char *, const char *>>;

// An empty list gives the defaults of a section, which differ from those of a constructed filter.
// The section is gone on return, so Read has to have taken what the filter needs by then.
KqNumberFilter FromSection(const Keys &keys)
{
    KqIniSection section("Field1");
    for (const auto &[key, value] : keys)
        section.SetString(key, value);
    KqNumberFilter filter;
    filter.Read(&section);
    return filter;
}

// The buffer is larger than any length the tests pass, the default of 40 being the largest. The
// result becomes a std::string before the buffer goes out of scope.
std::string Shown(const KqNumberFilter &filter, double value, int16_t length = 40)
{
    char buffer[128];
    return filter.FilterValue(buffer, length, value);
}

// The parameter type selects the overload of FilterValue. Through Shown an integer would be
// converted and run the double path, where INT32_MIN is not the missing value.
std::string ShownLong(const KqNumberFilter &filter, int32_t value, int16_t length = 40)
{
    char buffer[128];
    return filter.FilterValue(buffer, length, value);
}

std::string ShownShort(const KqNumberFilter &filter, int16_t value, int16_t length = 40)
{
    char buffer[128];
    return filter.FilterValue(buffer, length, value);
}

struct ShowCase
{
    double value;
    const char *shown;
};

// Uses a check that does not stop at a failure, so the remaining rows still run; the value in the
// message tells which row failed.
void CheckShown(const KqNumberFilter &filter, const std::vector<ShowCase> &cases)
{
    for (const ShowCase &c : cases)
        EXPECT_EQ(Shown(filter, c.value), c.shown) << "value " << c.value;
}

TEST(KqNumberFilter, ConstructedFilterRoundsToUnits)
{
    KqNumberFilter filter;
    // Halves round away from zero: 0.5 becomes 1 and -2.5 becomes -3. A result of zero carries no
    // minus sign, as -0.4 shows, and has no digit before the point unless a leading zero is asked
    // for.
    CheckShown(filter, {{3.14159, "3.00"},
                        {-2.5, "-3.00"},
                        {0.4, ".00"},
                        {0.5, "1.00"},
                        {0.0, ".00"},
                        {9.5, "10.00"},
                        {-0.4, ".00"},
                        {1234.5, "1235.00"}});
    EXPECT_EQ(ShownLong(filter, 7), "7.00");
    EXPECT_EQ(ShownLong(filter, -12), "-12.00");
    // The lowest short that is still a number; INT16_MIN, one below it, stands for a missing
    // value.
    EXPECT_EQ(ShownShort(filter, -32767), "-32767.00");
}

TEST(KqNumberFilter, DecimalsLeadingZeroAndSuppressedZero)
{
    KqNumberFilter twoDecimals = FromSection({{"Number of Decimal Places", "2"}});
    // A filter read from a section without a rounding place cuts digits off instead of rounding,
    // so 2.678 shows 2.67 and not 2.68.
    CheckShown(twoDecimals, {{2.678, "2.67"}, {0.5, ".50"}, {1234.5, "1234.50"}});
    EXPECT_EQ(ShownLong(twoDecimals, 0), ".00");

    KqNumberFilter leadingZero =
        FromSection({{"Number of Decimal Places", "2"}, {"Leading Zero", "true"}});
    CheckShown(leadingZero, {{0.5, "0.50"}, {0.05, "0.05"}});
    EXPECT_EQ(ShownLong(leadingZero, 0), ".00") << "the text 0 has lost its zero before";

    KqNumberFilter suppressZero =
        FromSection({{"Number of Decimal Places", "2"}, {"Suppress Zero", "yes"}});
    // What counts is the value as shown: -0.001 is cut to zero at two decimals and is suppressed,
    // while 0.01 still has a digit to show.
    CheckShown(suppressZero, {{0.0, ""}, {-0.001, ""}, {0.01, ".01"}});

    KqNumberFilter noDecimals = FromSection({});
    // Without decimals a zero is written as "0" even though no leading zero was asked for, and a
    // negative value is cut towards zero.
    CheckShown(noDecimals, {{2.678, "2"}, {-2.678, "-2"}, {0.5, "0"}});
}

TEST(KqNumberFilter, SeparatorsSignsAndAffixes)
{
    KqNumberFilter separated =
        FromSection({{"Number of Decimal Places", "2"}, {"Thousand Separator", "true"}});
    // Commas are counted from the point to the left. The sign is no digit, so -1000000 gets no
    // comma straight after its minus.
    CheckShown(separated, {{1234567.891, "1,234,567.89"},
                           {123.4, "123.40"},
                           {1234.0, "1,234.00"},
                           {-1000000.0, "-1,000,000.00"}});

    KqNumberFilter parenthesis =
        FromSection({{"Thousand Separator", "true"}, {"Negative Sign Placement", "Parenthesis"}});
    CheckShown(parenthesis, {{-1234.0, "(1,234)"}, {1234.0, "1,234"}});
    EXPECT_EQ(ShownLong(parenthesis, -1234), "(1,234)");

    KqNumberFilter after =
        FromSection({{"Negative Sign Placement", "After"}, {"Prefix", "$"}, {"Suffix", " USD"}});
    // The sign follows the digits but stays inside the affixes: prefix, number, minus, suffix.
    CheckShown(after, {{-5.0, "$5- USD"}, {5.0, "$5 USD"}});
}

TEST(KqNumberFilter, FixedWidth)
{
    Keys keys = {{"Number of Decimal Places", "1"},
                 {"Fix Width", "true"},
                 {"Fix Width Length", "6"},
                 {"Fill Char", "0"},
                 {"Fill Side", "Left"}};
    KqNumberFilter left = FromSection(keys);
    // The width counts digits: three zeros join the digits 1, 2 and 5 to make six. The point and
    // the minus come on top, giving seven and eight characters.
    CheckShown(left, {{12.5, "00012.5"}, {-12.5, "-00012.5"}});

    // Index 2 is the "Fix Width Length" entry, so the order of the list above must stay as it is.
    // Three digits do not fit a width of 2, and asterisks fill the width instead.
    keys[2].second = "2";
    KqNumberFilter narrow = FromSection(keys);
    CheckShown(narrow, {{12.5, "**"}, {-12.5, "**"}});

    // Without a "Fill Side" key the fill goes to the right of the number.
    KqNumberFilter right =
        FromSection({{"Fix Width", "true"}, {"Fix Width Length", "5"}, {"Fill Char", "_"}});
    CheckShown(right, {{42.0, "42___"}});
}

TEST(KqNumberFilter, RoundingPlaces)
{
    struct Case
    {
        int16_t place;
        double value;
        const char *shown;
    };
    // Positive places count from the units to the left, so 1 is units, 2 tens, 3 hundreds and 4
    // thousands; -1 is tenths and -2 hundredths. A carry may add a digit, as when 99 becomes 100.
    // The double nearest to 0.995 lies slightly below it, yet the filter must show 1.00.
    const Case cases[] = {
        {-2, 2.678, "2.68"},   {-2, 2.674, "2.67"}, {-1, 0.96, "1.00"}, {1, 9.5, "10.00"},
        {4, 600.0, "1000.00"}, {3, 40.0, "0.00"},   {3, 5.0, ".00"},    {2, 25.0, "30.00"},
        {2, 99.0, "100.00"},   {-2, 0.995, "1.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        KqNumberFilter filter;
        // Only the rounding place changes; the two decimals of a constructed filter remain, which
        // is why whole results end in ".00".
        filter.SetRoundingPlace(c.place);
        EXPECT_EQ(Shown(filter, c.value), c.shown) << "value " << c.value;
    }
    KqNumberFilter tens;
    tens.SetRoundingPlace(2);
    EXPECT_EQ(ShownLong(tens, 25), "30.00");
    // The integer overloads round too: -94 is nearer to -90 than to -100.
    EXPECT_EQ(ShownShort(tens, -94), "-90.00");
}

TEST(KqNumberFilter, MissingValuesAndTextsTooLong)
{
    KqNumberFilter filter;
    // Each numeric type has its own missing value: kMissingDouble, INT32_MIN and INT16_MIN. They
    // all show this one text.
    filter.SetMissingString("n/a!");
    EXPECT_EQ(Shown(filter, KqNumberFilter::kMissingDouble), "n/a!");
    EXPECT_EQ(ShownLong(filter, INT32_MIN), "n/a!");
    EXPECT_EQ(ShownShort(filter, INT16_MIN), "n/a!");
    // In a length of 4 the missing text is cut to three characters rather than replaced by
    // asterisks.
    EXPECT_EQ(Shown(filter, KqNumberFilter::kMissingDouble, 4), "n/a");

    // With two decimals 1e15 needs 19 characters. A number that does not fit shows ten asterisks,
    // or as many as the length when that is smaller.
    EXPECT_EQ(Shown(filter, 1e15, 12), "**********");
    EXPECT_EQ(Shown(filter, 1e15, 4), "****") << "the output never exceeds its length";
    // Far more digits than any fixed text buffer holds.
    EXPECT_EQ(Shown(filter, 1e300, 20), "**********");
    EXPECT_EQ(Shown(filter, -1e300, 20), "**********");
}

TEST(KqNumberFilter, UnfilterValue)
{
    KqNumberFilter filter;
    // An empty text is the missing value and no error.
    EXPECT_EQ(filter.UnfilterValue(""), KqNumberFilter::kMissingDouble);
    // A blank is accepted before the number but, as the first row below shows, not after it.
    EXPECT_EQ(filter.UnfilterValue(" 12.5"), 12.5);
    EXPECT_EQ(filter.UnfilterValue("-3"), -3.0);
    struct Case
    {
        const char *text;
        const char *message;
    };
    // Separators and parentheses that FilterValue can write are refused here, so a formatted text
    // does not always read back. An exponent is understood, and 1e999 gets its own message because
    // it is well formed but too large.
    const Case cases[] = {
        {"12.5 ", "Invalid number"},
        {"1,234", "Invalid number"},
        {"-", "Invalid number"},
        {"(5)", "Invalid number"},
        {"1e999", "Number is larger then a double"},
        // Not decimal numbers, though the C library reads them.
        {"nan", "Invalid number"},
        {"inf", "Invalid number"},
        {"0x1A", "Invalid number"},
        {nullptr, "Null pointer to the number"},
    };
    for (const Case &c : cases) {
        // The row with the null pointer needs a stand-by text, since a null cannot be printed as a
        // string.
        SCOPED_TRACE(c.text ? c.text : "null");
        try {
            filter.UnfilterValue(c.text);
            // Unlike FAIL this does not return, so the rows after a wrongly accepted text are
            // still tried.
            ADD_FAILURE() << "accepted";
        } catch (const KqException &e) {
            EXPECT_STREQ(e.GetMessage(), c.message);
            EXPECT_STREQ(e.GetClassName(), "KqNumberFilter");
        }
    }
}

TEST(KqNumberFilter, FixWidthSettingsAreChecked)
{
    KqNumberFilter filter;
    // A length of 0 is refused even though the fixed width is switched off, so the arguments are
    // tested whether or not they will be used.
    EXPECT_THROW(filter.SetFixWidthVars(false, 0, 1, ' '), KqException);
    EXPECT_THROW(filter.SetFixWidthVars(true, 33, 1, ' '), KqException);
    try {
        filter.SetFixWidthVars(true, 5, 3, ' ');
        FAIL() << "a fill side of 3 was accepted";
    } catch (const KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "Invalid fill side");
    }
    // Valid arguments with the switch off: the call succeeds but stores none of them, and the
    // length stays at the 10 the constructor gave it.
    filter.SetFixWidthVars(false, 5, 2, '0');
    EXPECT_FALSE(filter.GetFixWidth());
    EXPECT_EQ(filter.GetFixWidthLength(), 10) << "unused settings are not taken";
    filter.SetFixWidthVars(true, 5, 2, '0');
    EXPECT_EQ(filter.GetFixWidthLength(), 5);
    EXPECT_EQ(filter.GetFillSide(), KqNumberFilter::kFillLeft);
    EXPECT_EQ(filter.GetFillChar(), '0');
}

// A filter read from a section without a fixed width holds the width length
// 0; copying it used to fail over that unused length.
TEST(KqNumberFilter, CopyOfAFilterWithoutFixedWidth)
{
    KqNumberFilter read = FromSection({{"Number of Decimal Places", "3"}, {"Prefix", "#"}});
    EXPECT_EQ(read.GetFixWidthLength(), 0);
    std::unique_ptr<KqFilter> copy(read.Clone());
    // A cast to a reference throws when the clone has another type, so the checks below cannot run
    // on the wrong kind of filter.
    auto &number = dynamic_cast<KqNumberFilter &>(*copy);
    EXPECT_EQ(number.GetDecimalPlaces(), 3);
    EXPECT_STREQ(number.GetPrefix(), "#");
    EXPECT_FALSE(number.GetFixWidth());
    EXPECT_EQ(number.GetFixWidthLength(), 10) << "the copy keeps its own unused length";
    EXPECT_EQ(Shown(number, 1.5), "#1.500");
}

// Picks values unlike those a constructed filter has, such as 3 decimals for 2, width 12 for 10
// and rounding place -2 for 1. A setting lost on the way through storage would therefore show up
// as a difference.
KqNumberFilter FullySet()
{
    KqNumberFilter filter;
    filter.SetMissingString("none");
    filter.SetDecimalPlaces(3);
    filter.SetNegativeSignPlacement(KqNumberFilter::kSignParenthesis);
    filter.SetFixWidthVars(true, 12, KqNumberFilter::kFillLeft, '*');
    filter.SetRoundingPlace(-2);
    filter.SetSuppressZero(true);
    filter.SetLeadingZero(true);
    filter.SetThousandSeparator(true);
    filter.SetPrefixVars("<");
    filter.SetSuffixVars(">");
    return filter;
}

// Compares setting by setting, with texts by content. A setting added to the filter needs a line
// here, or the round trips will not notice its loss.
void ExpectSameSettings(const KqNumberFilter &a, const KqNumberFilter &b)
{
    EXPECT_STREQ(a.GetMissingString(), b.GetMissingString());
    EXPECT_EQ(a.GetDecimalPlaces(), b.GetDecimalPlaces());
    EXPECT_EQ(a.GetNegativeSignPlacement(), b.GetNegativeSignPlacement());
    EXPECT_EQ(a.GetFixWidth(), b.GetFixWidth());
    EXPECT_EQ(a.GetFixWidthLength(), b.GetFixWidthLength());
    EXPECT_EQ(a.GetFillChar(), b.GetFillChar());
    EXPECT_EQ(a.GetFillSide(), b.GetFillSide());
    EXPECT_EQ(a.GetRoundingPlace(), b.GetRoundingPlace());
    EXPECT_EQ(a.GetSuppressZero(), b.GetSuppressZero());
    EXPECT_EQ(a.GetLeadingZero(), b.GetLeadingZero());
    EXPECT_EQ(a.GetThousandSeparator(), b.GetThousandSeparator());
    EXPECT_STREQ(a.GetPrefix(), b.GetPrefix());
    EXPECT_STREQ(a.GetSuffix(), b.GetSuffix());
}

TEST(KqNumberFilter, StoredFormsRoundTrip)
{
    KqNumberFilter original = FullySet();

    KqIniSection section("Field1");
    original.Write(&section);
    // Written with "Of", while the sections built above say "of" and are read just as well, so the
    // key lookup ignores case.
    EXPECT_STREQ(section.GetString("Number Of Decimal Places", ""), "3");
    EXPECT_STREQ(section.GetString("Negative Sign Placement", ""), "Parenthesis");
    EXPECT_STREQ(section.GetString("Fill Side", ""), "Left");
    KqNumberFilter fromSection;
    fromSection.Read(&section);
    ExpectSameSettings(original, fromSection);

    MemoryStream stream;
    original.Write(stream, KqGlobalNullProgress);
    // Writing leaves the position at the end of the stream, so it has to go back before the read.
    stream.Rewind();
    KqNumberFilter fromStream;
    fromStream.Read(stream, KqGlobalNullProgress);
    ExpectSameSettings(original, fromStream);
    // The read must use up exactly what was written; otherwise whatever follows a filter in a
    // stream would be read from the wrong place.
    EXPECT_EQ(stream.Position(), stream.Bytes().size());
    EXPECT_EQ(Shown(fromStream, -1234.567), Shown(original, -1234.567));
}

// The stored keys, in their order, as a structure file holds them; an empty
// text leaves no key.
TEST(KqNumberFilter, IniKeysAsWritten)
{
    KqNumberFilter filter = FullySet();
    filter.SetSuffixVars("");
    KqIniSection section("Field1");
    filter.Write(&section);
    std::vector<std::pair<std::string, std::string>> lines;
    for (int32_t i = 0; i < section.GetNumLines(); ++i)
        lines.emplace_back(section.GetLine(i)->GetKey(), section.GetLine(i)->GetValue());
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, std::string>>{
                         {"Missing String", "none"},
                         {"Number Of Decimal Places", "3"},
                         {"Negative Sign Placement", "Parenthesis"},
                         {"Fix Width", "true"},
                         {"Fix Width Length", "12"},
                         {"Fill Char", "*"},
                         {"Fill Side", "Left"},
                         {"Rounding Place", "-2"},
                         {"Suppress Zero", "true"},
                         {"Leading Zero", "true"},
                         {"Thousand Separator", "true"},
                         {"Prefix", "<"},
                     }));
}

TEST(KqNumberFilter, StreamLayout)
{
    KqNumberFilter filter = FullySet();
    // Makes the three flag bytes 1, 0, 1, so that a leading zero flag swapped with a neighbour
    // would change the bytes.
    filter.SetLeadingZero(false);
    filter.SetSuffixVars("");
    MemoryStream stream;
    filter.Write(stream, KqGlobalNullProgress);
    // Numbers are stored low byte first: version 400 is 0x0190 and appears as 0x90, 0x01, and -2
    // as a 16-bit value is 0xFFFE. A text is preceded by a four-byte count that includes its final
    // null, so "none" counts 5 and an empty suffix still takes a count of 1 and one null byte.
    EXPECT_EQ(stream.Bytes(), (std::vector<unsigned char>{
                                  4,    0,    0, 0, 0x90, 0x01,              // tag 4, version 400
                                  5,    0,    0, 0, 'n',  'o',  'n', 'e', 0, // missing text
                                  3,    0,                                   // decimals
                                  3,    0,    0, 0,                          // parenthesis
                                  1,                                         // fixed width
                                  12,   0,                                   // its length
                                  '*',                                       // fill character
                                  2,    0,    0, 0,                          // filled on the left
                                  0xFE, 0xFF,                                // rounding place -2
                                  1,    0,    1,             // suppress, leading, separator
                                  2,    0,    0, 0, '<',  0, // prefix
                                  1,    0,    0, 0, 0,       // suffix
                              }));
}

TEST(KqNumberFilter, StreamDetails)
{
    // A stored rounding place of 0 is read as rounding to units.
    KqNumberFilter noRounding;
    noRounding.SetRoundingPlace(0);
    MemoryStream stream;
    noRounding.Write(stream, KqGlobalNullProgress);
    stream.Rewind();
    KqNumberFilter read;
    read.Read(stream, KqGlobalNullProgress);
    EXPECT_EQ(read.GetRoundingPlace(), 1);

    // Tag 4, version 401.
    MemoryStream wrongVersion(std::vector<unsigned char>{4, 0, 0, 0, 0x91, 0x01});
    try {
        read.Read(wrongVersion, KqGlobalNullProgress);
        FAIL() << "version 401 was read";
    } catch (const KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "Invalid kqfilter header information");
    }
}

TEST(KqNumberFilter, SectionDefaults)
{
    KqNumberFilter filter = FromSection(
        {{"Negative Sign Placement", "after"}, {"Fill Side", "left"}, {"Fill Char", ""}});
    EXPECT_EQ(filter.GetNegativeSignPlacement(), KqNumberFilter::kSignBefore)
        << "placement names are compared with their case";
    EXPECT_EQ(filter.GetFillSide(), KqNumberFilter::kFillRight);
    // An empty "Fill Char" has no first character to take, so the fill becomes a blank.
    EXPECT_EQ(filter.GetFillChar(), ' ');
    EXPECT_EQ(filter.GetDecimalPlaces(), 0);
    // A section keeps 0, which means no rounding, whereas a stream that holds 0 is read as 1.
    EXPECT_EQ(filter.GetRoundingPlace(), 0);
    EXPECT_EQ(filter.GetFixWidthLength(), 0);
    EXPECT_EQ(filter.GetFilterType(), KqFilter::kNumberFilter);
    EXPECT_STREQ(filter.GetClassnameCString(), "KqNumberFilter");
    EXPECT_STREQ(filter.GetRegistryIndex(), "KqNumberFilter");
}

} // namespace
