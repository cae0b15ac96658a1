#pragma once
// The window of the Database menu that defines a database from a text
// file. Only what the main window calls of it is here, and it is not part
// of this version yet: making one raises KqNotImplementedError, which the
// menu command shows the user as the reason nothing happened.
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
