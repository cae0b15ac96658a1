// Session files: the bytes written, sessions saved and reopened, the older
// versions, and every refusal of a damaged or foreign file.
#include "SessionFixtures.h"
#include "app/OptionsSettings.h"
#include "app/SessionFile.h"
#include "engine/CancelException.h"
#include "engine/ProgressSink.h"
#include "engine/TResultMatrix.h"
#include "tests/support/KqMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace sessiontest;

namespace {

// Runs sessions through WriteSessionFile and ReadSessionFile against real scratch databases.
// Expected files are put together by hand with Bytes, so a change of the format shows up as a byte
// difference and not merely as a reader and writer that still agree with each other.
class SessionFileTest : public ::testing::Test
{
protected:
    void SetUp() override { MakeUserDatabases(dir, manager); }

    TLMDatabase *Test() { return manager.GetDatabase(1, 2); }

    // A session of "Test" with Male and Female, White and Other picked.
    SessionStruct Picked()
    {
        SessionStruct s;
        s.dbKind = 1;
        s.dbNumber = 2;
        s.dbName = "Test";
        // Both values of the first variable and values 0 and 2 of the second give 2 x 2 = 4
        // combinations, which is the number of results a full session of this selection holds.
        s.selections = {{true, true}, {true, false, true}};
        return s;
    }

    void Compute(SessionStruct &s, const OutputAgeStruct &ages, bool ci)
    {
        // Fills in the matrices only. The session's own confidence interval fields stay as they
        // were, so the writer has to take that setting from the results.
        s.matrices = ComputeMatrices(Test(), ages, ci);
    }

    // Reads with the options as the main window applies them.
    SessionStruct Read(const std::string &path)
    {
        SessionStruct s;
        SessionReadHooks hooks;
        // The reader calls this for the ages its results are laid out on. Settings go into the
        // fixture's `options`, which tests inspect after Read and which carry over from one read
        // to the next within a test.
        hooks.applySettings = [this](const SessionStruct &read) {
            ApplySessionCalculation(read, options);
            ApplySessionAges(read, options);
            OutputAgeStruct ages;
            options.GetOutputAgeStruct(ages);
            return ages;
        };
        ReadSessionFile(path, manager, s, hooks);
        return s;
    }

    std::string ReadMessage(const std::string &path)
    {
        // Gives the text of the exception that Read raises, or "(nothing raised)" when the file is
        // accepted, so a wrongly accepted file fails the comparison as well.
        return MessageOf([&] { Read(path); });
    }

