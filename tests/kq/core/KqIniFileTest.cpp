/*
 * Tests how ini files are read, edited and written through KqIniFile, KqIniSection and KqIniLine.
 * A typical test puts text into test.ini with Fixture, opens it, changes sections in memory, calls
 * Write and compares the bytes on the path with what ReadWholeFile returns. Tests of a single
 * section or line need no file and use those classes directly. The last part turns a whole read
 * into one string with Reading, so that a table can set awkward texts beside the sections, stray
 * lines or error message they give.
 */
#include "tests/kq/core/IOTestFiles.h"

#include "kq/core/KqFileException.h"
#include "kq/core/KqIniFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// The same flags go to the constructor and to Write. They share both reading and writing, and
// several tests call ReadWholeFile on the path while a KqIniFile still has it open.
constexpr int kOpenFlags = KQIO_READ | KQIO_SHARE_READ | KQIO_SHARE_WRITE;

// Comments before and after keys, quoted values, a repeated head, a line
// that looks like a head but is not, lines outside any section, an empty
// section and both line ends.
const char kFixture[] = "; before the first head\n"
                        "top=1\n"
                        "[A]\n"
                        ";about k\n"
                        "  k = 1  \n"
                        "; x\n"
                        "padded=\"  padded  \"\n"
                        "quoted=\"quoted\"\n"
                        "empty=\"\"\n"
                        ";tail\n"
                        "\n"
                        "[B]\r\n"
                        "  Name = John Smith  \r\n"
                        "[A] ; note\n"
                        "lost=yes\n"
                        "[A]\n"
                        "second=2\n"
                        "[Empty]\n"
                        ";only a comment\n"
                        "[C]\n"
                        "=x\n"
                        "bare\n"
                        "semi=a;b # c";

// What Write makes of kFixture. Lines outside a section are gone, and so is [Empty], which has a
// comment but no key. Blanks around keys and values are trimmed, bare gains its '=', and quotes
// stay just where trimming would change the value, as in padded. Comments keep their place before
// the next key or at the end of their section, and a blank line closes each section.
const char kFixtureWritten[] = "[A]\r\n"
                               ";about k\r\n"
                               "k=1\r\n"
                               "; x\r\n"
                               "padded=\"  padded  \"\r\n"
                               "quoted=quoted\r\n"
                               "empty=\r\n"
                               ";tail\r\n"
                               "\r\n"
                               "[B]\r\n"
                               "Name=John Smith\r\n"
                               "\r\n"
                               "[A]\r\n"
                               "second=2\r\n"
                               "\r\n"
                               "[C]\r\n"
                               "=x\r\n"
                               "bare=\r\n"
                               "semi=a;b # c\r\n"
                               "\r\n";

class KqIniFileTest : public ::testing::Test
{
protected:
    // A second call in one test overwrites the same test.ini, so the KqIniFile made from the first
    // should be gone by then, as it is in the loop over awkward files.
    std::string Fixture(const std::string &text = kFixture)
    {
        std::string path = m_dir / "test.ini";
        WriteWholeFile(path, text);
        return path;
    }

