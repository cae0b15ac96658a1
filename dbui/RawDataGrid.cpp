/*
 * Shows the rows of age-specific rates or counts in a grid, takes edited cells back into the rows,
 * and checks or words the data for messages. FillTsGrid sets up the columns and writes the text of
 * each cell; after an edit UpdateDependentTsCell recomputes the one mortality column that follows
 * from the other two, and WriteTsRowToMemory then reads the row's cells back. The grid holds text,
 * so numbers pass through RateText or CountText on the way out and CellNumber or CellCount on the
 * way in. The number of columns depends on the data: 5 with rates, 6 with counts, and 7 when the
 * incidence and mortality populations differ.
 */
#include "dbui/RawDataGrid.h"

#include "database/OutputFormat.h"
#include "grid/control/TtsGrid.h"
#include "grid/parts/TtsCol.h"
#include "kq/core/KqException.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TFont.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

const char *const kCountTooLarge = "Counts and populations cannot be larger than 2147483647.";

namespace {

constexpr const char *kClassName = "lmDbMgr";
// At 5 years a row, an empty cohort starts with the ages 0, 5, 10 and so on up to 95.
constexpr int kDefaultRows = 20;

AnsiString CountText(int64_t Count) { return std::to_string(Count); }

AnsiString Cell(TtsGrid *Grid, int Col, int Row) { return VarToStr(Grid->GetCellValue(Col, Row)); }

// Values go in as text, never as numbers, which is why they are parsed again when a row is read
// back.
void SetCell(TtsGrid *Grid, int Col, int Row, const AnsiString &Text)
{
    Grid->SetCellValue(Col, Row, Variant(Text));
}

// With counts, other-cause deaths are all-causes less cancer deaths.
int64_t OtherDeaths(const RawDataStruct &R)
{
    // Widened before the subtraction, so that the difference is taken in 64 bits. It may be
    // negative: 100 deaths of all causes with 130 of cancer give -30.
    return static_cast<int64_t>(R.allMortalityCount) - R.cancerMortalityCount;
}

// The text of a mortality column (3, 4 or 5) of a row, derived when it is
// the dependent column.
AnsiString MortalityText(const RawDataStruct &R, int Column, int Dependent, bool Rates)
{
    if (Rates) {
        // Works on local copies and leaves the row's stored rates alone. With the all-causes
        // column dependent, a cancer rate of 0.002 and another-causes rate of 0.008 show 0.010
        // there, whatever allMortalityRate holds. A Dependent outside the three columns shows all
        // three rates as stored.
        double Cancer = R.cancerMortalityRate, Other = R.otherMortalityRate,
               All = R.allMortalityRate;
        if (Dependent == kCancerColumn)
            Cancer = All - Other;
        else if (Dependent == kOtherColumn)
            Other = All - Cancer;
        else if (Dependent == kAllColumn)
            All = Cancer + Other;
        return RateText(Column == kCancerColumn ? Cancer : Column == kOtherColumn ? Other : All);
    }
    // Counts keep no other-cause count: every dependent choice gives the
    // stored cancer and all-causes counts back, and their difference.
    switch (Column) {
    case kCancerColumn:
        return CountText(R.cancerMortalityCount);
    case kOtherColumn:
        return CountText(OtherDeaths(R));
    default:
        return CountText(R.allMortalityCount);
    }
}

AnsiString AgeText(double Age, int Decimals)
{
    char Buffer[64];
    // The precision is passed as an argument, so one format serves any number of decimals;
    // snprintf cuts the text to the buffer rather than overrunning it.
    std::snprintf(Buffer, sizeof Buffer, "%.*f", Decimals, Age);
    return Buffer;
}

// The heading of a grid column (from 1); Differ when the two populations
// take a column each.
const char *Heading(int Col, bool Differ)
{
    // Indexed by column less one, so Col must lie between 1 and 7. The seventh heading is used
    // only when the populations take two columns, and the sixth is then reworded below to tell
    // them apart.
    static constexpr const char *kHeadings[] = {"Age",
                                                "Incidence",
                                                "Cancer Mortality",
                                                "Other Causes Mortality",
                                                "All Causes Mortality",
                                                "Population",
                                                "Mortality Population"};
    if (Col == 6 && Differ)
        return "Incidence Population";
    return kHeadings[Col - 1];
}

// With counts and incidence, the two populations take a column each as soon
// as one row holds two different ones.
bool PopulationsDiffer(const KqVector<RawDataStruct> &Rows, bool UsesRates, bool IncludesIncidence)
{
    // A grid of rates has no population column at all, and without incidence only the mortality
    // population matters, so a difference between the two is not looked for.
    if (UsesRates || !IncludesIncidence)
        return false;
    for (const RawDataStruct &R : Rows) {
        if (R.incidencePopulation != R.mortalityPopulation)
            return true;
    }
    return false;
}

// The label of each row's age group, as column 1 shows it.
std::vector<AnsiString> AgeLabels(const KqVector<RawDataStruct> &Rows, double LastAgeEnd,
                                  bool OpenEnded)
{
    KqVector<double> Ages;
    for (const RawDataStruct &R : Rows)
        Ages.push_back(R.age);
    // With a closed last group Ages holds one entry more than Rows, the end of that group, so that
    // Ages[I + 1] exists for every row.
    if (!OpenEnded)
        Ages.push_back(LastAgeEnd);
    // One number of decimals for all labels, the closing age included, so that a single fractional
    // age gives every label the same form.
    const int Decimals = GetMaxDecimalPlaces(Ages);
    const size_t Count = Rows.size();
    std::vector<AnsiString> Labels;
    Labels.reserve(Count);
    for (size_t I = 0; I < Count; ++I) {
        const RawDataStruct &R = Rows[I];
        // The last open group has no upper age, and Ages[I + 1] would lie past the end here. Ages
        // 0, 5 and 10 without decimals give "0 <= Age < 5", "5 <= Age < 10" and "Age >= 10".
        if (OpenEnded && I == Count - 1)
            Labels.push_back("Age >= " + AgeText(R.age, Decimals));
        else
            Labels.push_back(AgeText(R.age, Decimals) + " <= Age < " +
                             AgeText(Ages[I + 1], Decimals));
    }
    return Labels;
}

} // namespace

