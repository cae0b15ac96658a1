// The result-matrix record of a session file: layout, round trip, records
// without data, and failures from the middle of a record.

#include "EngineFixtures.h"

#include "kq/core/KqException.h"
#include "kq/core/KqIO.h"
#include "tests/support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace engine_test;

// A session file in a scratch directory of its own, removed afterwards.
class SessionFile
{
public:
    void Write(const TResultMatrix &matrix) const
    {
        KqIO file(m_path.c_str(), KQIO_READ | KQIO_WRITE | KQIO_CREATE | KQIO_TRUNCATE);
        matrix.WriteToFile(file);
        // Closed before returning, so that Bytes and Read afterwards open a finished file.
        file.Close();
    }
    void Read(TResultMatrix &matrix, RawDataSource *database) const
    {
        KqIO file(m_path.c_str(), KQIO_READ);
        matrix.ReadFromFile(file, database);
    }
    std::vector<unsigned char> Bytes() const
    {
        const std::string bytes = ReadWholeFile(m_path);
        return {bytes.begin(), bytes.end()};
    }
    // Replaces the whole file, so a test can take a record from Bytes, alter it and have Read meet
    // the altered form.
    void SetBytes(const std::vector<unsigned char> &bytes) const
    {
        WriteWholeFile(m_path, std::string(bytes.begin(), bytes.end()));
    }

private:
    // Must stay declared before m_path: members are initialised in declaration order, and the path
    // is built from this directory.
    ScratchDir m_directory{"perlix-session"};
    std::string m_path = m_directory / "session.tmp";
};

// The eleven doubles of a cell in their record order.
std::vector<double> RecordOrder(const TResult &c)
{
    // The dying limits come before the developing ones here, and this list is what the layout test
    // compares the file with, so a change to the record's order has to be made here too.
    return {c.upperDying,      c.lowerDying,          c.upperDeveloping,
            c.lowerDeveloping, c.numeratorDeveloping, c.denominatorDeveloping,
            c.numeratorDying,  c.denominatorDying,    c.survivalAll,
            c.survivalDisease, c.survivalOther};
}

bool SameBits(const TResult &a, const TResult &b)
{
    // Compares bit patterns instead of values: 0.0 and -0.0 count as different, and a NaN matches
    // an identical NaN, which == on doubles would deny.
    return std::memcmp(&a, &b, sizeof(TResult)) == 0;
}

TEST(SessionRecord, RoundTripKeepsEveryCellBitForBit)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(12, 5);
    const OutputAgeStruct ages = Ages({0, 10, 25, 40});
    auto written = setup.Make(ages, true);
    written->SetLabel("Females / Black");
    written->Calculate();
    // Cell 0 and the last row are never computed; give them values of their
    // own so that the test sees them travel.
    TResultMatrixEdit::Results(*written)[2][0].numeratorDying = 0.125;
    // No survival can be negative, so this value can reach the other matrix only by way of the
    // file.
    TResultMatrixEdit::Results(*written).back()[0].survivalOther = -3.5;

    SessionFile file;
    file.Write(*written);

    TResultMatrix read(ages, &setup.database, 0, KqString(""));
    // Installed only after the calculation and the write, so its counters cover the read alone.
    CountingSink sink;
    file.Read(read, &setup.database);

    EXPECT_STREQ(read.Label().c_str(), "Females / Black");
    EXPECT_STREQ(read.SearchString().c_str(), "{SA}=1");
    EXPECT_TRUE(read.DataFound());
    // The raw rows are not part of the record; reading fetches them from the database again.
    EXPECT_EQ(read.Rows().size(), 12u);
    ASSERT_EQ(read.Results().size(), written->Results().size());
    for (size_t i = 0; i < read.Results().size(); ++i) {
        ASSERT_EQ(read.Results()[i].size(), written->Results()[i].size());
        for (size_t c = 0; c < read.Results()[i].size(); ++c)
            EXPECT_TRUE(SameBits(read.Results()[i][c], written->Results()[i][c]))
                << "row " << i << " cell " << c;
    }
    EXPECT_EQ(sink.steps, read.NumOutputAges()); // one per row
    EXPECT_EQ(sink.skips, 0);
    EXPECT_EQ(sink.subLabel, "Females / Black");
    EXPECT_EQ(sink.colourCalls, 1);
    EXPECT_TRUE(sink.black);
}