    ScratchDir dir;
    DbMgr manager;
    OptionsSettings options;
};

// The head of a session of "Test" (stored as number 7) up to its ages.
Bytes Head(int16_t version, int16_t kind = 1, const std::string &name = "Test")
{
    Bytes b;
    // The stored number 7 differs from the database's real number 2 on purpose, so a reader that
    // trusted the number over the name would be noticed. The last two values are the confidence
    // interval switch and its level.
    b.Magic().Short(version).Short(kind).Short(7).CString(name).Bool(false).Bool(true).Double(0.9);
    return b;
}

// The selections of Picked().
Bytes &PickedSelections(Bytes &b)
{
    // The number of variables comes first, then for each one its value count and one flag per
    // value: 2 flags for the first, 3 for the second. The argument itself is returned, so further
    // records can be chained on.
    return b.Short(2).Short(2).Bool(true).Bool(true).Short(3).Bool(true).Bool(false).Bool(true);
}

TEST_F(SessionFileTest, WritesTheCustomExamplesByteForByte)
{
    // The options' list 0, 5, 10, 1000000, no results.
    SessionStruct fromOptions = Picked();
    fromOptions.calculateCI = true;
    fromOptions.ciValue = 0.9;
    fromOptions.intervalType = 2;
    fromOptions.customAges = {0, 5, 10, kOpen};
    Bytes first = Head(53);
    // The leading 0 of the list is not stored, so four ages give a count of 3. The open end is
    // written as an ordinary age, and that is what marks the last interval as open.
    first.CString("Custom").Short(3).Double(5).Double(10).Double(kOpen);
    PickedSelections(first).Short(0);

    // Results of 0, 10, 20 with a closed last interval: the matrix adds the
    // open age, which the file leaves out.
    SessionStruct fromResults = Picked();
    fromResults.matrices.push_back(
        std::make_unique<TResultMatrix>(CustomAges({0, 10, 20}), Test(), 0, KqString()));
    // Set on the matrix and not on the session, while the expected head still holds the switch and
    // 0.9.
    fromResults.matrices[0]->SetCalculateCI(true, 0.9);
    fromResults.matrices[0]->SetLabel("Male / White");
    Bytes second = Head(53);
    second.CString("Custom").Short(2).Double(10).Double(20);
    // One result with its label and an empty search string. The closing false says that no data
    // was found, so no cells follow it.
    PickedSelections(second).Short(1).CString("Male / White").CString("").Bool(false);

    for (auto *c : {&fromOptions, &fromResults}) {
        // Matches the number in Head: the writer stores the number it is given.
        c->dbNumber = 7;
        const std::string path = dir / "s.lm";
        WriteSessionFile(path, *c);
        EXPECT_EQ(ReadWholeFile(path), (c == &fromOptions ? first : second).Str());
    }
}

TEST_F(SessionFileTest, ReadsTheCustomExamplesBackWithTheirLastInterval)
{
    struct Case
    {
        const char *what;
        // What the file holds against what the options show. Reading version 53 puts a 0 in front,
        // so 10, 20 becomes 0, 10, 20, and the last interval counts as open only if the last
        // stored age is the open one.
        std::vector<double> stored;
        std::vector<double> options;
        bool open;
    } cases[] = {
        {"open", {5, 10, kOpen}, {0, 5, 10, kOpen}, true},
        {"closed", {10, 20}, {0, 10, 20}, false},
    };
    for (const Case &c : cases) {
        Bytes b = Head(53);
        b.CString("Custom").Short(static_cast<int16_t>(c.stored.size()));
        for (double age : c.stored)
            b.Double(age);
        PickedSelections(b).Short(0);
        // The closed case follows the open one on the same options, so it also shows that an
        // earlier open interval is cleared.
        SessionStruct s = Read(dir.Write("s.lm", b.Str()));
        EXPECT_EQ(s.dbNumber, 2) << c.what; // found by name, not by the stored 7
        EXPECT_EQ(options.OutputAges, c.options) << c.what;
        EXPECT_EQ(options.LastIntervalOpen, c.open) << c.what;
        EXPECT_EQ(options.AgeIntervalType, 2) << c.what;
        EXPECT_TRUE(options.CalculateCI);
        EXPECT_EQ(options.CIValue, 0.9);
        EXPECT_EQ(s.selections, Picked().selections) << c.what;
        EXPECT_TRUE(s.matrices.empty());
    }
}

TEST_F(SessionFileTest, SavedResultsReopenCellForCell)
{
    for (bool ci : {false, true}) {
        SessionStruct saved = Picked();
        Compute(saved, CustomAges({0, 10, 20, 30, kOpen}), ci);
        // Results with and without data are stored differently, the latter without cells. These
        // checks make sure that the sample really contains both.
        ASSERT_TRUE(saved.matrices[0]->DataFound());
        ASSERT_FALSE(saved.matrices[2]->DataFound()); // Race Other has no data
        const std::string path = dir / "results.lm";
        WriteSessionFile(path, saved);

        SessionStruct read = Read(path);
        ASSERT_EQ(read.matrices.size(), saved.matrices.size());
        EXPECT_EQ(read.selections, saved.selections);
        // Compute did not set this on the saved session, so the value must have come through the
        // file from the matrices.
        EXPECT_EQ(read.calculateCI, ci);
        for (size_t q = 0; q < saved.matrices.size(); ++q) {
            const TResultMatrix &a = *saved.matrices[q];
            const TResultMatrix &b = *read.matrices[q];
            EXPECT_EQ(std::string(a.Label()), b.Label());
            EXPECT_EQ(std::string(a.SearchString()), b.SearchString());
            EXPECT_EQ(a.DataFound(), b.DataFound());
            EXPECT_EQ(a.CalculateCI(), b.CalculateCI());
            EXPECT_EQ(a.ConfidenceLevel(), b.ConfidenceLevel());
            EXPECT_EQ(std::vector<double>(a.OutputAges().begin(), a.OutputAges().end()),
                      std::vector<double>(b.OutputAges().begin(), b.OutputAges().end()));
            EXPECT_EQ(a.Rows().size(), b.Rows().size());
            ASSERT_EQ(a.Results().size(), b.Results().size());
            // Cells are compared only where data was found. For the other results the file holds
            // no cells, and only the dimensions have to agree.
            for (size_t i = 0; i < a.Results().size() && a.DataFound(); ++i)
                for (size_t k = 0; k < a.Results()[i].size(); ++k) {
                    const TResult &x = a.Results()[i][k];
                    const TResult &y = b.Results()[i][k];
                    for (int16_t kind : {0, 1}) {
                        // Exact equality is intended for the floating-point values too: they are
                        // stored in binary and read back, not computed again.
                        EXPECT_EQ(x.GetNumerator(kind), y.GetNumerator(kind));
                        EXPECT_EQ(x.GetDenominator(kind), y.GetDenominator(kind));
                        EXPECT_EQ(x.GetConfidenceLimit(kind, true),
                                  y.GetConfidenceLimit(kind, true));
                        EXPECT_EQ(x.GetConfidenceLimit(kind, false),
                                  y.GetConfidenceLimit(kind, false));
                    }
                    EXPECT_EQ(x.survivalAll, y.survivalAll);
                    EXPECT_EQ(x.survivalDisease, y.survivalDisease);
                    EXPECT_EQ(x.survivalOther, y.survivalOther);
                }
        }
        // Saved again, the file is the same.
        const std::string again = dir / "again.lm";
        WriteSessionFile(again, read);
        EXPECT_EQ(ReadWholeFile(again), ReadWholeFile(path));
    }
}

TEST_F(SessionFileTest, ReadsVersionsFiftyAndFiftyTwo)
{
    // Version 50 ends after the selections; its custom ages get no 0.
    Bytes v50 = Head(50);
    // The same two ages in a version 53 file would come back as 0, 5, 10.
    v50.CString("Custom").Short(2).Double(5).Double(10);
    PickedSelections(v50);
    SessionStruct s50 = Read(dir.Write("v50.lm", v50.Str()));
    EXPECT_EQ(s50.version, 50);
    EXPECT_EQ(options.OutputAges, (std::vector<double>{5, 10}));
    EXPECT_EQ(s50.selections, Picked().selections);

    // Version 52 holds results; its ages get no 0 either. A range is kept
    // as stored when no database is current to fit it to.
    Bytes v52 = Head(52);
    // Here the 0 is stored explicitly. If the reader added one as it does for version 53, it would
    // appear twice.
    v52.CString("Custom").Short(3).Double(0).Double(10).Double(kOpen);
    PickedSelections(v52).Short(1).CString("Male / White").CString("").Bool(false);
    SessionStruct s52 = Read(dir.Write("v52.lm", v52.Str()));
    EXPECT_EQ(options.OutputAges, (std::vector<double>{0, 10, kOpen}));
    ASSERT_EQ(s52.matrices.size(), 1u);
    EXPECT_EQ(std::string(s52.matrices[0]->Label()), "Male / White");
    // The ages 0, 10 and open come from the options through the hook, since a result record
    // carries no ages of its own.
    EXPECT_EQ(s52.matrices[0]->NumOutputAges(), 3);

    Bytes range = Head(52);
    // From 10 to 30 in steps of 5 gives (30 - 10) / 5 + 1 = 5 ages, both ends included.
    range.CString("Range").Double(10).Double(30).Double(5).Bool(false);
    PickedSelections(range).Short(0);
    Read(dir.Write("range.lm", range.Str()));
    EXPECT_EQ(options.AgeIntervalType, 1);
    EXPECT_EQ(options.OutputAges, (std::vector<double>{10, 15, 20, 25, 30}));
}

TEST_F(SessionFileTest, RefusesDamagedAndForeignFilesWithTheirMessages)
{
    const std::string path = dir / "s.lm";
    // Damage found while reading the records is wrapped in this prefix. Files that are foreign, of
    // an unsupported version or bound to a database that cannot be found get a message of their
    // own, and so does a selection that does not fit the database.
    const std::string cannot = "Cannot open session file " + path + ".\r\n\r\n";
    const std::string selecting =
        "Error selecting cohort variables.  This session cannot be opened.";
    // Stops right after the ages, so that each case can add its own valid or broken selections and
    // results.
    auto custom = [](int16_t version) {
        Bytes b = Head(version);
        b.CString("Custom").Short(2).Double(10).Double(kOpen);
        return b;
    };
    Bytes good = custom(53);
    // The session ends with its two-byte count of results. Dropping the last byte therefore cuts
    // that count in half, and the read that fails is the one that starts at offset 73.
    PickedSelections(good).Short(0);
    Bytes oneResult = custom(53);
    PickedSelections(oneResult).Short(1).CString("Male / White").CString("").Bool(true);
    // Six cells of 88 bytes make 528 bytes. The case that is cut short passes 527 of them, and
    // another adds one byte after the full 528.
    const std::string cells(3 * 4 / 2 * 88, '\0'); // ages 0, 10, open: 3 ages, 6 cells

    struct Case
    {
        const char *what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"not a session", "PERLIX_DATABASE",
         "The file " + path + " is not a valid Perlix session file."},
        {"short", "PERL", "The file " + path + " is not a valid Perlix session file."},
        {"version 51", Head(51).Str(),
         "The session file " + path + " is not compatible with this version of Perlix."},
        {"renamed database", Head(53, 1, "Gone").Str(),
         "The database \"Gone\" required for " + path +
             " no longer exists.  This session cannot be opened."},
        {"unknown kind", Head(53, 9).Str(),
         "The database \"Test\" required for " + path +
             " no longer exists.  This session cannot be opened."},
        {"truncated", good.Str().substr(0, good.Str().size() - 1),
         cannot + "Unable to perform a required read at offset 73 of \"" + path + "\""},
        {"a byte after the end", good.Str() + "x",
         cannot + "The session file holds 1 bytes after its last record."},
        {"version 50 with a matrix count",
         [&] {
             // Version 50 has no results section, so the count, harmless in later versions, is
             // left over as 2 unread bytes.
             Bytes b = custom(50);
             return PickedSelections(b).Short(0).Str();
         }(),
         cannot + "The session file holds 2 bytes after its last record."},
        {"negative age count", Head(53).CString("Custom").Short(-1).Str(),
         cannot + "The session's count of output ages, -1, is not between 0 and 32766."},
        {"ages not increasing", Head(53).CString("Custom").Short(2).Double(10).Double(10).Str(),
         cannot + "The session's output ages do not increase from 0 to 1000000."},
        {"age past the open end", Head(53).CString("Custom").Short(1).Double(2e6).Str(),
         cannot + "The session's output ages do not increase from 0 to 1000000."},
        {"range not a number",
         Head(53).CString("Range").Double(0).Double(std::nan("")).Double(5).Bool(true).Str(),
         cannot + "The session's range end is not a number."},
        {"three variables", custom(53).Short(3).Str(), selecting},
        {"three sexes", custom(53).Short(1).Short(3).Str(), selecting},
        {"negative values", custom(53).Short(1).Short(-2).Str(),
         cannot + "The session's count of cohort values is negative."},
        {"more results than combinations",
         [&] {
             // Only the count is written and no result follows. The expected message thus also
             // shows that 5 is checked against the 2 x 2 = 4 combinations before any result is
             // read.
             Bytes b = custom(53);
             return PickedSelections(b).Short(5).Str();
         }(),
         cannot + "The session holds 5 results for 4 combinations."},
        {"results without a selection", custom(53).Short(0).Short(1).Str(),
         cannot + "The session holds 1 results for 0 combinations."},
        {"cells cut short", oneResult.Str() + cells.substr(1),
         cannot + "The session file ends inside result 1."},
        {"a byte after the cells", oneResult.Str() + cells + "x",
         cannot + "The session file holds 1 bytes after its last record."},
    };
    for (const Case &c : cases) {
        // Every case overwrites the same file, because the expected messages were built with that
        // one path.
        dir.Write("s.lm", c.bytes);
        EXPECT_EQ(ReadMessage(path), c.message) << c.what;
    }
    EXPECT_EQ(ReadMessage(dir / "none.lm"), "Cannot find the file " + dir / "none.lm" + ".");
    // The whole result reads.
    dir.Write("s.lm", oneResult.Str() + cells);
    // The counterpart to the two cell cases above: with exactly 528 bytes the same session is
    // accepted, so those were refused for their length alone.
    EXPECT_EQ(Read(path).matrices.size(), 1u);
}

