#pragma once
// The sensitivity-analysis workspace: the cohorts of a sensitivity-analysis
// database with their notes and rates. Cohorts are created, cloned, renamed
// and deleted in the descriptor at once; rates are typed, multiplied,
// zeroed or imported in memory and reach the cohorts' data files only when
// saved. The descriptor is backed up while the window is open, so that
// Cancel goes back to the last save. Mode 0 is a database made just before
// the window opened (Cancel deletes it), mode 1 an existing one.
#include "dbui/CohortEdits.h"
#include "dbui/RawDataWindow.h"

#include <cstdint>
#include <vector>

class DataWindowHost;
class DbMgr;
class TButton;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TLMSADatabase;
class TLabel;
class TListBox;
class TMemo;
class TfrmImportDb;

// How the workspace is opened: on a database just created, which Cancel
// deletes, or on one that exists.
enum SAWorkspaceMode : int16_t {
    kSANewDatabase = 0,
    kSAEditDatabase = 1,
};

class TfrmSAEditData : public TRawDataWindow
{
public:
    // Import opens the database list of the import windows when given one.
    TfrmSAEditData(TComponent *AOwner, DataWindowHost *Host, TfrmImportDb *Import = nullptr);

    // Sets the mode (an SAWorkspaceMode) and shows the window modally: mrOk
    // after a successful save by OK, else mrCancel.
    int32_t Execute(int16_t Mode);
    // Something changed during the last showing (also when saved since):
    // the main window loads the database again.
    bool DataChanged() const { return FDataChanged; }
    int16_t Mode() const { return FMode; }

    TGroupBox *gbxCohort;
    TListBox *lbCohorts;
    TButton *btnCohortNew, *btnCohortClone, *btnCohortRename, *btnCohortDelete;
    TGroupBox *gbxNotes;
    TMemo *memNotes;
    TCheckBox *chkAutonotes;
    TButton *btnClear;
    TGroupBox *gbxData;
    TLabel *lblMultiplyColumn, *lblMultiplyFactor;
    TComboBox *cmbMultiplyColumn, *cmbMultiplyFactor;
    TButton *btnMultiply, *btnDataImport, *btnDataZero;

    // Validates every cohort and writes all of them with their notes; false
    // when a cohort's rates were refused (nothing is written then).
    bool SaveData();
    // Takes rates of the source rows into the selected cohort by the column
    // choices given (incidence, cancer, other causes, all causes); false
    // when the source does not fit the cohort's definition (a message said
    // why) or holds no data.
    bool ImportColumns(const KqVector<RawDataStruct> &Source, bool SourceRates,
                       bool SourceOpenEnded, const bool Columns[4]);

private:
    void FormShow(TObject *Sender);
    void FormActivate();
    void FillCohortListBox();
    void lbCohortsClick(TObject *Sender);
    void FillGrid();
    void btnCohortNewClick(TObject *Sender);
    void btnCohortCloneClick(TObject *Sender);
    void btnCohortRenameClick(TObject *Sender);
    void btnCohortDeleteClick(TObject *Sender);
    void memNotesChange(TObject *Sender);
    void tsDataEndCellEdit(int32_t DataCol, int32_t DataRow, bool &Cancel);
    void tsDataInvalidMaskValue(int32_t DataCol, int32_t DataRow, bool &Accept);
    void btnMultiplyClick(TObject *Sender);
    void btnDataZeroClick(TObject *Sender);
    void btnDataImportClick(TObject *Sender);
    void btnOKClick(TObject *Sender);
    void btnApplyClick(TObject *Sender);
    void btnCancelClick(TObject *Sender);
    void FormCloseQuery(TObject *Sender, bool &CanClose);
    // The Cancel logic: true when the window may close with mrCancel.
    bool CancelChanges();
    void DeleteBackup();
    void Changed();
    bool ValidateAndDefineColumns(const KqVector<RawDataStruct> &Source, bool SourceOpenEnded);
    void WriteNotes();
    void AddNoteLine(const AnsiString &Line);
    void TakeBackUndoneRow() override;
    KqString DescriptorPath();
    KqString BackupPath();
    int16_t Selected() const;
    // Opens the cell of the first rate a save refused in the cohort shown.
    void OpenFirstRefusedRate(const TEditData &Edit);
    TEditData &SelectedEdit();

    TfrmImportDb *FImport;
    DbMgr *FManager = nullptr;
    TLMSADatabase *FDatabase = nullptr;
    std::vector<TEditData> FEdits;
    // Who each listed cohort is: added cohorts are known by it, whatever
    // Rename made of their names.
    std::vector<int32_t> FIdentities;
    std::vector<int32_t> FAdded;
    int32_t FNextIdentity = 0;
    KqVector<KqString> FDeletedFiles;
    bool FDataChanged = false;
    bool FUnsaved = false;
    bool FCancelHandled = false;
    bool FInitialNameAsked = false;
    bool FFilling = false;
    int16_t FNotesCohort = -1;
    int16_t FMode = kSAEditDatabase;
};
