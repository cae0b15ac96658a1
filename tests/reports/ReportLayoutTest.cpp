// The text layout of reports: centred and wrapped lines, column heading
// blocks, the printer's settings, and the cutting into pages and column
// groups.
#include "reports/ReportLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

KqVector<int16_t> Widths(std::initializer_list<int16_t> values)
{
    KqVector<int16_t> widths;
    widths.assign(values.begin(), values.end());
    return widths;
}

std::string S(const KqString &text) { return text.GetCString(); }

} // namespace

TEST(TextLayout, CenterAndLineBreak)
{
    EXPECT_EQ(S(CenterLine("abc", 8, true)), "  abc   ");
    EXPECT_EQ(S(CenterLine("abc", 8, false)), "  abc");
    EXPECT_EQ(S(CenterLine("abcdefghi", 8, true)), "abcdefghi");

    struct Case
    {
        const char *text;
        int16_t width, indent;
        const char *expected;
    } cases[] = {
        {"the quick brown fox", 12, 2, "the quick\n  brown fox\n"},
        {"the quick brown fox", 10, 2, "the quick\n  brown\n  fox\n"},
        {"abcdefghijkl", 5, 0, "abcde\nfghij\nkl\n"},
        {"some text", 0, 0, "some text\n"},
        {"a b\ncd", 10, 0, "a b\ncd\n"},
        // An indent as wide as the line is narrowed, so that wrapping ends.
        {"abcdefgh", 3, 3, "abc\n  d\n  e\n  f\n  g\n  h\n"},
        {"abcdefgh", 3, 9, "abc\n  d\n  e\n  f\n  g\n  h\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(S(LineBreak(c.text, c.width, c.indent)), c.expected) << c.text;
    EXPECT_EQ(GetLongestLineLength("ab\nabcd\na\n"), 4);
    EXPECT_EQ(GetLongestLineLength(""), 0);
}

TEST(TextLayout, ColumnBreakAlignsColumnsAtTheBottom)
{
    KqString block = ColumnBreak("Age||Probability of developing", "||", "", Widths({10, 14}), 2);
    EXPECT_EQ(S(block), std::string(10, ' ') + " Probability  \n" + std::string(10, ' ') +
                            "      of      \n" + "   Age      developing  \n");
    KqString prefixed = ColumnBreak("A||B", "||", "> ", Widths({4, 4}), 1);
    EXPECT_EQ(S(prefixed), ">  A   B  \n");
}

TEST(TextLayout, PrinterOptions)
{
    PrinterOptions options;
    SetPrinterOptions(options);
    EXPECT_EQ(S(options.title), "Perlix Report");
    EXPECT_EQ(S(options.fontName), "Courier New");
    EXPECT_EQ(options.fontSize, 8);
    EXPECT_EQ(options.charSet, 0);
    EXPECT_EQ(options.color, 0);
}

TEST(Paginate, OnePageOneGroupHasNoLabel)
{
    PageSet pages =
        Paginate("row1\nrow2\n", "Title\n", "Head\n", "", "", Widths({20}), 20, 60, 4, false);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 1u);
    EXPECT_EQ(S(pages[0][0]), "Title\nHead\nrow1\nrow2\n");
}

TEST(Paginate, TwoGroupsWideGetLettersAndRepeatedLabels)
{
    // Rows of 12 characters on groups of 8: the row label (4 characters)
    // is repeated in front of the second group.
    PageSet pages = Paginate("lab1AAAABBBB\nlab2CCCCDDDD\n", "T\n", "", "", "", Widths({8, 8}), 8,
                             60, 4, false);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 2u);
    EXPECT_EQ(S(pages[0][0]), "      1A\nT\nlab1AAAA\nlab2CCCC\n");
    EXPECT_EQ(S(pages[0][1]), "      1B\nT\nlab1BBBB\nlab2DDDD\n");
}

TEST(Paginate, LongBodyMakesPagesAndKeepsIntervalRows)
{
    std::string body;
    for (int i = 0; i < 5; ++i)
        body += "r" + std::to_string(i) + "\n";
    // Page length 5 with a one-line title: three body lines a page.
    PageSet pages = Paginate(body.c_str(), "T\n", "", "", "", Widths({10}), 10, 5, 0, false);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(S(pages[0][0]), "         1\nT\nr0\nr1\nr2\n\n");
    EXPECT_EQ(S(pages[1][0]), "         2\nT\nr3\nr4\n");

    // With keep rows a plain row does not take one of a page's last two
    // lines, so it stays with the interval line below it.
    PageSet kept = Paginate("a\n(1,2)\nb\n(3,4)\n", "", "", "", "", Widths({10}), 10, 4, 0, true);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(S(kept[0][0]), "         1\na\n(1,2)\n\n");
    EXPECT_EQ(S(kept[1][0]), "         2\nb\n(3,4)\n");
}

TEST(Paginate, DegenerateSizesEnd)
{
    // No room for body lines and no page width: one line a page, no
    // division by zero.
    PageSet pages = Paginate("a\nb\n", "T\nU\n", "", "", "", Widths({10}), 0, 1, 0, false);
    EXPECT_EQ(pages.size(), 2u);
}
