#pragma once
// One cohort being edited in the data windows, and the saving of the edited
// cohorts of a database into its data file.
#include "database/RawRowCheck.h"
#include "engine/RawDataStruct.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TLMDatabase;

struct TEditData
{
    TEditData() = default;
    // A deep copy: the copy has rows of its own.
    TEditData(const TEditData &Other);
    TEditData &operator=(const TEditData &Other);
    TEditData(TEditData &&) = default;
    TEditData &operator=(TEditData &&) = default;

    // Null until the cohort is first shown.
    std::unique_ptr<KqVector<RawDataStruct>> rows;
    // The rows as the data file holds them (as read, or as last saved): a
    // value refused at a save is given up for its saved one.
    KqVector<RawDataStruct> saved;
    // The rows were read from the database; only loaded cohorts are saved.
    bool loaded = false;
    // The search statement that selects the cohort's records.
    KqString selection;
    // An edit altered a stored value since the rows were read or saved.
    bool changed = false;
    // The cohort's records hold no valid rows (a population not above 0):
    // it is shown but not edited.
    bool readOnly = false;
    // Per cohort variable, the index of the cohort's value: what a cohort
    // without records is written with.
    KqVector<int16_t> positions;
};

// A row of an edited cohort that the database would refuse at its next
// load, or that holds a value the data file cannot take (FileLimit): the
// cohort (its index among the edits), the row (from 0) and why.
struct RefusedCohortRow
{
    size_t Cohort = 0;
    size_t Row = 0;
    RawRowFault Fault;
    bool FileLimit = false;
};

// The first row, of the cohorts a save would write, in the order of the
// cohorts and of their rows, that the database's load refuses (the load's
// own check of a row, FindRawRowFault); none when a save may go ahead.
std::optional<RefusedCohortRow> FindRefusedCohortRow(TLMDatabase &Database,
                                                     const std::vector<TEditData> &Edits);

// What tells the user of a refused row: the cohort by its values, the age
// group by its label, the values at fault by their columns with the numbers
// they hold, why, and that nothing was saved.
std::string RefusedCohortRowText(TLMDatabase &Database, const std::vector<TEditData> &Edits,
                                 const RefusedCohortRow &Refused);

// Writes the changed cohorts of a user-defined database into its data
// file(s). Every changed cohort is checked first as the database's load
// checks it (FindRefusedCohortRow); then every new value is put into its
// field, a field too narrow for it (or with too few decimals) widened as
// the define window sizes a column for its widest value, and only when
// all are in is the file written beside and renamed over the old one,
// with its structure file when a field was widened. A value no field of
// the file type could hold (its line would grow past what the type reads)
// is refused before anything is written. The first refused row is shown
// in an "Invalid Data" box, or given in Refused when that is not null; the
// answer is then false and nothing is written. A cohort whose statement
// selects records gets row k in its k-th record; one without records is
// appended as new records. Incidence fields are written only when the
// database has incidence. A failure raises KqException and leaves every
// file as it was. On success the cohorts' changed marks are cleared. Adds
// no call-trail line: the edit window's Save, which calls it, names the
// operation.
bool SaveCohortEdits(TLMDatabase &Database, std::vector<TEditData> &Edits,
                     RefusedCohortRow *Refused = nullptr);
