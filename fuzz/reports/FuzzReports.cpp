// Random output ages, flags, result cells (among them -1, 0, the undefined
// -654.321 and NaN), input rows and database texts through every slot's
// grid fill, text form and page cuts. A report may refuse what it cannot
// show with a library exception; it must not crash, hang or read outside
// its tables.
#include "tests/reports/ReportFixtures.h"

#include "grid/control/TtsGrid.h"
#include "kq/core/KqException.h"
#include "platform/vcl/testing/OffscreenApp.h"
#include "reports/ReportMgr.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Takes bytes from the input, zeros after its end.
class Bytes
{
public:
    Bytes(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    // Once the input is used up each read gives 0, so a short input still builds a complete set of
    // fixtures: counts taken with % become 0, flags false, texts empty and Value() gives -1.
    uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }
    bool Flag() { return Next() & 1; }
    // A text of up to 40 printable bytes, " / " and line ends among them.
    std::string Text()
    {
        std::string text;
        // The count is of draws, not of bytes: a draw that adds " / " adds three, so 40 draws can
        // give 120 bytes. The last branch lands in 32 to 126, for example c = 100 gives 32 + 5, a
        // percent sign.
        for (int n = Next() % 41; n > 0; --n) {
            uint8_t c = Next();
            text += c % 16 == 0   ? std::string(" / ")
                    : c % 16 == 1 ? std::string("\n")
                                  : std::string(1, ' ' + c % 95);
        }
        return text;
    }
    double Value()
    {
        static const double kSpecial[] = {-1.0, 0.0, -654.321, std::nan(""), 1.0, 1e-12};
        // Picks below 96 take a special value, which is 37.5 percent of them, so edge values come
        // up often; pick 8 gives index 2, -654.321. The other picks give a fraction from 0 up to
        // 65535/65536, never quite 1.
        uint8_t pick = Next();
        if (pick < 6 * 16)
            return kSpecial[pick % 6];
        return (Next() * 256 + Next()) / 65536.0;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    EnsureOffscreenApplication();
    Bytes in(data, size);
    reports_test::FakeDatabase database;
    database.type = static_cast<int16_t>(in.Next() % 2); // no workspace without a descriptor
    database.name = in.Text();
    database.usesRates = in.Flag();
    database.includesIncidence = in.Flag();
    database.openEnded = in.Flag();
    database.lastAgeEnd = in.Next() * 0.5;
    database.variables = {in.Text(), in.Text()};
    database.footnotes = in.Text();
    database.notes = in.Text();
    for (int r = in.Next() % 8; r > 0; --r) {
        RawDataStruct row;
        row.age = in.Next() * 0.5;
        // Taking 8 off allows negative counts, from -8 to 247. The populations run from 0 to 3, so
        // division by a zero population is tried often.
        row.incidenceCount = static_cast<int32_t>(in.Next()) - 8;
        row.incidencePopulation = static_cast<int32_t>(in.Next() % 4);
        row.cancerMortalityCount = in.Next();
        row.allMortalityCount = in.Next();
        row.mortalityPopulation = static_cast<int32_t>(in.Next() % 4);
        row.incidenceRate = in.Value();
        row.cancerMortalityRate = in.Value();
        row.otherMortalityRate = in.Value();
        row.allMortalityRate = in.Value();
        database.rows.push_back(row);
    }

    reports_test::MatrixShape shape;
    shape.ages.clear();
    // Ages rise strictly, by 0.5 or by 1 to 20 a step. Ten ages stay at or below 180, so the
    // 1000000.0 that may follow keeps the list in order.
    double age = 0.0;
    for (int n = 1 + in.Next() % 10; n > 0; --n) {
        shape.ages.push_back(age);
        age += in.Next() % 3 == 0 ? 0.5 : in.Next() % 20 + 1;
    }
    if (in.Flag())
        shape.ages.push_back(1000000.0);
    shape.ci = in.Flag();
    shape.absence = in.Flag();
    shape.dataFound = in.Next() % 8 != 0;
    shape.label = in.Text();
    auto matrix = reports_test::MakeMatrix(database, shape);
    // A value is replaced only when its flag is drawn, so one cell can mix ordinary values from
    // MakeMatrix with a NaN or negative one.
    for (auto &row : TResultMatrixEdit::Results(*matrix)) {
        for (TResult &cell : row) {
            for (double *value :
                 {&cell.numeratorDeveloping, &cell.denominatorDeveloping, &cell.numeratorDying,
                  &cell.denominatorDying, &cell.lowerDeveloping, &cell.upperDeveloping,
                  &cell.lowerDying, &cell.upperDying, &cell.survivalAll, &cell.survivalOther})
                if (in.Flag())
                    *value = in.Value();
        }
    }
    TResultMatrixEdit::Rows(*matrix).assign(database.rows.begin(), database.rows.end());

    reports_test::FakeDbMgr manager(&database);
    KqVector<bool> one;
    one.push_back(true);
    manager.GetSelection().push_back(one);
    manager.GetSelection().push_back(one);
    ReportMgr reports(&manager);
    reports.SetOutputFormat(static_cast<int16_t>(in.Next() % 8));
    reports.SetCIFlag(in.Value());
    reports.SetShowConfidenceInterval(in.Flag());
    reports.SetDatabase(&database);
    try {
        // The list takes a plain pointer. The matrix is declared before the reports object and so
        // outlives it.
        KqVector<TResultMatrix *> all;
        all.push_back(matrix.get());
        reports.SetResultMatrices(all);
        // Both ages run from -1 to 10 against a list of 1 to 11, which covers indexes before the
        // start and past the end.
        reports.SetCrossCohortAges(static_cast<int16_t>(in.Next() % 12) - 1,
                                   static_cast<int16_t>(in.Next() % 12) - 1);
    } catch (KqException &) {
        return 0;
    }
    // One grid serves every slot, so each fill also meets the size and contents the slot before it
    // left behind.
    TtsGrid grid(nullptr);
    grid.SetStoreData(true);
    for (int16_t slot = 0; slot < kReportSlots; ++slot) {
        // The try is inside the loop so that a slot that refuses its data does not keep the later
        // slots from being run.
        try {
            reports.RecreateReport(slot);
            reports.FillGrid(&grid, slot);
            reports.GetTextReport(slot, true, static_cast<int16_t>(in.Next() % 3));
            reports.GetReportPageBreaks(slot, static_cast<int16_t>(in.Next()));
        } catch (KqException &) {
        }
    }
    return 0;
}
