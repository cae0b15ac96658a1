/*
 * Checks a format, an ordered list of lines that pair a value string with a label, in both
 * directions: a code in a caller's buffer becomes a label, and a label becomes a code. Several
 * tests start from a two-line format built in memory by SexFormat, while the fixture-based ones
 * write a small dictionary into a scratch directory and load it through the constructor. Line
 * order matters, because a lookup answers with the index of the first line that matches. Codes
 * travel as raw bytes, so a buffer must have the type and size that the format's data type calls
 * for.
 */
#include "kq/core/KqAlloc.h"
#include "kq/core/KqException.h"
#include "kq/file/KqFormat.h"

#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

KqFormat SexFormat(bool caseSensitive)
{
    KqFormat format;
    format.SetName("Sex");
    format.SetCaseSensitive(caseSensitive);
    format.AddLine("1", "Male");
    format.AddLine("2", "Female");
    return format;
}

TEST(KqFormat, FormatsBinaryCodesAsLabels)
{
    const struct
    {
        int32_t code;
        int32_t index;
        const char *shown;
    } cases[] = {
        {1, 0, "Male"},
        {2, 1, "Female"},
        {3, -1, nullptr}, // on no line: the buffer keeps the value
    };
    KqFormat format = SexFormat(true);
    for (const auto &c : cases) {
        // Holds the binary code on the way in and the label text on the way out, so it must be
        // large enough for both; "Female" needs seven bytes.
        char buffer[32] = {};
        std::memcpy(buffer, &c.code, sizeof c.code);
        // The false says that the buffer holds a binary value, not text.
        EXPECT_EQ(format.Format(buffer, false, true), c.index) << c.code;
        if (c.shown != nullptr) {
            EXPECT_STREQ(buffer, c.shown);
        } else {
            int32_t kept;
            std::memcpy(&kept, buffer, sizeof kept);
            EXPECT_EQ(kept, c.code);
        }
    }
}

TEST(KqFormat, UnformatsLabelsAsCodes)
{
    const struct
    {
        bool caseSensitive;
        const char *label;
        bool found;
        int32_t code;
    } cases[] = {
        {true, "Male", true, 1},  {true, "Female", true, 2},  {true, "MALE", false, 0},
        {false, "MALE", true, 1}, {false, "female", true, 2}, {false, "Other", false, 0},
    };
    for (const auto &c : cases) {
        KqFormat format = SexFormat(c.caseSensitive);
        // Starts at 0 because the rows that find no label expect 0 to be here afterwards.
        int32_t code = 0;
        EXPECT_EQ(format.UnFormat(c.label, &code), c.found) << c.label;
        EXPECT_EQ(code, c.code) << c.label;
    }
}

TEST(KqFormat, FirstLineWinsForRepeatedCodesAndLabels)
{
    KqFormat format;
    format.AddLine("1-5", "Low");
    format.AddLine("3", "Three");
    format.AddLine("7", "Low");
    int32_t three = 3;
    EXPECT_EQ(format.GetIndexFromValue(&three, false, true), 0);
    int32_t code = 0;
    EXPECT_TRUE(format.UnFormat("Low", &code));
    EXPECT_EQ(code, 1); // the low bound of the first line's first range
}

TEST(KqFormat, MatchesValuesGivenAsText)
{
    KqFormat format = SexFormat(true);
    EXPECT_EQ(format.GetIndexFromValue("2", true, false), 1);
    // A text that begins with a blank is a code only when blanks are allowed.
    EXPECT_EQ(format.GetIndexFromValue(" 2", true, false), -1);
    EXPECT_EQ(format.GetIndexFromValue(" 2", true, true), 1);

    KqFormat alpha;
    alpha.SetDataType('A');
    alpha.SetCaseSensitive(false);
    // Byte by byte "b" sorts after "M", so the match below rests on the range test ignoring case
    // as well.
    alpha.AddLine("A-M", "First half");
    char buffer[32] = "b";
    EXPECT_EQ(alpha.Format(buffer, false, true), 0);
    EXPECT_STREQ(buffer, "First half");
    char code[33] = {};
    EXPECT_TRUE(alpha.UnFormat("first half", code));
    EXPECT_STREQ(code, "A");
}