TEST(SessionRecord, TwoOutputAgesGiveThreeCellsWithTheDyingLimitsFirst)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(4, 5);
    // The open age is listed here, so there are two output ages: the first row has two cells and
    // the last has one, three in all.
    auto matrix = setup.Make(Ages({0, 1000000}));
    matrix->SetLabel("ab");
    // Calculate is not called in this test, so the flag is set by hand; with it false, the record
    // would hold no cells.
    TResultMatrixEdit::SetDataFound(*matrix, true);
    // Counts from 1 to 33 over the three cells, so every field has a value of its own and two
    // swapped fields would show.
    double value = 1.0;
    for (auto &row : TResultMatrixEdit::Results(*matrix))
        for (TResult &cell : row)
            for (double *field :
                 {&cell.upperDeveloping, &cell.lowerDeveloping, &cell.upperDying, &cell.lowerDying,
                  &cell.numeratorDeveloping, &cell.denominatorDeveloping, &cell.numeratorDying,
                  &cell.denominatorDying, &cell.survivalAll, &cell.survivalDisease,
                  &cell.survivalOther})
                *field = value++;

    SessionFile file;
    file.Write(*matrix);
    const std::vector<unsigned char> bytes = file.Bytes();

    // "ab" (4 + 3), "{SA}=1" (4 + 7), the flag, then 3 cells of 88 bytes.
    const std::vector<unsigned char> head = {3, 0,   0,   0,   'a', 'b', 0,   7, 0, 0,
                                             0, '{', 'S', 'A', '}', '=', '1', 0, 1};
    // The head is 4 + 3 + 4 + 7 + 1 = 19 bytes, each length being low byte first and counting the
    // terminating zero; the whole file is 283 bytes.
    ASSERT_EQ(bytes.size(), head.size() + 264);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    std::vector<double> cells;
    for (const auto &row : matrix->Results())
        for (const TResult &cell : row)
            for (double v : RecordOrder(cell))
                cells.push_back(v);
    ASSERT_EQ(cells.size() * 8, 264u);
    EXPECT_EQ(std::memcmp(bytes.data() + head.size(), cells.data(), 264), 0);
    // The loop above fills the developing limits first, with 1 and 2, so the upper dying limit
    // gets 3 and leads the record.
    EXPECT_EQ(cells[0], 3.0); // the first cell's upper dying limit
}

TEST(SessionRecord, ARecordWithoutDataEndsAfterItsFlag)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(4, 5);
    auto matrix = setup.Make(Ages({0, 10, 20}));
    matrix->SetLabel("");
    TResultMatrixEdit::SetDataFound(*matrix, false);
    SessionFile file;
    file.Write(*matrix);
    const std::vector<unsigned char> expected = {1,   0,   0,   0,   0,   7,   0, 0, 0,
                                                 '{', 'S', 'A', '}', '=', '1', 0, 0};
    // Comparing the whole file also shows that nothing follows the flag.
    EXPECT_EQ(file.Bytes(), expected);

    // The stored flag wins over the database, which still finds the rows.
    TResultMatrix read(Ages({0, 10, 20}), &setup.database, 0, KqString(""));
    CountingSink sink;
    file.Read(read, &setup.database);
    EXPECT_FALSE(read.DataFound());
    EXPECT_EQ(read.Rows().size(), 4u);
    // One skip stands in for the steps that a record with data takes row by row.
    EXPECT_EQ(sink.skips, 1);
    EXPECT_EQ(sink.steps, 0);
    EXPECT_FALSE(sink.black);
    // The record held no cells, so this value is the matrix's own and not one read from the file.
    EXPECT_EQ(read.Results()[0][1].denominatorDeveloping, 1.0);
}

TEST(SessionRecord, AShortRecordRaisesWithTheReadersTrail)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(4, 5);
    auto matrix = setup.Make(Ages({0, 10}));
    matrix->Calculate();
    SessionFile file;
    file.Write(*matrix);
    std::vector<unsigned char> bytes = file.Bytes();
    // Eight bytes are one double, the last cell's survivalOther: the strings, the flag and all the
    // other values can still be read, and the failure comes only at the very end.
    bytes.resize(bytes.size() - 8);
    file.SetBytes(bytes);

    TResultMatrix read(Ages({0, 10}), &setup.database, 0, KqString(""));
    try {
        file.Read(read, &setup.database);
        FAIL() << "no exception";
    } catch (const KqException &error) {
        const std::string trail = error.GetCallpath();
        EXPECT_NE(trail.find("ReadFromFile(KqIO &) of TResultMatrix"), std::string::npos) << trail;
    }
}

TEST(SessionRecord, CancellingWhileReadingPassesThrough)
{
    MatrixSetup setup;
    setup.database.rows = CountRows(4, 5);
    auto matrix = setup.Make(Ages({0, 10, 20}));
    matrix->Calculate();
    SessionFile file;
    file.Write(*matrix);
    TResultMatrix read(Ages({0, 10, 20}), &setup.database, 0, KqString(""));
    CountingSink sink;
    // Reading steps once per row, so the sink throws at the first one, and the exception has to
    // leave ReadFromFile still as a CancelException.
    sink.cancelAt = 1;
    EXPECT_THROW(file.Read(read, &setup.database), CancelException);
}

} // namespace