// Used for the cells and for the messages about them, so both word a rate alike.
// WriteTsRowToMemory parses the cell's text, so a rate that was shown and read back keeps only the
// digits written here.
AnsiString RateText(double Rate)
{
    return FormatEstimate(kFormatRates, 3, false, Rate, true).GetCString();
}

// Reads the number at the start of the text and ignores what follows it. A text that starts with
// no number, such as an empty cell or "No Data", counts as 0.
double CellNumber(const AnsiString &Text)
{
    const char *Start = Text.c_str();
    char *End = nullptr;
    double Value = std::strtod(Start, &End);
    return End == Start ? 0.0 : Value;
}

// Gives false only when the number is out of range, and then leaves Count as it was. A text
// without a leading number is accepted as 0, and reading stops at the first character that is no
// digit, so "12.7" gives 12.
bool CellCount(const AnsiString &Text, int32_t &Count)
{
    const char *Start = Text.c_str();
    char *End = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would otherwise refuse a good number.
    errno = 0;
    long long Value = std::strtoll(Start, &End, 10);
    if (End == Start) {
        Count = 0;
        return true;
    }
    // ERANGE catches numbers too long even for long long, which strtoll clamps; the two
    // comparisons catch those that fit there but not in the 32-bit count, and must come before the
    // cast below.
    if (errno == ERANGE || Value > kMaxCount || Value < -kMaxCount - 1)
        return false;
    Count = static_cast<int32_t>(Value);
    return true;
}