    // The names in the scratch directory, to see that no temporary file
    // is left behind.
    std::vector<std::string> Files()
    {
        // directory_iterator gives names in no fixed order. The callers expect a single name; a
        // test that expects more would have to sort them first.
        std::vector<std::string> names;
        for (const auto &entry :
             std::filesystem::directory_iterator(std::filesystem::path(m_dir / "")))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // GoogleTest builds a new fixture object for each TEST_F, so tests do not share this member.
    ScratchDir m_dir;
};

TEST_F(KqIniFileTest, ReadsSectionsKeysAndValues)
{
    // The second argument asks for the sections to be loaded at once, the third for a missing file
    // to be created. Later tests set the one to false and the other to true.
    KqIniFile ini(Fixture().c_str(), true, false, kOpenFlags);
    // Six fixture lines begin with '[', but "[A] ; note" has text after its bracket and is no
    // head, which leaves five sections.
    ASSERT_EQ(ini.GetNumSections(), 5);
    const char *names[] = {"[A]", "[B]", "[A]", "[Empty]", "[C]"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(ini.GetSectionName(i), names[i]);

    // The lookup by name ignores case and needs no brackets. Of the two sections called [A] it
    // finds the first.
    KqIniSection *a = ini.GetSection("a");
    ASSERT_EQ(a, ini.GetSection(0));
    struct Case
    {
        KqIniSection *section;
        const char *key;
        const char *value;
    };
    // Keys are found in any case, here K for k and name for Name. lost follows the line "[A] ;
    // note" and belongs to no section, so the default comes back. "=x" is a line with an empty
    // key, bare has an empty value, and ';' or '#' inside a value does not start a comment.
    const Case cases[] = {
        {a, "K", "1"},
        {a, "padded", "  padded  "},
        {a, "quoted", "quoted"},
        {a, "empty", ""},
        {ini.GetSection(1), "name", "John Smith"},
        {ini.GetSection(2), "second", "2"},
        {ini.GetSection(2), "lost", "missing"},
        {ini.GetSection(4), "", "x"},
        {ini.GetSection(4), "bare", ""},
        {ini.GetSection(4), "semi", "a;b # c"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(c.section->GetString(c.key, "missing"), c.value) << c.key;
    // Comments are not counted as lines, so a section that holds just a comment has none.
    EXPECT_EQ(ini.GetSection(3)->GetNumLines(), 0);
}

TEST_F(KqIniFileTest, WritesBackWithCommentsQuotesAndCrLf)
{
    std::string path = Fixture();
    {
        // The inner scope destroys the object first, so the bytes compared below are those that
        // remain once it has let go of the path.
        KqIniFile ini(path.c_str(), true, false, kOpenFlags);
        ini.Write(true, kOpenFlags);
        // The file stays open on the path and readable.
        EXPECT_STREQ(ini.GetSection(1)->GetString("Name", ""), "John Smith");
    }
    EXPECT_EQ(ReadWholeFile(path), kFixtureWritten);
    EXPECT_EQ(Files(), std::vector<std::string>{"test.ini"});

    // What was written reads back the same and writes back unchanged.
    {
        KqIniFile again(path.c_str(), true, false, kOpenFlags);
        // The quotes have to survive the first round. Without them this read would trim the value
        // and the second Write would lose its blanks.
        EXPECT_STREQ(again.GetSection("A")->GetString("padded", ""), "  padded  ");
        again.Write(true, kOpenFlags);
    }
    EXPECT_EQ(ReadWholeFile(path), kFixtureWritten);
}

TEST_F(KqIniFileTest, SetStringKeepsCommentsInPlace)
{
    std::string path = Fixture("[A]\n;about k\nk=1\n;about m\nm=2\n;tail\n");
    KqIniFile ini(path.c_str(), true, false, kOpenFlags);
    KqIniSection *a = ini.GetSection("A");
    a->SetString("new", "v"); // takes the trailing comment before it
    a->SetString("k", "");    // its comment moves to the next key
    a->SetString("m", "3");
    a->SetString("absent", ""); // nothing to remove, nothing added
    a->SetString(nullptr, "x");
    ini.Write(true, kOpenFlags);
    // Removing k leaves its comment in front of the one for m, and both now stand before m. new
    // was added behind ;tail, so ;tail now comes before new. The null key added nothing.
    EXPECT_EQ(ReadWholeFile(path), "[A]\r\n;about k\r\n;about m\r\nm=3\r\n;tail\r\nnew=v\r\n\r\n");

    // Removing the last key moves its comments to the end of the section.
    a->SetString("new", "");
    // The key matches in another case, and 3 is the value set above. The second call finds no m
    // left and returns false.
    EXPECT_TRUE(a->RemoveLine("M", "3"));
    EXPECT_FALSE(a->RemoveLine("m", nullptr));
    // The section has no key now but still holds three comments. The new key goes behind them, and
    // their order is kept.
    a->SetString("only", "1");
    ini.Write(true, kOpenFlags);
    EXPECT_EQ(ReadWholeFile(path), "[A]\r\n;about k\r\n;about m\r\n;tail\r\nonly=1\r\n\r\n");
}

TEST_F(KqIniFileTest, TypedGettersAndSetters)
{
    KqIniSection s("S");
    struct BoolCase
    {
        const char *value;
        bool expected;
    };
    // Outer blanks and case do not matter, and "1x" counts as true while "2" is false. A value of
    // blanks is false rather than missing.
    const BoolCase bools[] = {
        {"TRUE", true}, {"Yes", true}, {"1", true},   {"1x", true},   {" true ", true},
        {"2", false},   {"0", false},  {"no", false}, {"   ", false},
    };
    for (const BoolCase &c : bools) {
        s.ClearSection();
        s.AddLine("b", c.value);
        // The default passed is the opposite of the expected answer, so a getter that merely
        // returned its default would fail on each row.
        EXPECT_EQ(s.GetBool("b", !c.expected), c.expected) << "'" << c.value << "'";
    }
    s.ClearSection();
    EXPECT_TRUE(s.GetBool("b", true));
    s.AddLine("b", "");
    EXPECT_FALSE(s.GetBool("b", false));

    struct IntCase
    {
        const char *value;
        int32_t expected;
    };
    // The default is 99, so a row that expects 99 holds text not taken as a number: an upper-case
    // 0X, a plus sign, a decimal point or nothing. "12-3" stops at the second '-' and gives 12,
    // and a lone '-' gives 0.
    const IntCase ints[] = {
        {"42", 42},   {"-7", -7}, {"0x1F", 31}, {"12-3", 12}, {"-", 0},
        {"0X1F", 99}, {"+5", 99}, {"4.5", 99},  {"", 99},     {" 8 ", 8},
    };
    for (const IntCase &c : ints) {
        s.ClearSection();
        s.AddLine("i", c.value);
        EXPECT_EQ(s.GetInt("i", 99), c.expected) << "'" << c.value << "'";
    }

    s.ClearSection();
    s.SetBool("flag", true);
    s.SetInt("n", -12);
    const unsigned char bytes[] = {0x00, 0xFF, 0x1A};
    // The size and not a zero byte ends the data: the first byte is 0x00 and still appears as
    // "00". Each byte becomes two upper-case digits.
    s.SetBinaryString("bin", bytes, 3);
    EXPECT_STREQ(s.GetString("flag", ""), "true");
    EXPECT_STREQ(s.GetString("n", ""), "-12");
    EXPECT_STREQ(s.GetString("bin", ""), "00FF1A");
    // With no bytes to store the key disappears, just as SetString removes a key when it is given
    // an empty value.
    s.SetBinaryString("bin", bytes, 0);
    EXPECT_EQ(s.FindKey("bin"), -1);

    // Four bytes hold three characters and the closing NUL, so "true" is cut to "tru" instead of
    // running past the buffer.
    char buffer[4];
    EXPECT_STREQ(s.GetString("flag", "", buffer, sizeof buffer), "tru");
}

TEST_F(KqIniFileTest, BinaryStrings)
{
    struct Case
    {
        const char *value; // null: the key is missing
        uint16_t size;
        std::vector<unsigned char> bytes;
        const char *error;
    };
    // Two digits make a byte, an odd last digit is dropped and the rest of the buffer is zeroed:
    // "0A1" in 3 bytes gives 0A 00 00. Two decoded bytes do not fit a size of 2, since one byte
    // more is required. Lower-case digits are refused. For a missing key the fill character takes
    // up all but the last byte, which is 0.
    const Case cases[] = {
        {"0A1", 3, {0x0A, 0x00, 0x00}, nullptr},
        {"00FF", 3, {0x00, 0xFF, 0x00}, nullptr},
        {nullptr, 4, {0x20, 0x20, 0x20, 0x00}, nullptr},
        {"0a", 3, {}, "Invalid binary string"},
        {"0A0G", 3, {}, "Invalid binary string"},
        {"0A0B", 2, {}, "sReturn string not big enough"},
    };
    for (const Case &c : cases) {
        KqIniSection s("S");
        if (c.value != nullptr)
            s.AddLine("k", c.value);
        unsigned char buffer[8];
        // The buffer starts with a value no row expects, so a byte the call failed to write shows
        // up in the comparison.
        std::memset(buffer, 0x77, sizeof buffer);
        try {
            s.GetBinaryString("k", buffer, c.size, 0x20);
            EXPECT_EQ(c.error, nullptr) << (c.value ? c.value : "missing");
            EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + c.size), c.bytes);
        } catch (KqException &e) {
            ASSERT_NE(c.error, nullptr) << c.value;
            EXPECT_STREQ(e.GetMessage(), c.error);
        }
    }
}

TEST_F(KqIniFileTest, SectionLookupByNameAndPrefix)
{
    // The string from Fixture dies at the end of this statement. The use of GetName at the end of
    // the test therefore depends on the object keeping its own copy of the path.
    KqIniFile ini(Fixture("[Database1]\na=1\n[Other]\nb=2\n").c_str(), true, false, kOpenFlags);
    struct Case
    {
        const char *name;
        int32_t start;
        bool prefix;
        int32_t index;
    };
    // Brackets are optional even for a prefix: "[Data]" finds [Database1]. The search begins at
    // the start index, so Database1 is not found from 1 on. No match and a null name both give -1.
    const Case cases[] = {
        {"database1", 0, false, 0}, {"[DATABASE1]", 0, false, 0}, {"Data", 0, true, 0},
        {"[Data]", 0, true, 0},     {"Data", 0, false, -1},       {"Database1", 1, false, -1},
        {"other", 0, false, 1},     {nullptr, 0, false, -1},      {"Oth", 1, true, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.GetSectionIndex(c.name, c.start, c.prefix), c.index)
            << (c.name ? c.name : "null");

    // An empty name gives null and adds no section, whereas the unknown name on the next line
    // creates one. The count of 3 below proves both.
    EXPECT_EQ(ini.GetSection(""), nullptr);
    KqIniSection *added = ini.GetSection("New");
    EXPECT_STREQ(added->GetName(), "[New]");
    EXPECT_EQ(ini.GetNumSections(), 3);
    try {
        ini.AddSection("other");
        FAIL() << "no exception";
    } catch (KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "Section already exists.");
    }
    KqIniSection copy("Copy");
    copy.AddLine("c=3");
    // AddSection returns the section that will be written, so d=4 set through the result reaches
    // the file. That makes four sections, and the deletion brings them back to three.
    ini.AddSection(copy)->SetString("d", "4");
    ini.DeleteSection("[Database1]");
    EXPECT_EQ(ini.GetNumSections(), 3);
    // The empty section made by the lookup is not written.
    ini.Write(true, kOpenFlags);
    EXPECT_EQ(ReadWholeFile(ini.GetName()), "[Other]\r\nb=2\r\n\r\n[Copy]\r\nc=3\r\nd=4\r\n\r\n");
}

TEST_F(KqIniFileTest, SectionsLoadOnFirstUseUnlessWrittenWithoutLoading)
{
    std::string path = Fixture("[A]\na=1\n[B]\nb=2\n[A]\nc=3\n");
    {
        KqIniFile ini(path.c_str(), false, false, kOpenFlags);
        ASSERT_EQ(ini.GetNumSections(), 3);
        // The second [A] is found by its place, not by its name.
        EXPECT_STREQ(ini.GetSection(1)->GetString("b", ""), "2");
        // Section 1 was loaded by the lookup above. This call loads the remaining two, out of file
        // order, and each must still get its own lines.
        ini.LoadUnLoadedSections();
        EXPECT_STREQ(ini.GetSection(2)->GetString("c", ""), "3");
        EXPECT_STREQ(ini.GetSection(0)->GetString("a", ""), "1");
    }
    {
        KqIniFile ini(path.c_str(), false, false, kOpenFlags);
        ini.GetSection(1);
        // With false, Write does not load what is still unread and writes just the loaded
        // sections. Both [A] sections are lost from the file, so callers who want to keep them
        // must pass true.
        ini.Write(false, kOpenFlags);
    }
    EXPECT_EQ(ReadWholeFile(path), "[B]\r\nb=2\r\n\r\n");
}

TEST_F(KqIniFileTest, MissingFileIsCreatedOnlyWhenAsked)
{
    std::string path = m_dir / "new.ini";
    try {
        KqIniFile ini(path.c_str(), true, false, kOpenFlags);
        FAIL() << "no exception";
    } catch (KqFileException &e) {
        EXPECT_EQ(std::string(e.GetMessage()), "\"" + path + "\" does not exist.");
    }
    // The failed attempt must not have created the file. With the third argument true it is
    // created empty and can be written to afterwards.
    KqIniFile ini(path.c_str(), true, true, kOpenFlags);
    EXPECT_EQ(ini.GetNumSections(), 0);
    EXPECT_STREQ(ini.GetName(), path.c_str());
    ini.GetSection("S")->SetInt("n", 5);
    ini.Write(true, kOpenFlags);
    EXPECT_EQ(ReadWholeFile(path), "[S]\r\nn=5\r\n\r\n");
}

TEST_F(KqIniFileTest, RewrittenFileKeepsItsPermissions)
{
    namespace fs = std::filesystem;
    std::string path = Fixture("[A]\na=1\n");
    // Under the common umask of 022 a new file would be readable by others as well, so a
    // replacement that did not take over the old permissions would show here.
    const fs::perms permissions =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, permissions);
    KqIniFile ini(path.c_str(), true, false, kOpenFlags);
    ini.GetSection("A")->SetString("a", "2");
    ini.Write(true, kOpenFlags);
    EXPECT_EQ(fs::status(path).permissions(), permissions);
    EXPECT_EQ(ReadWholeFile(path), "[A]\r\na=2\r\n\r\n");
}

TEST_F(KqIniFileTest, FailedWriteLeavesTheOldFileWhole)
{
    std::string path = Fixture("[A]\na=1\n");
    KqIniFile ini(path.c_str(), true, false, kOpenFlags);
    ini.GetSection("A")->SetString("a", "2");
    // The nameless section comes after [A], so a writer that works in order already has output
    // under way when it fails.
    ini.AddSection(new KqIniSection(nullptr));
    try {
        ini.Write(true, kOpenFlags);
        FAIL() << "no exception";
    } catch (KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "Cannot write a section which does not have a name.");
    }
    // The old LF line ends are still there too, so the file was not even rewritten with the same
    // values.
    EXPECT_EQ(ReadWholeFile(path), "[A]\na=1\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"test.ini"});
    // The object still stands on its file.
    EXPECT_STREQ(ini.GetSection(0)->GetString("a", ""), "2");
}

TEST_F(KqIniFileTest, FileWithoutPathCannotLoad)
{
    KqIniFile ini;
    EXPECT_EQ(ini.GetName(), nullptr);
    KqIniSection *section = new KqIniSection("Lazy");
    ini.AddSection(section);
    // The flag is cleared through the pointer passed to AddSection, which works because the file
    // object holds this very section. GetSection(0) then tries to load it and has no file to read.
    section->SetIsLoaded(false);
    try {
        ini.GetSection(0);
        FAIL() << "no exception";
    } catch (KqException &e) {
        EXPECT_STREQ(e.GetMessage(), "Cannot load section 0 without a file");
    }
    EXPECT_THROW(ini.SeekToNextSection(), KqException);
    EXPECT_THROW(ini.GetSection(1), KqException);
}

TEST(KqIniLine, KeyIsTrimmedValueIsKept)
{
    struct Case
    {
        const char *line;
        const char *key;
        const char *value;
    };
    // The first '=' divides the line, so "a=b=c" has the value "b=c". Blanks around the value are
    // kept at this level; a section read from a file returns it without them.
    const Case cases[] = {
        {"  Name = John Smith  ", "Name", " John Smith  "},
        {"Name=", "Name", ""},
        {"Name", "Name", ""},
        {"=x", "", "x"},
        {"a=b=c", "a", "b=c"},
        {nullptr, "", ""},
    };
    for (const Case &c : cases) {
        KqIniLine line(c.line);
        EXPECT_STREQ(line.GetKey(), c.key) << (c.line ? c.line : "null");
        EXPECT_STREQ(line.GetValue(), c.value) << (c.line ? c.line : "null");
    }
    KqIniLine line("k", "v");
    // A text without '=' replaces the key but leaves the old value, unlike the constructor, which
    // gives such a line an empty value.
    line.SetLine("other");
    EXPECT_STREQ(line.GetKey(), "other");
    EXPECT_STREQ(line.GetValue(), "v");
}

TEST(KqIniSectionNames, BracketsAreAddedOnlyWhenMissing)
{
    EXPECT_STREQ(KqIniSection("Database1").GetName(), "[Database1]");
    // An opening bracket is enough for the name to be taken as it stands; no closing one is added.
    EXPECT_STREQ(KqIniSection("[Open").GetName(), "[Open");
    EXPECT_EQ(KqIniSection(nullptr).GetName(), nullptr);
    KqIniSection copy(KqIniSection("X"));
    EXPECT_STREQ(copy.GetName(), "[X]");
}

} // namespace

