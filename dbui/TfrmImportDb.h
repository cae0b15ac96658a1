#pragma once
// Taking something from another database of the catalogue: a list of the
// protected and user-defined databases ("Select Import Database") hands the
// chosen one either to the value window ("Select Variable Values", value
// mode: the cohort-variable editor copies codes and labels from it) or to
// the column window ("Select Import Columns") and then the cohort window
// ("Import Cohort"), which choose the rate columns, the dependent column and
// the one cohort whose rates the workspace imports (column mode). Each window
// closes with mrOk only when the window it opened did.
#include "kq/core/KqString.h"
#include "kq/core/KqVector.h"
#include "platform/vcl/TForm.h"

#include <cstdint>

class DataWindowHost;
class DbMgr;
class TButton;
class TCheckBox;
class TLMDatabase;
class TLabel;
class TListBox;
class TListView;
class TRadioButton;
class TfrmSAEditData;

// What a column import chose: the value position of every cohort variable
// of the source, the four columns (incidence, cancer mortality, other
// causes, all causes) and the automatic note (empty without Autonotes).
struct TImportChoice
{
    KqVector<int16_t> Positions;
    bool Columns[4] = {false, false, false, false};
    AnsiString Note;
};

class TfrmSelectVariable : public TForm
{
public:
    TfrmSelectVariable(TComponent *AOwner, DataWindowHost *Host);
    void SetDatabase(TLMDatabase *Database) { FDatabase = Database; }

    TLabel *Label1;
    TListBox *lbVariables;
    TLabel *Label2;
    TListView *lvValues;
    TButton *btnOK, *btnCancel;

    // The values selected when the window closed: code and label.
    KqVector<KqString> SelectedCodes() const;
    KqVector<KqString> SelectedLabels() const;

private:
    void FormShow();
    void lbVariablesClick();
    void UpdateOK();

    DataWindowHost *FHost;
    TLMDatabase *FDatabase = nullptr;
    // Every value is chosen until the user picks one.
    bool FSelectAll = false;
};

class TfrmImportCohort : public TForm
{
public:
    TfrmImportCohort(TComponent *AOwner, DataWindowHost *Host);
    void SetDatabase(TLMDatabase *Database) { FDatabase = Database; }
    // The column window whose choices are shown and noted, and the
    // workspace whose Autonotes box decides the note.
    void SetChoices(class TfrmImportDbColumns *Columns, TfrmSAEditData *Workspace);

    TLabel *Label1, *lblDatabaseName, *Label2, *lblImportColumns, *Label3, *lblItemCount;
    TListView *lvVariables;
    TListBox *lbValues;
    TButton *btnImport, *btnCancel, *btnHelp;

    KqVector<int16_t> SelectedPositions;
    AnsiString ImportNote;

protected:
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

private:
    void FormShow();
    void lvVariablesSelectItem();
    void lbValuesClick();
    void btnImportClick();

    DataWindowHost *FHost;
    TLMDatabase *FDatabase = nullptr;
    TfrmImportDbColumns *FColumns = nullptr;
    TfrmSAEditData *FWorkspace = nullptr;
};

class TfrmImportDbColumns : public TForm
{
public:
    TfrmImportDbColumns(TComponent *AOwner, DataWindowHost *Host, TfrmImportCohort *Cohort);
    void SetDatabase(TLMDatabase *Database) { FDatabase = Database; }
    void SetWorkspace(TfrmSAEditData *Workspace) { FWorkspace = Workspace; }

    TLabel *Label1, *lblDatabaseName, *Label2, *lblDependentColumn;
    TCheckBox *chkIncidence, *chkCancerMortality, *chkOtherCausesMortality, *chkAllCausesMortality;
    TRadioButton *rdoCancerMortalityDependent, *rdoOtherCausesMortalityDependent,
        *rdoAllCausesMortalityDependent;
    TButton *btnOK, *btnCancel, *btnHelp;

protected:
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

private:
    void FormShow();
    void UpdateColumnChecks();
    void UpdateOKButton();
    void CopyDependentToWorkspace();
    void btnOKClick();

    DataWindowHost *FHost;
    TfrmImportCohort *FCohort;
    TLMDatabase *FDatabase = nullptr;
    TfrmSAEditData *FWorkspace = nullptr;
};

// What the import chain brings: rate columns into the workspace, or a
// variable's values into the cohort-variable editor.
enum ImportDbMode : int16_t {
    kImportColumns = 0,
    kImportValues = 1,
};

class TfrmImportDb : public TForm
{
public:
    TfrmImportDb(TComponent *AOwner, DataWindowHost *Host);
    ~TfrmImportDb() override;

    // Mode is an ImportDbMode; the modal result.
    int32_t Execute(int16_t Mode);
    // The database chosen in the list.
    TLMDatabase *GetDatabase();
    void SetWorkspace(TfrmSAEditData *Workspace);
    // What the column import chose, after Execute(kImportColumns) gave mrOk.
    TImportChoice Choice() const;

    TListBox *lbDatabases;
    TButton *btnOK, *btnCancel, *btnHelp;
    TfrmSelectVariable *frmSelectVariable;
    TfrmImportDbColumns *frmImportDbColumns;
    TfrmImportCohort *frmImportCohort;

protected:
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

private:
    void FormShow();
    void btnOKClick();
    // The page of the work the window is opened for.
    void ShowHelp();

    DataWindowHost *FHost;
    int16_t FMode = kImportColumns;
};