TEST(KqFormat, AddsLinesAtAPosition)
{
    KqFormat format = SexFormat(true);
    format.AddLine("9", "Unknown", 0);
    format.AddLine("3", "Other", 3);
    ASSERT_EQ(format.GetNumLines(), 4);
    EXPECT_STREQ(format.GetLine(0).GetLabel(), "Unknown");
    EXPECT_STREQ(format.GetLine(3).GetLabel(), "Other");
    // With four lines, position 9 lies beyond the end. The call throws before the list changes, as
    // the count afterwards shows.
    EXPECT_THROW(format.AddLine("4", "Beyond", 9), KqException);
    EXPECT_EQ(format.GetNumLines(), 4);
    // A value string that does not parse adds no line.
    EXPECT_THROW(format.AddLine("-5", "Negative"), KqException);
    EXPECT_EQ(format.GetNumLines(), 4);
}

TEST(KqFormat, RefusesANullBuffer)
{
    KqFormat format = SexFormat(true);
    try {
        format.Format(nullptr, false, true);
        // FAIL records the failure and returns from the test, so a missing exception cannot pass
        // unnoticed.
        FAIL() << "no exception";
    } catch (const KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "Null buffer");
        EXPECT_STREQ(e.GetClassName(), "KqFormat");
    }
}

TEST(KqFormat, NamesAndHeaders)
{
    const struct
    {
        const char *given;
        // SetName drops one closing bracket at the end and no more: "Sex]]" keeps its first
        // bracket.
        const char *kept;
    } cases[] = {{"Sex]", "Sex"}, {"Sex", "Sex"}, {"Sex]]", "Sex]"}, {"", ""}};
    for (const auto &c : cases) {
        KqFormat format;
        format.SetName(c.given);
        EXPECT_STREQ(format.GetName(), c.kept) << c.given;
    }
    KqFormat format;
    format.SetName("Race");
    char *header = format.CreateFormatHeader();
    EXPECT_STREQ(header, "Format=Race");
    // The header belongs to the caller, who has to release it with KqFree.
    KqFree(header);

    KqFormat a, b;
    a.SetName("Race");
    b.SetName("Sex");
    EXPECT_TRUE(a.GetNameIsLess(b));
    EXPECT_FALSE(b.GetNameIsLess(a));
    b.SetName("race"); // names order byte by byte
    EXPECT_TRUE(a.GetNameIsLess(b));
    EXPECT_FALSE(a.GetNameIsEqual(b));
}

TEST(KqFormat, CopiesAreDeep)
{
    KqFormat original = SexFormat(false);
    original.SetEditableByUser(false);
    KqFormat copy(original);
    KqFormat assigned;
    // Gives the target a line of its own, so that an assignment that appended instead of replacing
    // would leave three lines and not two.
    assigned.AddLine("7", "Gone");
    assigned = original;
    std::unique_ptr<KqFormat> clone(original.Clone());
    // Emptied only after the three copies exist: a copy that shared its lines with the original
    // would now report none.
    original.DeleteAllLines();
    for (const KqFormat *format : {&copy, &assigned, clone.get()}) {
        EXPECT_STREQ(format->GetName(), "Sex");
        EXPECT_FALSE(format->GetCaseSensitive());
        EXPECT_FALSE(format->GetEditableByUser());
        ASSERT_EQ(format->GetNumLines(), 2);
        // Finds "Female" only if the copy also took over the setting that ignores case.
        EXPECT_EQ(format->GetIndexFromLabel("FEMALE"), 1);
    }
    // Assigning a format to itself keeps it (through a reference, which
    // compilers do not warn about).
    const KqFormat &same = assigned;
    assigned = same;
    EXPECT_EQ(assigned.GetNumLines(), 2);
}

