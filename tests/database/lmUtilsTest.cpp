
/*
 * Pins the exact results of the database layer's small helpers: section and file names,
 * recognition of files by their first bytes, and the text and rounding of estimates. Formatting
 * cases sit in tables that pair an input with its expected output, so a failure points at one row.
 * Tests that write files do so in a ScratchDir of their own and share no state with each other.
 * One test forks real processes, releases them together through a pipe and judges them by the
 * files they leave.
 */
#include "DatabaseFixtures.h"

#include "database/AppFiles.h"
#include "database/OutputFormat.h"
#include "engine/OutputAgeStruct.h"
#include "kq/core/KqIniFile.h"
#include "kq/core/KqIniSection.h"
#include "platform/os/Os.h"

#include "tests/support/KqMessage.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// An empty list gives an empty vector, which the tests use for the case of no ages at all.
KqVector<double> Ages(std::initializer_list<double> values)
{
    KqVector<double> ages;
    ages.assign(values.begin(), values.end());
    return ages;
}

using dbtest::S;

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
    // A negative number keeps its sign directly after the D.
    EXPECT_EQ(S(GetFormatSectionName(-99, "Race")), "Format=D-99_Race");

    ScratchDir dir;
    std::string path = dir.Write("a.des", "[Database1]\r\nName=x\r\n[Other]\r\nk=v\r\n");
    KqIniFile ini(path.c_str(), true, false, 0x301);
    KqIniSection *bare = GetKqIniSection(&ini, "Database1");
    ASSERT_NE(bare, nullptr);
    // Comparing pointers shows that the bracketed and the bare name lead to the same section
    // object, not to an equal copy.
    EXPECT_EQ(bare, GetKqIniSection(&ini, "[Database1]"));
    // Letter case counts in the lookup.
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
    // With an extension given, only that full name has to be free: im001.kqs does not block
    // im001.txd.
    EXPECT_EQ(S(GetUniqueFilename(base.c_str(), "im", ".txd")), base + "im001.txd");
    // Without an extension the stem itself has to be free, so im000 and im001 are both passed
    // over, whatever the extension of the file that holds them.
    EXPECT_EQ(S(GetUniqueFilename(base.c_str(), "im", "")), base + "im002");
}

// Copies of the program taking data file names in one folder at the same
// moment (as the Tabulor import does): every name taken is made by one copy
// only, and what each writes into its file stays there.
TEST(UniqueFilename, CopiesReservingAtOnceNeverShareAName)
{
    constexpr int kNames = 10;
    for (int copies : {2, 3}) {
        SCOPED_TRACE(std::to_string(copies) + " copies");
        ScratchDir dir;
        const std::string base = dir.Path().string() + "/";
        // Number 001 lies within the range the copies run through, so they have to step over it
        // while competing.
        dir.Write("tb001.kqs", "a structure without its data file");
        // Serves as a starting gate. Nothing is ever written to it: the children block in read
        // until the last write end closes, and that end of file releases them all. Each child must
        // therefore close its own write end first, or it would wait forever.
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> children;
        for (int copy = 0; copy < copies; ++copy) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(start[1]);
                char go = 0;
                (void)!::read(start[0], &go, 1);
                // The child must leave through _exit, whatever happens, or it would go on running
                // the parent's test code. An exception becomes status 1, which the parent checks.
                try {
                    for (int n = 0; n < kNames; ++n) {
                        const std::string name =
                            S(ReserveUniqueFilename(base.c_str(), "tb", ".txd"));
                        // The text, such as "1-7" for copy 1 and its eighth name, occurs once in a
                        // run, so the contents tell who wrote a file.
                        WriteWholeFile(name, std::to_string(copy) + "-" + std::to_string(n));
                    }
                } catch (...) {
                    ::_exit(1);
                }
                ::_exit(0);
            }
            children.push_back(pid);
        }
        ::close(start[0]);
        ::close(start[1]);
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // Collects distinct contents: two copies that shared a name would overwrite one another
        // and leave fewer than 20 texts for two copies, or 30 for three.
        std::set<std::string> written;
        for (const auto &entry : std::filesystem::directory_iterator(dir.Path())) {
            if (entry.path().extension() == ".txd")
                written.insert(ReadWholeFile(entry.path().string()));
        }
        EXPECT_EQ(written.size(), static_cast<size_t>(copies * kNames));
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "tb001.txd"))
            << "a name whose structure file is there is not taken";
    }
}

TEST(FileMagic, TellsSessionAndDatabaseFiles)
{
    ScratchDir dir;
    // The length is passed because the literal holds a zero byte: 6 letters, the zero and 4 more
    // make 11. Without it the string would end after PERLIX.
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
    // Unlike the session check, the database check raises on a file too short to hold its magic.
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
        // Starts as true so that a call that never assigns it also fails the check below.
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
    // Formats 2 and 3 give the reciprocal, so 0.25 becomes 4, and a zero probability, which has
    // none, becomes -1. Format 5 gives a percentage rounded to two decimals: 0.123456 becomes
    // 12.35. Format 9 leaves the value alone.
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
    // Part 0 opens a bracketed pair and ends in a comma, part 1 closes it, and part 2 stands
    // alone. The flag puts a star in front, but not before the "^" of an undefined estimate. In
    // format 10 a minus shows only if keepMinus is set and a digit survives the eight decimals:
    // -0.000000001 loses it.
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
    // The reciprocal of 1e-12 is 1e12, so the large number reaches the comma step through the
    // formatter as well.
    EXPECT_EQ(S(FormatEstimate(3, 2, false, 1e-12, false)), "1,000,000,000,000");
}

TEST(OutputFormats, NamesDecimalsAndAges)
{
    EXPECT_EQ(S(GetOutputFormatName(0)), "Number in 10,000");
    EXPECT_EQ(S(GetOutputFormatName(7)), "xx.xxxx%");
    // Numbers without a name, on either side of the range, give an empty text instead of failing.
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
    // A fraction that never ends is held to two places.
    EXPECT_EQ(GetDecimalPlaces(1.0 / 3.0), 2);
    // The age that needs the most places decides: 0.5 needs one, 0 and 85 none.
    EXPECT_EQ(GetMaxDecimalPlaces(Ages({0, 0.5, 85})), 1);
    EXPECT_EQ(GetMaxDecimalPlaces(Ages({})), 0);

    EXPECT_FALSE(HasShortAgeInterval(Ages({0, 5, 10})));
    EXPECT_TRUE(HasShortAgeInterval(Ages({0, 1, 5})));
    // A falling pair has a difference of -5, which must not count as a short interval.
    EXPECT_FALSE(HasShortAgeInterval(Ages({10, 5})));

    EXPECT_EQ(S(GetNoDataMessage(0)), "The database does not contain incidence information.");
    EXPECT_EQ(S(GetNoDataMessage(1)), "There is no valid data for the above selection.");
    EXPECT_EQ(S(GetNoDataMessage(2)), "");
}
