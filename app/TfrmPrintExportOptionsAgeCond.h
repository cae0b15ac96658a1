#pragma once
// The output formats in which the age-conditional tables are printed or
// exported: one check box per format, put back as they were on Cancel.
#include "app/MadeOnUse.h"
#include "database/OutputFormat.h"
#include "platform/vcl/TForm.h"
#include "reports/ReportSlot.h"

#include <cstdint>

class TButton;
class TCheckBox;
class TGroupBox;

class TfrmPrintExportOptionsAgeCond : public TForm
{
public:
    static constexpr int16_t FormatCount = kChoosableFormatCount;

    explicit TfrmPrintExportOptionsAgeCond(TComponent *AOwner);

    // Only the format of an age-conditional slot is checked.
    void SetDefaults(ReportSlot Slot, int16_t Format);
    TCheckBox *FormatBox(int16_t Format) const { return FBoxes[Format]; }
    int16_t CheckedCount() const;

    TGroupBox *gbxFormat;
    TCheckBox *chkNumIn10000;
    TCheckBox *chkNumIn100000;
    TCheckBox *chkNumIn1mill;
    TCheckBox *chk1InNum;
    TCheckBox *chk1DecPt;
    TCheckBox *chk2DecPts;
    TCheckBox *chk3DecPts;
    TCheckBox *chk4DecPts;
    TButton *btnOK;
    TButton *btnCancel;

private:
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);

    TCheckBox *FBoxes[FormatCount];
    // Each box's state when the dialog was shown.
    bool FShown[FormatCount] = {};
};

extern MadeOnUse<TfrmPrintExportOptionsAgeCond> frmPrintExportOptionsAgeCond;