// Cancels at the first step of reading the results.
class CancellingSink : public ProgressSink
{
public:
    // Takes over as the current sink for as long as the object lives. The destructor puts the
    // earlier one back, so a cancel cannot leak into later tests.
    CancellingSink() : m_previous(ProgressSink::Install(this)) {}
    ~CancellingSink() override { ProgressSink::Install(m_previous); }
    void Step() override { throw CancelException(); }

private:
    // The sink to restore. It is only borrowed and is not deleted here.
    ProgressSink *m_previous;
};

TEST_F(SessionFileTest, CancelWhileLoadingKeepsTheRestWithoutResults)
{
    SessionStruct saved = Picked();
    Compute(saved, CustomAges({0, 10, 20, kOpen}), false);
    WriteSessionFile(dir / "s.lm", saved);
    std::vector<int32_t> announced;
    SessionStruct read;
    SessionReadHooks hooks;
    // Returns the ages the session was saved with, so the stored cells fit the layout the reader
    // expects.
    hooks.applySettings = [](const SessionStruct &) { return CustomAges({0, 10, 20, kOpen}); };
    hooks.beforeMatrix = [&](int32_t q, int32_t count) {
        announced.push_back(q);
        EXPECT_EQ(count, 4);
    };
    {
        // The inner block limits the cancelling sink to this one read. The reader must catch the
        // CancelException itself, since nothing here does.
        CancellingSink cancel;
        ReadSessionFile(dir / "s.lm", manager, read, hooks);
    }
    EXPECT_TRUE(read.resultsCancelled);
    EXPECT_TRUE(read.matrices.empty());
    // Only result 0 was announced, so loading stopped during the first of the four and did not go
    // on to the next.
    EXPECT_EQ(announced, std::vector<int32_t>{0});
    EXPECT_EQ(read.selections, saved.selections);
    EXPECT_EQ(read.dbNumber, 2);
}

