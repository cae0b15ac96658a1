#pragma once
// The cross-cohort summary rows to print or export: any number of rows, each
// a start age, an end age and an output format, added and removed from the
// pop-up menu of the rows' area and put back as they were on Cancel.
#include "app/MadeOnUse.h"
#include "database/OutputFormat.h"
#include "kq/core/KqVector.h"
#include "platform/vcl/TForm.h"
#include "reports/ReportStruct.h"

#include <cstdint>
#include <vector>

class TButton;
class TComboBox;
class TLabel;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TScrollBox;

class TfrmPrintExportOptionsCrossCohort : public TForm
{
public:
    explicit TfrmPrintExportOptionsCrossCohort(TComponent *AOwner);

    // The choices of a new row; removes every row and adds one.
    void SetDefaults(int16_t Format, int16_t Start, int16_t End);
    // Adds a row with the defaults, unless the last row lacks an age.
    void AddReport();
    void RemoveReport(int16_t Index);
    void RemoveAllReports();
    // The rows whose three lists all have a choice.
    int16_t GetReportCount() const;
    // Row i as a report entry: the cross-cohort slot with its format, start
    // and end.
    ReportStruct GetReport(int16_t Index) const;
    int32_t RowCount() const { return static_cast<int32_t>(FRows.size()); }
    TPanel *RowPanel(int32_t Index) const { return FRows.at(static_cast<size_t>(Index)).Panel; }
    // The three lists of a row.
    enum class RowList { StartAge, EndAge, Format };
    TComboBox *RowCombo(int32_t Index, RowList Which) const;
    // Published with the window for a caller that has reset an invalid
    // cross-cohort age choice; it changes nothing, as each row keeps its own
    // ages. Nothing in the program calls it.
    void SetStartAge(int16_t) {}
    // The right-click at a point of the rows' area: which row is under it,
    // and which commands apply.
    void sbxAgesContextPopup(TPoint MousePos);

    TLabel *Label1;
    TLabel *lblStartAge;
    TLabel *lblEndAge;
    TLabel *lblFormat;
    TScrollBox *sbxAges;
    TPopupMenu *popReports;
    TMenuItem *mitAddReport;
    TMenuItem *mitRemoveReport;
    TMenuItem *mitSeparator;
    TMenuItem *mitRemoveAllReports;
    TComboBox *cmbStartAgeMold;
    TButton *btnOK;
    TButton *btnCancel;

private:
    struct Row
    {
        TPanel *Panel;
        TComboBox *Start;
        TComboBox *End;
        TComboBox *Format;
    };
    void AddRow(int16_t Format, int16_t Start, int16_t End);
    void ComboChange(TComboBox *Sender);
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void btnOKClick(TObject *Sender);

    int16_t FDefaultFormat = kFormatOneInN;
    int16_t FDefaultStart = 0;
    int16_t FDefaultEnd = 0;
    int16_t FClickedRow = -1;
    // The rows as they were shown, for Cancel.
    KqVector<ReportStruct> FShown;
    std::vector<Row> FRows;
};

extern MadeOnUse<TfrmPrintExportOptionsCrossCohort> frmPrintExportOptionsCrossCohort;
