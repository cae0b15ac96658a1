/*
 * Checks one row of raw cancer data and returns the first fault found, as a message with the one
 * or two fields to blame. The Rates flag decides whether the row is read as rates or as counts
 * with populations; the other set of values is not looked at. Mortality and Incidence switch their
 * checks on separately, mortality first, so a row with faults in both reports the mortality one.
 * With both off, the row passes unexamined.
 */
#include "database/RawRowCheck.h"

#include <iterator>

namespace {

// Both ends are allowed. NaN fails, since each comparison with it is false.
bool WithinUnit(double Rate) { return Rate >= 0.0 && Rate <= 1.0; }

// A fault of a single value leaves the second field at None.
RawRowFault Fault(const char *Reason, RawField First, RawField Second = RawField::None)
{
    return RawRowFault{Reason, First, Second};
}

} // namespace

// Uses the enum value as an index without a range check, so the field must be one of the declared
// values; None gives an empty name.
const char *RawFieldName(RawField Field)
{
    // In the order of the values of RawField.
    static constexpr const char *kNames[] = {"",
                                             "Cancer Incidence Count",
                                             "Incidence Population",
                                             "Cancer Mortality Count",
                                             "All Causes Mortality Count",
                                             "Mortality Population",
                                             "Cancer Incidence Rate",
                                             "Cancer Mortality Rate",
                                             "All Causes Mortality Rate"};
    // Stops the build when a field is added without its name, as long as AllMortalityRate stays
    // the last value. It compares only the number of names, so their order must be kept by hand.
    static_assert(std::size(kNames) == static_cast<size_t>(RawField::AllMortalityRate) + 1);
    return kNames[static_cast<size_t>(Field)];
}

RawRowFault FindRawRowFault(const RawDataStruct &Row, bool Rates, bool Mortality, bool Incidence)
{
    using F = RawField;
    if (Rates) {
        if (Mortality) {
            if (!WithinUnit(Row.cancerMortalityRate))
                return Fault("Some of the mortality data is invalid (rate > 1 or rate < 0).",
                             F::CancerMortalityRate);
            if (!WithinUnit(Row.allMortalityRate))
                return Fault("Some of the mortality data is invalid (rate > 1 or rate < 0).",
                             F::AllMortalityRate);
            // Equal rates pass: every death in the group may be from the cancer. A cancer rate of
            // 0.002 against 0.001 for all causes is a fault, and since either may be the wrong
            // one, both fields are named.
            if (!(Row.allMortalityRate >= Row.cancerMortalityRate))
                return Fault("Some of the data is invalid (cancer mortality rate > all causes "
                             "mortality rate).",
                             F::CancerMortalityRate, F::AllMortalityRate);
        }
        if (Incidence && !WithinUnit(Row.incidenceRate))
            return Fault("Some of the incidence data is invalid (rate > 1 or rate < 0).",
                         F::IncidenceRate);
        // Rates have no populations to compare with, so the count checks below are skipped. An
        // empty result means that no fault was found.
        return {};
    }
    if (Mortality) {
        if (Row.cancerMortalityCount < 0)
            return Fault("Some of the data is invalid (cancer mortality count < 0).",
                         F::CancerMortalityCount);
        if (Row.allMortalityCount < 0)
            return Fault("Some of the data is invalid (all causes mortality count < 0).",
                         F::AllMortalityCount);
        // A population of zero is refused even when both counts are zero.
        if (Row.mortalityPopulation < 1)
            return Fault("Some of the data is invalid (mortality population <= 0).",
                         F::MortalityPopulation);
        if (Row.allMortalityCount < Row.cancerMortalityCount)
            return Fault("Some of the data is invalid (cancer mortality count > all causes "
                         "mortality count).",
                         F::CancerMortalityCount, F::AllMortalityCount);
        // The count of cancer deaths is at most that of all deaths by now, so this test catches
        // the smaller populations. With 5 cancer deaths among 8, a population of 4 is reported
        // here and one of 6 by the next test.
        if (Row.mortalityPopulation < Row.cancerMortalityCount)
            return Fault("Some of the data is invalid (cancer mortality count > mortality "
                         "population).",
                         F::CancerMortalityCount, F::MortalityPopulation);
        if (Row.mortalityPopulation < Row.allMortalityCount)
            return Fault("Some of the data is invalid (all causes mortality count > mortality "
                         "population).",
                         F::AllMortalityCount, F::MortalityPopulation);
    }
    if (!Incidence)
        return {};
    if (Row.incidenceCount < 0)
        return Fault("Some of the data is invalid (cancer count < 0).", F::IncidenceCount);
    if (Row.incidencePopulation < 1)
        return Fault("Some of the data is invalid (incidence population <= 0).",
                     F::IncidencePopulation);
    // A count equal to the population passes; 12 cases among 10 people do not.
    if (Row.incidencePopulation < Row.incidenceCount)
        return Fault("Some of the data is invalid (cancer count > incidence population).",
                     F::IncidenceCount, F::IncidencePopulation);
    return {};
}
