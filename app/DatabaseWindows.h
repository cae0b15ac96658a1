#pragma once
// The windows of the Database menu that define and import databases: the
// definition of a database from a text file and the Tabulor import. Only
// what the main window calls of them is here, and none is part of this
// version yet: making one raises KqNotImplementedError, which the menu
// command shows the user as the reason nothing happened.
#include "platform/vcl/TForm.h"

#include <cstdint>

// A user-defined database made from, or edited over, a text file.
class TfrmDefineDatabaseFromFile : public TForm
{
public:
    explicit TfrmDefineDatabaseFromFile(TComponent *AOwner);
    void SetInputFile(const AnsiString &Path);
    // Mode 0 create, 1 edit the current definition; the modal result.
    int32_t Execute(int16_t Mode);
    // Whether the cohort variables were changed, so that the selections
    // cannot be kept.
    bool CohortVariablesChanged() const;
};

// A user-defined database made from a Tabulor export.
class TfrmImportTabulor : public TForm
{
public:
    explicit TfrmImportTabulor(TComponent *AOwner);
    // The number of the user-defined database it made.
    int16_t CreatedDatabase() const;
};