namespace {

// What a read of the file gave: each section's name and lines (a long
// value as its length and its last bytes), the lines outside any section,
// a key looked up in other cases, or the message of the read's error.
std::string Reading(const std::string &path)
{
    // Keeps expected strings short: "1 ;not a comment" has 16 characters and is shown as
    // "(16)ment". The length and the tail together reveal a lost or doubled piece.
    auto shown = [](std::string value) {
        if (value.size() > 12)
            value = "(" + std::to_string(value.size()) + ")" + value.substr(value.size() - 4);
        return value;
    };
    std::string seen;
    try {
        KqIniFile ini(path.c_str(), true, false, kOpenFlags);
        for (int32_t s = 0; s < ini.GetNumSections(); ++s) {
            KqIniSection *section = ini.GetSection(s);
            seen += std::string(ini.GetSectionName(s)) + "{";
            for (int32_t l = 0; l < section->GetNumLines(); ++l) {
                const KqIniLine *line = section->GetLine(l);
                seen += std::string(line->GetKey()) + "=" + shown(line->GetValue()) + "|";
            }
            seen += "}";
        }
        seen += " strays " + std::to_string(ini.GetStrayLineCount()) + " " +
                ini.GetFirstStrayLine().GetCString();
        // A text without sections is one of the cases, and asking for section 0 there would fail.
        if (ini.GetNumSections() > 0) {
            const std::string upper = ini.GetSection(0)->GetString("KEY", "none");
            const std::string lower = ini.GetSection(0)->GetString("key", "none");
            seen += " key:" + shown(upper) + "," + shown(lower);
        }
    } catch (KqException &error) {
        // The text is added to what was seen so far. Expected strings that start with "error:"
        // therefore mean that the load failed before a section was listed.
        seen += std::string("error: ") + error.GetMessage();
    }
    return seen;
}

} // namespace