void FillTsGrid(TtsGrid *Grid, int DependentColumn, KqVector<RawDataStruct> &Rows,
                double LastAgeEnd, bool OpenEnded, bool UsesRates, bool IncludesIncidence)
{
    KqWithCallpath(
        "FillTsGrid(TtsGrid *, int, KqVector <RawDataStruct> &, double, bool, bool, "
        "bool)",
        kClassName, [&] {
            const bool Differ = PopulationsDiffer(Rows, UsesRates, IncludesIncidence);
            // Differ is false with rates, so the two adjustments never meet: 6 - 1 = 5 columns
            // with rates, 6 + 1 = 7 with differing populations.
            const int Cols = 6 + (Differ ? 1 : 0) - (UsesRates ? 1 : 0);
            Grid->SetCols(Cols);
            for (int C = 1; C <= Cols; ++C)
                Grid->Col(C)->SetHeading(Heading(C, Differ));
            Grid->Col(1)->SetIs3D(true);
            Grid->SetFixedColCount(1);
            Grid->Col(1)->SetReadOnly(true);
            // Without incidence the column shows "No Data", which is not to be typed over.
            Grid->Col(2)->SetReadOnly(!IncludesIncidence);
            for (int C = 1; C <= Cols; ++C) {
                TtsCol *Col = Grid->Col(C);
                Col->SetHeadingFont(Grid->HeadingFont());
                Col->SetHorzAlignment(C == 1 ? htaCenter : htaRight);
                Col->SetMaskName(C == 1 ? "" : UsesRates ? "DoubleMask" : "LongMask");
            }
            // The default rows are added to the caller's own Rows and stay there, so that a later
            // WriteTsRowToMemory finds a row in memory for each row of the grid. This must come
            // before the labels and the row count are taken.
            if (Rows.empty()) {
                for (int I = 0; I < kDefaultRows; ++I) {
                    RawDataStruct R;
                    R.age = 5.0 * I;
                    Rows.push_back(R);
                }
            }
            const std::vector<AnsiString> Labels = AgeLabels(Rows, LastAgeEnd, OpenEnded);
            const int Count = static_cast<int>(Rows.size());
            Grid->SetRows(Count);
            // The row bar's changed marks belonged to the rows shown so far,
            // another cohort's or this one's before its edits were kept.
            for (int Row = 1; Row <= Count; ++Row)
                Grid->SetRowChanged(Row, false);
            for (int I = 0; I < Count; ++I) {
                const RawDataStruct &R = Rows[I];
                const int Row = I + 1;
                SetCell(Grid, 1, Row, Labels[static_cast<size_t>(I)]);
                if (!IncludesIncidence)
                    SetCell(Grid, 2, Row, "No Data");
                else
                    SetCell(Grid, 2, Row,
                            UsesRates ? RateText(R.incidenceRate) : CountText(R.incidenceCount));
                // All three mortality columns are written, the dependent one with its derived
                // value, so the grid is consistent without a call of UpdateDependentTsCell.
                for (int C = kCancerColumn; C <= kAllColumn; ++C)
                    SetCell(Grid, C, Row, MortalityText(R, C, DependentColumn, UsesRates));
                if (!UsesRates) {
                    if (Differ) {
                        SetCell(Grid, 6, Row, CountText(R.incidencePopulation));
                        SetCell(Grid, 7, Row, CountText(R.mortalityPopulation));
                    } else {
                        // One column stands for both populations here: either they are equal in
                        // every row, or there is no incidence and only the mortality population
                        // counts.
                        SetCell(Grid, 6, Row, CountText(R.mortalityPopulation));
                    }
                }
            }
            // Comes after SetHeadingFont above, which would replace the style again. Bold is added
            // to the font's style, so its other styles remain.
            for (int C = 1; C <= Cols; ++C) {
                TFont *Font = Grid->Col(C)->GetHeadingFont();
                Font->SetStyle(Font->Style() + fsBold);
            }
        });
}

// Gives the text FillTsGrid would put in one cell, worked out from the row alone. Col must be 2 or
// more, as an age label also needs the next row's age. Cols is the grid's column count and tells
// whether column 6 holds the incidence population (7 columns) or the shared one (6).
AnsiString RowCellText(const RawDataStruct &R, int Col, int DependentColumn, bool UsesRates,
                       bool IncludesIncidence, int Cols)
{
    if (Col == 2)
        return !IncludesIncidence ? AnsiString("No Data")
               : UsesRates        ? RateText(R.incidenceRate)
                                  : CountText(R.incidenceCount);
    if (Col >= kCancerColumn && Col <= kAllColumn)
        return MortalityText(R, Col, DependentColumn, UsesRates);
    if (Col == 6 && Cols >= 7)
        return CountText(R.incidencePopulation);
    return CountText(R.mortalityPopulation);
}

// The counterpart of the layout in FillTsGrid, and to be changed with it. Only the mortality
// population moves: it is in column 7 when any row has differing populations, else in column 6.
// RawField::None gives 0, which is no column.
int GridColumnOf(RawField Field, const KqVector<RawDataStruct> &Rows, bool UsesRates,
                 bool IncludesIncidence)
{
    switch (Field) {
    case RawField::IncidenceCount:
    case RawField::IncidenceRate:
        return 2;
    case RawField::CancerMortalityCount:
    case RawField::CancerMortalityRate:
        return kCancerColumn;
    case RawField::AllMortalityCount:
    case RawField::AllMortalityRate:
        return kAllColumn;
    case RawField::IncidencePopulation:
        return 6;
    case RawField::MortalityPopulation:
        return PopulationsDiffer(Rows, UsesRates, IncludesIncidence) ? 7 : 6;
    case RawField::None:
        break;
    }
    return 0;
}

