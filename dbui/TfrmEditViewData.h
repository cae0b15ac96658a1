#pragma once
// The window in which the user picks one cohort of the current database,
// one value per cohort variable, and reads its age groups in the raw-data
// grid: only reads them in a protected database ("View Data"), edits them
// in any other and saves them into the database's data file ("Edit Data").
// Modal; closes with mrOk when changes were saved by OK, else mrCancel.
#include "dbui/CohortEdits.h"
#include "dbui/RawDataWindow.h"

#include <cstdint>
#include <vector>

class DataWindowHost;
class DbMgr;
class TLMDatabase;
class TLabel;
class TListBox;
class TListView;

class TfrmEditViewData : public TRawDataWindow
{
public:
    TfrmEditViewData(TComponent *AOwner, DataWindowHost *Host);

    TListView *lvVariables;
    TLabel *Label1;
    TListBox *lbValues;

    // The cohort index of one value position per cohort variable.
    int32_t Map(const KqVector<int16_t> &Positions) const;
    KqVector<int16_t> GetCurrentPositions();
    // Validates and writes the changed cohorts; false when a cohort's rows
    // were refused (nothing is written then).
    bool Save();

    bool Changed() const { return FChanged; }
    int32_t CurrentCohort() const { return FCurrentCohort; }
    const std::vector<TEditData> &CohortEdits() const { return FEdits; }

private:
    void FormShow(TObject *Sender);
    void FormClose(TObject *Sender, TCloseAction &Action);
    void lvVariablesSelectItem(TObject *Sender);
    void lbValuesClick(TObject *Sender);
    void tsDataStartCellEdit(int32_t DataCol, int32_t DataRow, bool &Cancel);
    void tsDataEndCellEdit(int32_t DataCol, int32_t DataRow, bool &Cancel);
    void btnOKClick(TObject *Sender);
    void btnApplyClick(TObject *Sender);
    void LayoutStep();
    void ShowCohort(KqVector<RawDataStruct> &Rows, bool ReadOnly);
    // Shows the cohort and the cell of a row a save refused, and says why.
    void ShowRefusedCohortRow(const RefusedCohortRow &Refused);
    void TakeBackUndoneRow() override;
    bool EditMode() const;

    DbMgr *FManager = nullptr;
    TLMDatabase *FDatabase = nullptr;
    std::vector<TEditData> FEdits;
    std::vector<int32_t> FStrides;
    KqVector<KqVector<bool>> FSavedSelection;
    bool FChanged = false;
    bool FIncludesIncidence = false;
    bool FOpenEnded = false;
    bool FUsesRates = false;
    // Set once the window has shown with its first cohort: another cohort
    // picked then never narrows the window.
    bool FWidthSettled = false;
    int32_t FCurrentCohort = -1;
};
