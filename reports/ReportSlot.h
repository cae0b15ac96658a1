// The slots of the report manager, one per report the main window shows;
// the report area's tabs and the print and export entries name them.
#pragma once

#include <cstdint>

// Slot numbers; slot 5 stays empty.
enum ReportSlot : int16_t {
    kLifeTableDeveloping = 0,
    kAgeConditionalDeveloping = 1,
    kLifeTableDying = 2,
    kAgeConditionalDying = 3,
    kRawData = 4,
    kEmptySlot = 5,
    kCrossCohort = 6,
    kIntermediateIncidence = 7,
    kIntermediateMortality = 8,
    kIntermediatePrevalence = 9,
    kReportSlots = 10
};