TEST_F(SessionFileTest, AFailedSaveKeepsTheOldFile)
{
    const std::string path = dir / "keep.lm";
    WriteWholeFile(path, "the old session");

    SessionStruct none;
    // A session without a database is refused, and the old file must come through with its
    // contents unchanged.
    EXPECT_EQ(MessageOf([&] { WriteSessionFile(path, none); }),
              "Error writing session file " + path + ":\r\nNo database is loaded.");
    EXPECT_EQ(ReadWholeFile(path), "the old session");

    const std::string missing = dir / "no/such/dir.lm";
    // With start position 0, rfind returns either 0 or npos, so anything but npos means that the
    // message begins with this text. The system's reason after it is not fixed.
    EXPECT_NE(MessageOf([&] {
                  WriteSessionFile(missing, Picked());
              }).rfind("Error writing session file " + missing + ":\r\n", 0),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A directory that cannot be written to: nothing is left behind.
    if (::geteuid() != 0) {
        // Mode 0500 lets the owner list and enter the directory but not create files in it. Root
        // is not held back by such modes, so the check is skipped for that user.
        std::filesystem::create_directory(dir / "locked");
        ::chmod((dir / "locked").c_str(), 0500);
        EXPECT_NE(MessageOf([&] { WriteSessionFile(dir / "locked/s.lm", Picked()); }),
                  "(nothing raised)");
        // The directory can still be listed under 0500, so this check works before the write
        // permission is given back.
        EXPECT_TRUE(std::filesystem::is_empty(dir / "locked"));
        ::chmod((dir / "locked").c_str(), 0700);
    }

    // A successful save replaces the file and leaves nothing beside it.
    WriteSessionFile(path, Picked());
    // The length 7 is passed because the literal holds a zero byte, at which a plain string
    // conversion would stop.
    EXPECT_EQ(ReadWholeFile(path).substr(0, 7), std::string("PERLIX\0", 7));
    // Looks for leftovers named after the target, such as "keep.lm." plus a suffix. The final dot
    // keeps "keep.lm" itself from matching.
    for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().filename().string().rfind("keep.lm.", 0), 0u) << entry.path();
}

} // namespace
