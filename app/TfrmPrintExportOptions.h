#pragma once
// The choice of reports to print or to export as text: which tables, for
// which cohorts, where the database and citation information goes, with
// two sub-dialogs for the age-conditional formats and the cross-cohort
// rows. The choice becomes an ordered list of report entries.
#include "app/MadeOnUse.h"
#include "app/ReportPrinting.h"
#include "database/OutputFormat.h"
#include "kq/core/KqVector.h"
#include "platform/vcl/TForm.h"
#include "reports/ReportStruct.h"

#include <cstdint>

class TBevel;
class TButton;
class TCheckBox;
class TLabel;
class TRadioGroup;

class TfrmPrintExportOptions : public TForm
{
public:
    explicit TfrmPrintExportOptions(TComponent *AOwner);

    // Slot, format, start and end are those of the report the main window
    // shows; the report check boxes, the formats and the rows start from it.
    void Init(ReportOutputMode Mode, bool HasIncidence, ReportSlot Slot, int16_t Format,
              int16_t Start, int16_t End);
    // Appends the chosen reports in their fixed order.
    void GetSelectedReports(KqVector<ReportStruct> &List);
    // What the user chose beside the reports: every cohort or only the one
    // shown, the citation on each report or once, and the database notes.
    bool AllCohorts() const;
    bool CitationOnEachReport() const;
    bool DatabaseNotes() const;
    // Lines and characters of the printer's current font that fit on a
    // page inside its margins.
    int GetPrintableLines();
    int GetPrintableColumns();

    TLabel *Label1;
    TLabel *Label2;
    TLabel *Label3;
    TLabel *Label4;
    TLabel *Label5;
    TLabel *Label6;
    TLabel *Label7;
    TBevel *Bevel1;
    TBevel *Bevel2;
    TCheckBox *chkLifeTableInc;
    TCheckBox *chkLifeTableMort;
    TCheckBox *chkAgeCondInc;
    TCheckBox *chkAgeCondMort;
    TButton *btnAgeCondOptions;
    TCheckBox *chkIntResultsInc;
    TCheckBox *chkIntResultsMort;
    TCheckBox *chkIntResultsPrev;
    TCheckBox *chkCrossCohortInc;
    TCheckBox *chkCrossCohortMort;
    TButton *btnCrossCohortOptions;
    TCheckBox *chkRawData;
    TRadioGroup *rgpCohortSelection;
    TRadioGroup *rgpCitation;
    TCheckBox *chkDatabaseNotes;
    TButton *btnOK;
    TButton *btnCancel;
    TButton *btnHelp;

protected:
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

private:
    void chkAgeCondClick(TObject *Sender);
    void chkCrossCohortClick(TObject *Sender);
    void btnAgeCondOptionsClick(TObject *Sender);
    void btnCrossCohortOptionsClick(TObject *Sender);
    void btnOKClick(TObject *Sender);

    ReportOutputMode FMode = ReportOutputMode::Print;
    int16_t FFormat = kFormatOneInN;
};

extern MadeOnUse<TfrmPrintExportOptions> frmPrintExportOptions;
