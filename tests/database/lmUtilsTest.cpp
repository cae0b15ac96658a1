
#include "database/AppFiles.h"
#include "database/OutputFormat.h"
#include "database/ReportLayout.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "platform/os/Os.h"

#include "tests/support/KqMessage.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

KqVector<int16_t> Widths(std::initializer_list<int16_t> values)
{
    KqVector<int16_t> widths;
    widths.assign(values.begin(), values.end());
    return widths;
}

KqVector<double> Ages(std::initializer_list<double> values)
{
    KqVector<double> ages;
    ages.assign(values.begin(), values.end());
    return ages;
}

std::string S(const KqString &text) { return text.GetCString(); }

} // namespace

// ---- Files and section names ----

TEST(ExeDirectory, IsTheProgramsDirectoryEndingInASlash)
{
    // The shell takes its help pages and shipped data from here.
    EXPECT_EQ(S(GetExeDirectory()), os::ExecutableDirectory());
    EXPECT_EQ(S(GetExeDirectory()).back(), '/');
}

TEST(SectionNames, FormAndFind)
{
    EXPECT_EQ(S(GetFormatSectionName(3, "Sex")), "Format=D3_Sex");
    EXPECT_EQ(S(GetCohortSectionName(2, 5)), "D2_SA5");
    EXPECT_EQ(S(GetFormatSectionName(-99, "Race")), "Format=D-99_Race");

    ScratchDir dir;
    std::string path = dir.Write("a.des", "[Database1]\r\nName=x\r\n[Other]\r\nk=v\r\n");
    KqIniFile ini(path.c_str(), true, false, 0x301);
    KqIniSection *bare = GetKqIniSection(&ini, "Database1");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare, GetKqIniSection(&ini, "[Database1]"));
    EXPECT_EQ(GetKqIniSection(&ini, "database1"), nullptr);
    EXPECT_EQ(GetKqIniSection(&ini, "Database2"), nullptr);
    EXPECT_EQ(ini.GetNumSections(), 2); // never adds
    EXPECT_EQ(GetKqIniSection(nullptr, "Database1"), nullptr);
}

TEST(UniqueFilename, SkipsNamesInUse)
{
    ScratchDir dir;
    std::string base = dir.Path().string() + "/";
    EXPECT_EQ(S(GetUniqueFilename(base.c_str(), "im", ".txd")), base + "im000.txd");
    dir.Write("im000.txd", "");
    dir.Write("im001.kqs", "");
    EXPECT_EQ(S(GetUniqueFilename(base.c_str(), "im", ".txd")), base + "im001.txd");
    EXPECT_EQ(S(GetUniqueFilename(base.c_str(), "im", "")), base + "im002");
}

TEST(FileMagic, TellsSessionAndDatabaseFiles)
{
    ScratchDir dir;
    std::string session = dir.Write("s.lm", std::string("PERLIX\0rest", 11));
    std::string database = dir.Write("d.lmd", std::string("PERLIX_DATABASE\0\x35\0", 18));
    std::string other = dir.Write("o.lm", std::string("PERLIY\0rest", 11));
    std::string shortFile = dir.Write("short.lmd", "PERL");

    EXPECT_FALSE(IsPerlixSessionFile((dir / "missing.lm").c_str()));
    EXPECT_TRUE(IsPerlixSessionFile(session.c_str()));
    EXPECT_FALSE(IsPerlixSessionFile(other.c_str()));
    EXPECT_TRUE(IsPerlixDatabaseFile(database.c_str()));
    EXPECT_FALSE(IsPerlixDatabaseFile(
        dir.Write("s2.lm", std::string("PERLIX\0 and more bytes", 22)).c_str()));
    EXPECT_NE(MessageOf([&] { IsPerlixDatabaseFile(shortFile.c_str()); }), "(nothing raised)");
    EXPECT_TRUE(IsSessionVersionSupported(52));
    EXPECT_FALSE(IsSessionVersionSupported(51));
}

// A name from the command line may be anything: a file too short for the
// magic, or a folder, is simply not a session file.
TEST(FileMagic, ShortFileOrFolderIsNoSessionAndRaisesNothing)
{
    ScratchDir dir;
    const std::string shortFile = dir.Write("short.lm", "PERL");
    for (const std::string &path : {shortFile, dir.Path().string()}) {
        bool answer = true;
        EXPECT_EQ(MessageOf([&] { answer = IsPerlixSessionFile(path.c_str()); }),
                  "(nothing raised)")
            << path;
        EXPECT_FALSE(answer) << path;
    }
}

