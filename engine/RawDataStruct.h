// One input age group of one cohort, as the database delivers it to the
// life-table engine. A database keeps either counts with populations or
// rates; the engine reads the rates only when the database uses rates.
#pragma once

#include <cstdint>

struct RawDataStruct
{
    double age = 0.0;                 // start of the group; it reaches to the next row's age
    int32_t incidenceCount = 0;       // new cases of the disease
    int32_t incidencePopulation = 0;  // person-years at risk for incidence
    int32_t cancerMortalityCount = 0; // deaths from the disease
    int32_t allMortalityCount = 0;    // deaths from any cause
    int32_t mortalityPopulation = 0;  // person-years at risk for mortality
    // Rates are per person-year as plain fractions (0.0012, not 120 per
    // 100,000): the engine takes them as yearly hazards without scaling.
    double incidenceRate = 0.0;
    double cancerMortalityRate = 0.0;
    double otherMortalityRate = 0.0; // all causes less the disease
    double allMortalityRate = 0.0;
};
