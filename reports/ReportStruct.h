#pragma once
// One report chosen for printing or for the text export: which slot, in
// which output format, and for a cross-cohort summary row its start age,
// end age and risk.
#include <cstdint>

struct ReportStruct
{
    int16_t slot = 0;
    // Output format 0..7: of age-conditional entries and cross-cohort rows;
    // the other entries carry the main window's format.
    int16_t format = 0;
    // Cross-cohort rows only: the start age's index in the output ages, the
    // end-age list's selection (its item i is output age i + 1), and 0
    // developing or 1 dying.
    int16_t start = 0;
    int16_t end = 0;
    int16_t risk = 0;
    bool crossCohort = false;
};