// Files awkward in every way read as they always have, their lines taken
// from the buffer a piece at a time or a byte at a time alike: blank lines,
// blanks around '=', keys in other cases, repeated sections, CR LF and LF
// ends, a CR alone, comments, lines outside sections, a byte-order mark, no
// last line end, a NUL inside a line, and lines long enough to be read in
// several pieces or to run past the file's buffer.
TEST_F(KqIniFileTest, AwkwardFilesReadAsTheyAlwaysHave)
{
    // Gives a line of exactly length characters before its end: 4 for "key=", length - 5 times 'v'
    // and the final 'e'. line(1022) so has a value of 1018 characters. A length below 5 would wrap
    // round, as size_t has no negative values.
    auto line = [](size_t length) { return "key=" + std::string(length - 5, 'v') + "e\n"; };
    struct Case
    {
        std::string text;
        const char *read;
    };
    // A repeated section stays separate, so key lookups in the first [S] do not see later ones.
    // Blanks around a head are accepted, but a line such as "[T] ; note" ends the section before
    // it and is a stray itself, as is b=2 after it. The text with a NUL is built with its length,
    // since a string made from the pointer alone would stop there.
    const Case cases[] = {
        {"", " strays 0 "},
        {"\n\n[S]\n\n  key  =  1  \n\nb= 2\n\n", "[S]{key=1|b=2|} strays 0  key:1,1"},
        {"[S]\nKey=1\n[s]\nkey=2\n[S]\nb=3\n", "[S]{Key=1|}[s]{key=2|}[S]{b=3|} strays 0  key:1,1"},
        {"[S]\r\nKEY=1\r\n\r\n[T]\r\nb=2\r\n", "[S]{KEY=1|}[T]{b=2|} strays 0  key:1,1"},
        {"[S]\r\nkey=1\n[T]\nb=2\r\n", "[S]{key=1|}[T]{b=2|} strays 0  key:1,1"},
        {"[S]\rkey=1\r",
         "error: Return character not followed by newline; unknown end of line type"},
        {"[S]\nkey=1\rx\n",
         "error: Return character not followed by newline; unknown end of line type"},
        {";c1\n[S]\n;c2\nkey=1 ;not a comment\n; c3\n",
         "[S]{key=(16)ment|} strays 0  key:(16)ment,(16)ment"},
        {"x=1\nloose\n[S]\nkey=1\n", "[S]{key=1|} strays 2 x=1 key:1,1"},
        {"  [S]  \nkey=1\n[T] ; note\nb=2\n", "[S]{key=1|} strays 2 [T] ; note key:1,1"},
        {"\xEF\xBB\xBF[S]\nkey=1\n", "[S]{key=1|} strays 0  key:1,1"},
        {"[S]\nkey=1", "[S]{key=1|} strays 0  key:1,1"},
        {std::string("[S]\nkey=1\0zz\nb=2\n", 18), "[S]{key=1|b=2|} strays 0  key:1,1"},
        {"[S]\n" + line(1022) + "b=2\n",
         "[S]{key=(1018)vvve|b=2|} strays 0  key:(1018)vvve,(1018)vvve"},
        {"[S]\n" + line(1023) + "b=2\n",
         "[S]{key=(1019)vvve|b=2|} strays 0  key:(1019)vvve,(1019)vvve"},
        {"[S]\n" + line(1024) + "b=2\n",
         "[S]{key=(1020)vvve|b=2|} strays 0  key:(1020)vvve,(1020)vvve"},
        {"[S]\n" + line(2047) + "b=2\n",
         "[S]{key=(2043)vvve|b=2|} strays 0  key:(2043)vvve,(2043)vvve"},
        {"[S]\n" + line(9000) + "[T]\n" + line(17000),
         "[S]{key=(8996)vvve|}[T]{key=(16996)vvve|} strays 0  key:(8996)vvve,(8996)vvve"},
    };
    for (const Case &c : cases) {
        // The trace shows just the first 40 characters, because some texts run to many thousands.
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(Reading(Fixture(c.text)), c.read);
    }
}
