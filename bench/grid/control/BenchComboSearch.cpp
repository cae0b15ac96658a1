// Searching a combo list of 100,000 rows for 1,000 typed texts: the grid's
// binary search of a sorted value column and its linear search of an
// unsorted one, beside std::lower_bound and std::find_if over a
// std::vector of the same values, for scale.
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "grid/control/TtsComboGrid.h"
#include "platform/vcl/testing/OffscreenApp.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Values run in steps of three, so the numbers stay below 300,000 and fit the six digits of the
// format.
constexpr int32_t ListRows = 100000;
constexpr int Searches = 1000;

// Sorted values "Item000000" .. and the texts typed: prefixes of rows
// spread over the list, some of which match no row.
struct Data
{
    std::vector<std::string> Values;
    std::vector<std::string> Typed;
    Data()
    {
        char Buf[16];
        for (int32_t R = 0; R < ListRows; ++R) {
            // Row 0 gives "Item000000", row 1 "Item000003" and the last row "Item299997". The zero
            // padding makes text order equal number order, which std::lower_bound needs.
            std::snprintf(Buf, sizeof Buf, "Item%06d", R * 3);
            Values.emplace_back(Buf);
        }
        // The fixed seed makes each run search for the same texts.
        std::mt19937 Random(18);
        for (int I = 0; I < Searches; ++I) {
            std::snprintf(Buf, sizeof Buf, "Item%06d", static_cast<int>(Random() % (ListRows * 3)));
            // Keeps 6 to 10 characters, "Item" and two to six digits. Only a full ten-character
            // text can miss, as "Item000004" does; nine characters cover ten numbers in a row,
            // which include a multiple of three.
            Typed.emplace_back(std::string(Buf).substr(0, 6 + Random() % 5));
        }
    }
};

const Data &Shared()
{
    // Built on the first call and then shared, so all four benchmarks search the same values and
    // texts.
    static const Data D;
    return D;
}

void Fill(TtsGrid &Grid, bool Sorted)
{
    Grid.SetStoreData(true);
    Grid.SetCols(1);
    Grid.SetRows(1);
    Grid.Col(1)->SetButtonType(btCombo);
    Grid.SetCurrentCell(1, 1);
    TtsComboGrid *List = Grid.GetCombo()->GetGrid();
    List->SetStoreData(true);
    List->SetRows(ListRows);
    const Data &D = Shared();
    // The vector counts from 0 and the list's rows from 1, so Values[0] goes into row 1.
    for (int32_t R = 0; R < ListRows; ++R)
        List->SetCellValue(1, R + 1, Variant(D.Values[static_cast<size_t>(R)]));
    // Only this flag differs between the two grid benchmarks: the rows are in ascending order
    // either way.
    List->SetValueColSorted(Sorted);
    List->SetCompareType(ctCaseSensitive);
}

void BM_ComboSearchSorted(benchmark::State &State)
{
    EnsureOffscreenApplication();
    TtsGrid Grid(nullptr);
    Fill(Grid, true);
    const Data &D = Shared();
    // One iteration is all 1,000 searches, so the reported time is for the whole set; filling the
    // list stays outside it.
    for (auto _ : State)
        for (const std::string &T : D.Typed) {
            bool Found = false;
            benchmark::DoNotOptimize(Grid.FindComboRow(T, true, Found));
        }
}
BENCHMARK(BM_ComboSearchSorted)->Unit(benchmark::kMillisecond);

void BM_ComboSearchUnsorted(benchmark::State &State)
{
    EnsureOffscreenApplication();
    TtsGrid Grid(nullptr);
    Fill(Grid, false);
    const Data &D = Shared();
    for (auto _ : State)
        for (const std::string &T : D.Typed) {
            bool Found = false;
            benchmark::DoNotOptimize(Grid.FindComboRow(T, true, Found));
        }
}
BENCHMARK(BM_ComboSearchUnsorted)->Unit(benchmark::kMillisecond);

void BM_StdLowerBound(benchmark::State &State)
{
    const Data &D = Shared();
    // Finds the first value not less than the text without checking that it starts with it:
    // "Item000004" gives "Item000006".
    for (auto _ : State)
        for (const std::string &T : D.Typed)
            benchmark::DoNotOptimize(std::lower_bound(D.Values.begin(), D.Values.end(), T));
}
BENCHMARK(BM_StdLowerBound)->Unit(benchmark::kMillisecond);

void BM_StdFindIf(benchmark::State &State)
{
    const Data &D = Shared();
    for (auto _ : State)
        for (const std::string &T : D.Typed)
            benchmark::DoNotOptimize(
                std::find_if(D.Values.begin(), D.Values.end(),
                             [&](const std::string &V) { return V.compare(0, T.size(), T) == 0; }));
}
BENCHMARK(BM_StdFindIf)->Unit(benchmark::kMillisecond);

} // namespace
