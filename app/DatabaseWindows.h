#pragma once
// The window of the Database menu that imports databases from Tabulor
// exports. Only what the main window calls of it is here, and it is not
// part of this version yet: making one raises KqNotImplementedError, which
// the menu command shows the user as the reason nothing happened.
#include "platform/vcl/TForm.h"

#include <cstdint>

// A user-defined database made from a Tabulor export.
class TfrmImportTabulor : public TForm
{
public:
    explicit TfrmImportTabulor(TComponent *AOwner);
    // The number of the user-defined database it made.
    int16_t CreatedDatabase() const;
};
