#pragma once
// One cohort being edited in the data windows, and the saving of the edited
// cohorts of a database into its data file.
#include "engine/RawDataStruct.h"
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"

#include <cstdint>
#include <memory>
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

// Writes the changed cohorts of a user-defined database into its data
// file(s). Every changed cohort is validated first (ValidateRates shows
// the first problem; the answer is then false and nothing is written);
// then every new value is checked against its field, and only when all fit
// is the file written beside and renamed over the old one. A cohort whose
// statement selects records gets row k in its k-th record; one without
// records is appended as new records. Incidence fields are written only
// when the database has incidence. A failure raises KqException and leaves
// every file as it was. On success the cohorts' changed marks are cleared.
// Adds no call-trail line: the edit window's Save, which calls it, names the
// operation.
bool SaveCohortEdits(TLMDatabase &Database, std::vector<TEditData> &Edits);
