// One database of the catalogue, as far as the life-table engine reaches
// it: whether it holds rates and incidence data, the rows of a cohort
// selection, and where its last age group ends. The engine sees it only as a
// RawDataSource.
#pragma once

#include "engine/RawDataSource.h"
#include "engine/RawDataStruct.h"
#include "kq/core/KqVector.h"

#include <cstdint>

class KqString;

class TLMDatabase : public RawDataSource
{
public:
    ~TLMDatabase() override = default;

    // True when the database stores rates rather than counts and
    // populations.
    bool GetUsesRates() override = 0;
    // True when the database names an incidence data file.
    bool GetDbIncludesIncidence() override = 0;
    // Runs the search statement over the cohort's data files and writes one
    // row per matching age group from index 0; the found flag tells whether
    // the selection has data (a found selection has at least one row).
    void GetRawData(const KqString &searchString, bool *dataFound, KqVector<RawDataStruct> *rows,
                    int16_t cohortNumber) override = 0;
    // True when the cohort's last age group has no upper end (-1: the
    // database as a whole).
    bool IsOpenEnded(int16_t cohortNumber) override = 0;
    // Where the last age group ends: 1000000 when it is open-ended.
    double GetLastAgeEnd(int16_t cohortNumber) override = 0;
};