// ---- Output formats ----

TEST(OutputFormats, ConvertToOutputFormat)
{
    struct Case
    {
        int16_t format;
        double p;
        double expected;
    } cases[] = {
        {5, 0.123456, 12.35}, {4, 0.00004, 0.0},  {3, 0.25, 4.0}, {3, 0.0, -1.0},
        {0, 0.5, 5000.0},     {2, 0.001, 1000.0}, {7, 0.5, 50.0}, {9, 0.25, 0.25},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(ConvertToOutputFormat(c.format, c.p), c.expected) << c.format;
}

TEST(OutputFormats, FormatEstimate)
{
    struct Case
    {
        int16_t format, part;
        bool flag;
        double value;
        bool keepMinus;
        const char *expected;
    } cases[] = {
        {3, 2, false, 0.0, false, "-"},
        {5, 2, true, kUndefinedEstimate, false, "^"},
        {5, 2, true, 0.123456, false, "*12.35%"},
        {0, 0, false, 0.0123456, false, "(123,"},
        {0, 1, false, 0.5, false, "5,000)"},
        {10, 2, false, -0.00000001, false, "0.00000001"},
        {10, 2, false, -0.00000001, true, "-0.00000001"},
        {10, 2, false, -0.000000001, true, "0.00000000"},
        {8, 2, false, 1.0, false, ""},
        {11, 2, true, 1234567.0, false, "*1,234,567"},
        {3, 2, false, 0.00025, false, "4,000"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(S(FormatEstimate(c.format, c.part, c.flag, c.value, c.keepMinus)), c.expected)
            << c.format << " " << c.value;
    }
}

TEST(OutputFormats, AddCommas)
{
    struct Case
    {
        double value;
        const char *expected;
    } cases[] = {
        {1234.5, "1,235"},
        {-1234.6, "-1,234"},
        {-0.2, "-0"},
        {999.0, "999"},
        {1234567.0, "1,234,567"},
        // Beyond 32 bits: "1 in Number" of a tiny probability keeps its digits.
        {4294967296.0, "4,294,967,296"},
        {1e15, "1,000,000,000,000,000"},
        {-3000000000.0, "-2,999,999,999"},
        {std::numeric_limits<double>::quiet_NaN(), "^"},
        {std::numeric_limits<double>::infinity(), "^"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(S(AddCommas(c.value)), c.expected) << c.value;
    EXPECT_EQ(S(FormatEstimate(3, 2, false, 1e-12, false)), "1,000,000,000,000");
}

TEST(OutputFormats, NamesDecimalsAndAges)
{
    EXPECT_EQ(S(GetOutputFormatName(0)), "Number in 10,000");
    EXPECT_EQ(S(GetOutputFormatName(7)), "xx.xxxx%");
    EXPECT_EQ(S(GetOutputFormatName(9)), "");
    EXPECT_EQ(S(GetOutputFormatName(-1)), "");
    EXPECT_EQ(GetFormatDecimals(9), 15);
    EXPECT_EQ(GetFormatDecimals(10), 8);
    EXPECT_EQ(GetFormatDecimals(42), 0);
    EXPECT_TRUE(IsPercentFormat(4));
    EXPECT_FALSE(IsPercentFormat(8));

    EXPECT_EQ(GetDecimalPlaces(85), 0);
    EXPECT_EQ(GetDecimalPlaces(0.5), 1);
    EXPECT_EQ(GetDecimalPlaces(0.25), 2);
    EXPECT_EQ(GetDecimalPlaces(1.0 / 3.0), 2);
    EXPECT_EQ(GetMaxDecimalPlaces(Ages({0, 0.5, 85})), 1);
    EXPECT_EQ(GetMaxDecimalPlaces(Ages({})), 0);

    EXPECT_FALSE(HasShortAgeInterval(Ages({0, 5, 10})));
    EXPECT_TRUE(HasShortAgeInterval(Ages({0, 1, 5})));
    EXPECT_FALSE(HasShortAgeInterval(Ages({10, 5})));

    EXPECT_EQ(S(GetNoDataMessage(0)), "The database does not contain incidence information.");
    EXPECT_EQ(S(GetNoDataMessage(1)), "There is no valid data for the above selection.");
    EXPECT_EQ(S(GetNoDataMessage(2)), "");
}

// ---- Text layout ----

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