// GoogleTest builds a new fixture object for each test, so each one gets its own ScratchDir and no
// test sees a dictionary written by another.
class KqFormatFile : public ::testing::Test
{
protected:
    ScratchDir dir;
};

TEST_F(KqFormatFile, LoadsAFormatWithItsAttributes)
{
    // Mixes both kinds of line end, and writes "size" and "[formateditablebyuser]" in another case
    // than the name and the other sections, so the lookups must not depend on case. The attributes
    // stand in sections of their own, keyed by format name.
    std::string path = dir.Write("dict.dic", "[Format=Sex]\r\n"
                                             "1=Male\r\n"
                                             "2=Female\r\n"
                                             "[Format=Size]\r\n"
                                             "0-<0.5=Small\n"
                                             "0.5-1=Big = large\n"
                                             "[FormatDataType]\n"
                                             "size=N\n"
                                             "[FormatCaseSensitivity]\n"
                                             "Size=no\n"
                                             "[formateditablebyuser]\n"
                                             "Size=0\n");
    KqFormat sex("Sex", path.c_str(), 'I');
    EXPECT_STREQ(sex.GetName(), "Sex");
    EXPECT_EQ(sex.GetDataType(), 'I'); // as passed: no entry of its own
    EXPECT_TRUE(sex.GetCaseSensitive());
    EXPECT_TRUE(sex.GetEditableByUser());
    ASSERT_EQ(sex.GetNumLines(), 2);
    EXPECT_STREQ(sex.GetLine(1).GetValueString(), "2");

    // The 'I' passed here is only a fallback; the entry "size=N" in the dictionary overrides it.
    KqFormat size("Size", path.c_str(), 'I');
    EXPECT_EQ(size.GetDataType(), 'N');
    EXPECT_FALSE(size.GetCaseSensitive());
    EXPECT_FALSE(size.GetEditableByUser());
    ASSERT_EQ(size.GetNumLines(), 2);
    EXPECT_STREQ(size.GetLine(1).GetLabel(), "Big = large"); // a label may hold "="
    double half = 0.5;
    EXPECT_EQ(size.GetIndexFromValue(&half, false, true), 1);
    double code = 0;
    EXPECT_TRUE(size.UnFormat("small", &code));
    EXPECT_EQ(code, 0.0);
}

TEST_F(KqFormatFile, AMissingSectionGivesNoLines)
{
    std::string path = dir.Write("dict.dic", "[Format=Sex]\n1=Male\n");
    // The dictionary exists but has no section for Race. That is no error: the name and the data
    // type stay as passed.
    KqFormat race("Race", path.c_str(), 'A');
    EXPECT_STREQ(race.GetName(), "Race");
    EXPECT_EQ(race.GetDataType(), 'A');
    EXPECT_EQ(race.GetNumLines(), 0);

    // A missing dictionary is made, empty.
    std::string missing = dir / "missing.dic";
    KqFormat none("Sex", missing.c_str(), 'I');
    EXPECT_EQ(none.GetNumLines(), 0);
    EXPECT_TRUE(std::filesystem::exists(missing));
}

TEST_F(KqFormatFile, ABadCodeFailsTheLoad)
{
    // The first line is a valid integer code and the second is not. One bad line is enough to make
    // the constructor throw.
    std::string path = dir.Write("dict.dic", "[Format=Age]\n1=One\nx=Ex\n");
    try {
        KqFormat age("Age", path.c_str(), 'I');
        FAIL() << "no exception";
    } catch (const KqException &e) {
        // The call path names the functions the exception passed through, so finding LoadFormat()
        // there shows that it arose while loading.
        EXPECT_NE(std::string(e.GetCallpath()).find("LoadFormat()"), std::string::npos)
            << e.GetCallpath();
    }
}

} // namespace