// Words a refused row with the headings and number formats of the grid, so the user can find the
// cells. With 12 cases, both populations 10 and ages without decimals it reads "the age group 40
// <= Age < 45 has Incidence 12 and Population 10.", then a blank line and the reason. Index counts
// from 0, and at() throws when it is past the last row.
AnsiString RefusedRowText(const KqVector<RawDataStruct> &Rows, size_t Index,
                          const RawRowFault &Fault, double LastAgeEnd, bool OpenEnded,
                          bool UsesRates, bool IncludesIncidence)
{
    const RawDataStruct &R = Rows.at(Index);
    const bool Differ = PopulationsDiffer(Rows, UsesRates, IncludesIncidence);
    AnsiString Text = "the age group " + AgeLabels(Rows, LastAgeEnd, OpenEnded).at(Index) + " has ";
    bool First = true;
    // Either field may be None, and First rather than the position decides on the " and ", so a
    // fault with only its second field set still reads properly.
    for (const RawField F : {Fault.First, Fault.Second}) {
        if (F == RawField::None)
            continue;
        AnsiString Value;
        switch (F) {
        case RawField::IncidenceRate:
            Value = RateText(R.incidenceRate);
            break;
        case RawField::CancerMortalityRate:
            Value = RateText(R.cancerMortalityRate);
            break;
        case RawField::AllMortalityRate:
            Value = RateText(R.allMortalityRate);
            break;
        case RawField::IncidenceCount:
            Value = CountText(R.incidenceCount);
            break;
        case RawField::IncidencePopulation:
            Value = CountText(R.incidencePopulation);
            break;
        case RawField::CancerMortalityCount:
            Value = CountText(R.cancerMortalityCount);
            break;
        case RawField::AllMortalityCount:
            Value = CountText(R.allMortalityCount);
            break;
        // None was skipped above, so of the fields GridColumnOf knows only MortalityPopulation
        // comes here.
        default:
            Value = CountText(R.mortalityPopulation);
            break;
        }
        Text += AnsiString(First ? "" : " and ") +
                Heading(GridColumnOf(F, Rows, UsesRates, IncludesIncidence), Differ) + " " + Value;
        First = false;
    }
    return Text + ".\r\n\r\n" + (Fault.Reason ? Fault.Reason : "");
}

// Works from the text in the cells, not from the rows in memory, so it sees an edit not yet
// stored. Call it before WriteTsRowToMemory, which with rates also stores the dependent cell. With
// the cancer column dependent, 100 for all causes and 30 for other causes give 70. Any
// DependentColumn outside the three mortality columns leaves the row alone.
void UpdateDependentTsCell(TtsGrid *Grid, int DependentColumn, int Row, bool UsesRates)
{
    KqWithCallpath("UpdateDependentTsCell(TtsGrid *, int, int, bool)", kClassName, [&] {
        if (DependentColumn < kCancerColumn || DependentColumn > kAllColumn)
            return;
        const double Cancer = CellNumber(Cell(Grid, kCancerColumn, Row));
        const double Other = CellNumber(Cell(Grid, kOtherColumn, Row));
        const double All = CellNumber(Cell(Grid, kAllColumn, Row));
        const double Value = DependentColumn == kCancerColumn  ? All - Other
                             : DependentColumn == kOtherColumn ? All - Cancer
                                                               : Cancer + Other;
        // Counts lose their fraction toward zero: 10.6 + 5.7 = 16.3 is shown as 16, and -0.5 as 0.
        SetCell(Grid, DependentColumn, Row,
                UsesRates ? RateText(Value) : CountText(static_cast<int64_t>(std::trunc(Value))));
    });
}

