#pragma once
// One report chosen for printing or for the text export: which slot, in
// which output format, and for a cross-cohort summary row its start age,
// end age and risk.
#include "database/OutputFormat.h"
#include "engine/TResult.h"
#include "reports/ReportSlot.h"

#include <cstdint>

struct ReportStruct
{
    int16_t slot = kLifeTableDeveloping;
    // One of the formats the user chooses from (kFormatPer10000 to
    // kFormatPercent4): of age-conditional entries and cross-cohort rows;
    // the other entries carry the main window's format.
    int16_t format = kFormatPer10000;
    // Cross-cohort rows only: the start age's index in the output ages, the
    // end-age list's selection (its item i is output age i + 1), and the
    // question, kProbDeveloping or kProbDying.
    int16_t start = 0;
    int16_t end = 0;
    int16_t risk = kProbDeveloping;
    bool crossCohort = false;
};
