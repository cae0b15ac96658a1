// Where a result matrix takes its rows from: a database of the catalogue, or
// a test's double. The engine knows only this much of a database, so that the
// catalogue depends on the engine and never the other way round.
#pragma once

#include "engine/RawDataStruct.h"
#include "kq/core/KqVector.h"

#include <cstdint>

class KqString;

class RawDataSource
{
public:
    virtual ~RawDataSource() = default;

    // True when the source stores rates rather than counts and populations.
    virtual bool GetUsesRates() = 0;
    // True when the source holds incidence data.
    virtual bool GetDbIncludesIncidence() = 0;
    // Runs the search statement over the cohort's data and writes one row per
    // matching age group from index 0; the found flag tells whether the
    // selection has data (a found selection has at least one row).
    virtual void GetRawData(const KqString &searchString, bool *dataFound,
                            KqVector<RawDataStruct> *rows, int16_t cohortNumber) = 0;
    // True when the cohort's last age group has no upper end (-1: the source
    // as a whole).
    virtual bool IsOpenEnded(int16_t cohortNumber) = 0;
    // Where the last age group ends: 1000000 when it is open-ended.
    virtual double GetLastAgeEnd(int16_t cohortNumber) = 0;
};
