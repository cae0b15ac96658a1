#pragma once
// The rows of up to three Tabulor exports (incidence, cancer mortality, all
// causes of death), plain or gzip-compressed, merged into one fixed-column
// data file of a user-defined database, and the structure file that
// describes its lines.
#include "kq/core/KqString.h"

#include <functional>

class TImportTB;

struct TabulorExports
{
    // Null when the import has no incidence.
    TImportTB *Incidence = nullptr;
    TImportTB *CancerMortality = nullptr;
    TImportTB *AllMortality = nullptr;
    // Rates rather than counts and populations.
    bool UseRates = false;
    // The all-causes export has one cohort variable (the site) less; its
    // rows are used again for every site.
    bool MultipleSite = false;
};

// Asked for a data file that is not where its dictionary says: the kind
// ("Incidence", "Cancer Mortality", "All Causes Mortality") and the path
// sought; sets the path and answers true, or false when the user cancelled.
using TabulorBrowse = std::function<bool(const char *kind, KqString &path)>;

// The dictionary whose variables name the database's: the incidence one
// when it is imported, else the cancer mortality one.
TImportTB &TabulorReference(const TabulorExports &exports);

// Writes the merged data file at outputPath. False when the user ended the
// import (a missing data file not chosen, No to the population question):
// nothing is left at outputPath then. A failure raises a KqException and
// leaves nothing at outputPath either. Each line takes the age group of its
// place in its cohort, so a line whose age code is not that place's, or a
// file that ends inside a cohort, is such a failure: the ages of every later
// line would be shifted. Each cancer mortality line takes the values of the
// line of the same place in the other exports, so a line beside one of
// another cohort, or beside none (an export that ends before the cancer
// mortality one or goes on after it), is such a failure too: every later
// cohort would take another's values. So is what the database's load would
// refuse: a row (FindRawRowFault, in the load's words), an age twice in a
// cohort.
bool MergeTabulorExports(const TabulorExports &exports, const char *outputPath,
                         const TabulorBrowse &browse);

// The structure file of the merged data file, at kqsPath.
void WriteTabulorStructure(const TabulorExports &exports, const char *kqsPath);
