#pragma once
// The warning before a new session or database clears the reports, with
// the choice to clear the selections too.
#include "platform/vcl/TForm.h"

class TButton;
class TCheckBox;
class TLabel;

class TdlgClearSel : public TForm
{
public:
    explicit TdlgClearSel(TComponent *AOwner);

    // Enables the box when selections can be cleared, and shows the
    // remembered choice.
    void SetCanClear(bool CanClear);

    // The box's remembered state.
    bool ClearSelections = false;

    TLabel *Label1;
    TCheckBox *chkClearSelections;
    TButton *btnOK;
    TButton *btnCancel;
};
