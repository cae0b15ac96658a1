#pragma once
// One cohort's input age groups in a grid: the data windows show, check and
// take back a cohort's rows only through these functions.
//
// Columns: 1 "Age" (the row's label), 2 "Incidence", 3 "Cancer Mortality",
// 4 "Other Causes Mortality", 5 "All Causes Mortality"; with counts, 6
// "Population", or 6 "Incidence Population" and 7 "Mortality Population"
// when the two populations differ somewhere. One mortality column, the
// dependent column (3, 4 or 5), shows what the other two imply. With counts
// there is no other-causes count: other-cause deaths are all-causes less
// cancer deaths, in whole numbers.
#include "database/RawRowCheck.h"
#include "engine/RawDataStruct.h"
#include "kq/core/KqVector.h"
#include "platform/vcl/AnsiString.h"

#include <cstdint>

class TtsGrid;

// The grid columns of the three mortality columns.
constexpr int kCancerColumn = 3;
constexpr int kOtherColumn = 4;
constexpr int kAllColumn = 5;

// Sets the grid's columns, headings, labels and cells from the rows. An
// empty vector is first given 20 zero rows of five years from age 0.
void FillTsGrid(TtsGrid *Grid, int DependentColumn, KqVector<RawDataStruct> &Rows,
                double LastAgeEnd, bool OpenEnded, bool UsesRates, bool IncludesIncidence);

// The text FillTsGrid gives cell Col of a row in a grid of Cols columns.
AnsiString RowCellText(const RawDataStruct &Row, int Col, int DependentColumn, bool UsesRates,
                       bool IncludesIncidence, int Cols);

// Recomputes the dependent cell of a grid row (from 1) from the row's other
// two mortality cells.
void UpdateDependentTsCell(TtsGrid *Grid, int DependentColumn, int Row, bool UsesRates);

// True when every row is acceptable; otherwise shows the first problem in
// an "Invalid Data" box and answers false. The sensitivity-analysis
// workspace's check of its rates; Edit Data checks the rows it saves as the
// database's load does (FindRawRowFault, with RefusedRowText).
bool ValidateRates(const KqVector<RawDataStruct> &Rows, bool UsesRates);

// The grid column that shows a value of a cohort's rows as FillTsGrid lays
// them out; 0 for None.
int GridColumnOf(RawField Field, const KqVector<RawDataStruct> &Rows, bool UsesRates,
                 bool IncludesIncidence);

// Tells, in the grid's words, why the database would refuse row Index of a
// cohort's rows (FindRawRowFault's Fault): "the age group <label> has
// <heading> <value> and <heading> <value>.", a blank line and the reason.
AnsiString RefusedRowText(const KqVector<RawDataStruct> &Rows, size_t Index,
                          const RawRowFault &Fault, double LastAgeEnd, bool OpenEnded,
                          bool UsesRates, bool IncludesIncidence);

// Copies the numbers of grid row Row (from 1) into Rows[Row - 1]; the start
// age is never written back. A count that does not fit 32 bits is refused
// with a KqException before anything is copied.
void WriteTsRowToMemory(KqVector<RawDataStruct> &Rows, TtsGrid *Grid, int Row, bool UsesRates,
                        bool IncludesIncidence);

// ---- Cell texts ------------------------------------------------------------

// A rate as the grid shows it: eight decimals, "^" for the undefined value.
AnsiString RateText(double Rate);
// The number a cell's text starts with; 0 when it starts with none.
double CellNumber(const AnsiString &Text);
// The whole number a count cell's text starts with; false when it does not
// fit 32 bits (a larger count would wrap).
bool CellCount(const AnsiString &Text, int32_t &Count);
// The largest count a cell may hold, and the message that refuses more.
constexpr int64_t kMaxCount = 2147483647;
extern const char *const kCountTooLarge;