// Stops at the first row with a problem and shows a single warning, however many rows are bad; it
// gives true, with no message, when none is found or there are no rows. The rows must already hold
// the edits, since the grid is not read here.
bool ValidateRates(const KqVector<RawDataStruct> &Rows, bool UsesRates)
{
    return KqWithCallpath("ValidateRates(const KqVector <RawDataStruct> &, bool)", kClassName, [&] {
        const char *Problem = nullptr;
        for (const RawDataStruct &R : Rows) {
            if (UsesRates) {
                for (double Rate : {R.incidenceRate, R.cancerMortalityRate, R.otherMortalityRate,
                                    R.allMortalityRate}) {
                    // Written as a negated range so that a NaN, for which every comparison is
                    // false, is refused too. Exactly 0 and exactly 1 pass.
                    if (!(Rate >= 0.0 && Rate <= 1.0))
                        Problem = "Some rates are either negative or greater than 1.\nCheck your "
                                  "grid data.";
                }
            } else if (R.incidenceCount < 0 || R.cancerMortalityCount < 0 ||
                       R.allMortalityCount < 0) {
                Problem = "Some data is less than zero.  Check your grid data.";
            } else if (!(R.incidencePopulation > 0) || !(R.mortalityPopulation > 0)) {
                // The tests form a chain, so the size comparisons below only see counts that are
                // not negative and populations above zero. A population equal to its count passes:
                // 10 cases among 10 people are accepted, 11 are not.
                Problem = "Some population data is not greater than zero.  Check your grid data.";
            } else if (R.incidencePopulation < R.incidenceCount) {
                Problem = "Some population data is smaller than the number of cancer cases.  "
                          "Check your grid data.";
            } else if (R.mortalityPopulation < R.allMortalityCount) {
                Problem = "Some population data is smaller than the number of deaths.  Check "
                          "your grid data.";
            }
            if (Problem)
                break;
        }
        if (!Problem)
            return true;
        Application->MessageBox(Problem, "Invalid Data", MB_OK | MB_ICONWARNING);
        return false;
    });
}

// Row counts from 1 as in the grid, and at() throws when Rows has no such row. The age is never
// changed, and with rates the counts and populations stay as they were too.
void WriteTsRowToMemory(KqVector<RawDataStruct> &Rows, TtsGrid *Grid, int Row, bool UsesRates,
                        bool IncludesIncidence)
{
    KqWithCallpath("WriteTsRowToMemory(KqVector <RawDataStruct> &, TtsGrid *, int, bool, bool)",
                   kClassName, [&] {
                       RawDataStruct &Target = Rows.at(static_cast<size_t>(Row - 1));
                       if (UsesRates) {
                           Target.incidenceRate =
                               IncludesIncidence ? CellNumber(Cell(Grid, 2, Row)) : 0.0;
                           Target.cancerMortalityRate = CellNumber(Cell(Grid, kCancerColumn, Row));
                           Target.otherMortalityRate = CellNumber(Cell(Grid, kOtherColumn, Row));
                           Target.allMortalityRate = CellNumber(Cell(Grid, kAllColumn, Row));
                           return;
                       }
                       // Every count is read before any is stored, so that
                       // a refused one leaves the row as it was.
                       const int Cols = Grid->Cols();
                       int32_t Values[6] = {};
                       // The order pairs with Values: incidence, cancer deaths, all deaths, then
                       // columns 6 and 7. The other-causes column is left out because counts store
                       // no such number; it is derived again from the other two.
                       const int Columns[6] = {2, kCancerColumn, kAllColumn, 6, 7, 0};
                       for (int I = 0; I < 5; ++I) {
                           const int C = Columns[I];
                           // Column 7 is skipped in a grid of 6 columns, and column 2 when it
                           // shows "No Data"; their entries in Values stay 0.
                           if (C > Cols || (C == 2 && !IncludesIncidence))
                               continue;
                           if (!CellCount(Cell(Grid, C, Row), Values[I]))
                               KqGenerateException("%s", kClassName, kCountTooLarge);
                       }
                       Target.incidenceCount = IncludesIncidence ? Values[0] : 0;
                       Target.cancerMortalityCount = Values[1];
                       Target.allMortalityCount = Values[2];
                       // Asks the grid's column count and not PopulationsDiffer: edits may have
                       // made the populations equal while the grid still shows two columns, and
                       // column 6 is then still the incidence population.
                       if (Cols >= 7) {
                           Target.incidencePopulation = Values[3];
                           Target.mortalityPopulation = Values[4];
                       } else {
                           // The single column stands for both populations, so both are set;
                           // storing just one would make them differ, and the next FillTsGrid of
                           // counts with incidence would split the column in two.
                           Target.mortalityPopulation = Values[3];
                           Target.incidencePopulation = Values[3];
                       }
                   });
}
