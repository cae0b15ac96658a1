// One database of the catalogue, as far as the life-table engine reaches
// it: whether it holds rates and incidence data, the rows of a cohort
// selection, and where its last age group ends.
#pragma once

#include "engine/RawDataStruct.h"
#include "kq/core/KqVector.h"

#include <cstdint>

class KqString;

class TLMDatabase
{
public:
    virtual ~TLMDatabase() = default;

    // True when the database stores rates rather than counts and
    // populations.
    virtual bool GetUsesRates() = 0;
    // True when the database names an incidence data file.
    virtual bool GetDbIncludesIncidence() = 0;
    // Runs the search statement over the cohort's data files and writes one
    // row per matching age group from index 0; the found flag tells whether
    // the selection has data (a found selection has at least one row).
    virtual void GetRawData(const KqString &searchString, bool *dataFound,
                            KqVector<RawDataStruct> *rows, int16_t cohortNumber) = 0;
    // True when the cohort's last age group has no upper end (-1: the
    // database as a whole).
    virtual bool IsOpenEnded(int16_t cohortNumber) = 0;
    // Where the last age group ends: 1000000 when it is open-ended.
    virtual double GetLastAgeEnd(int16_t cohortNumber) = 0;
};
