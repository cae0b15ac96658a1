// What the verification of a database refuses in one age group of a cohort:
// counts below zero, a population of none, a count larger than what holds
// it, a rate outside 0..1. One check for the open of a database and for
// whatever writes one (the definition from a user's file, the saving of
// edited data, the Tabulor import), so that what is written always opens.
#pragma once

#include "engine/RawDataStruct.h"

#include <cstdint>

// The values of an age group, as the fields of a data file name them.
enum class RawField : uint8_t {
    None,
    IncidenceCount,
    IncidencePopulation,
    CancerMortalityCount,
    AllMortalityCount,
    MortalityPopulation,
    IncidenceRate,
    CancerMortalityRate,
    AllMortalityRate,
};

// The name of the field that holds a value in a data file, which is also
// the variable's name in the define window; "" for None.
const char *RawFieldName(RawField Field);

struct RawRowFault
{
    // Why the row is refused, in the verification's words ("Some of the data
    // is invalid (...)."); null when it is sound.
    const char *Reason = nullptr;
    // The values at fault: one, or the two compared.
    RawField First = RawField::None;
    RawField Second = RawField::None;
};

// The first fault of a row of a database of rates or of counts; Mortality
// and Incidence say which of the two groups of values are checked (a data
// file may hold one of them alone).
RawRowFault FindRawRowFault(const RawDataStruct &Row, bool Rates, bool Mortality, bool Incidence);
