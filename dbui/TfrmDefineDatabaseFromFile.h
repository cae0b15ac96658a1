#pragma once
// The window that turns a user's text file of age groups into a
// user-defined database, and later edits that database's layout: a preview
// of the file's first lines cut into columns that the user resizes, splits
// and merges; one of four layouts whose required variables take a column
// each; cohort variables with their value labels; the name, the end of the
// last age group and notes. OK checks the definition and writes the data
// file, its structure file and the descriptor entries (in edit mode the
// structure file and the descriptor only, when anything changed).
#include "dbui/UserDbFile.h"
#include "kq/core/KqIniSection.h"
#include "platform/vcl/TForm.h"

#include <cstdint>
#include <string>
#include <vector>

class DataWindowHost;
class KqException;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLMDatabase;
class TLabel;
class TListView;
class TMemo;
class TRadioButton;
class TRadioGroup;
class TfrmEditCohortVariable;
class TfrmImportDb;
class TtsComboGrid;
class TtsGrid;

// What the define window does on OK: make a database from the input file,
// or change the definition of the current one.
enum DefineDatabaseMode : int16_t {
    kDefineFromFile = 0,
    kEditDefinition = 1,
};

class TfrmDefineDatabaseFromFile : public TForm
{
public:
    TfrmDefineDatabaseFromFile(TComponent *AOwner, DataWindowHost *Host);
    ~TfrmDefineDatabaseFromFile() override;

    void SetInputFile(const AnsiString &Path);
    // Mode is a DefineDatabaseMode; mrOk when a database was created or
    // changed, else mrCancel.
    int32_t Execute(int16_t Mode);
    // Whether the cohort variables were added, edited or deleted, so that
    // the main window cannot keep its selection.
    bool CohortVariablesChanged() const { return CohortVarsChanged; }

    // The column model as it stands: widths in characters, left to right.
    const std::vector<int32_t> &ColumnWidths() const { return FColumns.Widths; }

    TLabel *lblDatabaseName;
    TEdit *edtDatabaseName;
    TCheckBox *chkOpenEnded;
    TLabel *lblLastAgeEnd;
    TEdit *edtLastAgeEnd;
    TLabel *lblFileFormat;
    TComboBox *cmbFileFormat;
    TGroupBox *gbxFileLayout;
    TRadioGroup *rgpFixedOrDel;
    TGroupBox *gbxDelimiters;
    TRadioButton *rdoTab, *rdoComma, *rdoSemi, *rdoSpace;
    TtsGrid *tsInputFile;
    TButton *btnMerge;
    TLabel *lblRequired, *lblCohort, *lblNotes;
    TLabel *lblCreate, *lblResize, *lblMerge, *lblAssign, *lblPreview;
    TtsGrid *tsRequiredVariables, *tsCohortVariables;
    TButton *btnCovarAdd, *btnCovarEdit, *btnCovarDelete;
    TMemo *memNotes;
    TButton *btnOK, *btnCancel, *btnHelp;
    TListView *lvStringWidth;
    TfrmImportDb *frmImportDb;
    TfrmEditCohortVariable *frmEditCohortVariable;

protected:
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

private:
    // ---- Showing and the preview ----
    void FormShow();
    void DisableAfterFailure();
    char GetDelimiter() const;
    bool IsDelimited() const;
    void FillGrid();
    void SetGridColumnHeadings();
    void SizeInputColumns();
    void SetGridHeight();
    void UpdateMergeButton();
    void rgpFixedOrDelClick();
    void DelimiterClick();
    // ---- Resizing, selecting, splitting and merging columns ----
    void tsInputFileColResized(int32_t Col);
    void tsInputFileMouseDown(int32_t X, int32_t Y);
    void tsInputFileMouseMove(int32_t X, int32_t Y);
    void tsInputFileMouseUp(int32_t X);
    void tsInputFileClickCell(int32_t ColDown, int32_t ColUp);
    void tsInputFileDblClickCell(int32_t Col);
    void SelectColumns(int32_t From, int32_t To);
    void mitInsertColumnClick(int32_t Col);
    void OnMergeClick();
    void MergeColumns(int32_t Left, int32_t Right);
    void ShiftColumnAssignments(TtsGrid *Grid, char Letter, int32_t Delta);
    // ---- Layouts and variables ----
    void ShowStoredLetter(TtsGrid *Grid);
    void cmbFileFormatChange();
    void chkOpenEndedClick();
    void ComboDropDown(TtsComboGrid *List);
    void btnCovarAddClick();
    void btnCovarEditClick();
    void btnCovarDeleteClick();
    std::vector<AnsiString> CohortNames();
    AnsiString GetColumnTypeName(int16_t Type);
    static AnsiString Cell(TtsGrid *Grid, int32_t Col, int32_t Row);
    // ---- Checks, writing and edit loading ----
    void btnOKClick();
    bool VerifyFormInput();
    bool CheckAssignments(AnsiString &Message);
    void RemoveDummy();
    bool GetHasChanged();
    void LoadDatabaseLayout();
    void SetColumnTypes();
    void CreateDb();
    void UpdateDb();
    // The structure file's text for the column model.
    std::string StructureFileText();
    void WriteKQS(const std::string &Path);
    // The incidence file is the data file unless a second file is named,
    // which a layout without incidence sets aside.
    void WriteDES(TLMDatabase *Database, const std::string &FileName,
                  const std::string &SecondFileName = std::string());
    // The current database's second data file, of incidence, read or set
    // aside; empty when it has none.
    std::string SecondDataFile();
    // False, with the message, when the data would define one age twice
    // for a cohort.
    bool CheckAgesOncePerCohort(AnsiString &Message);
    int16_t Layout() const;
    void ShowError(KqException &Failure, const char *Method);

    DataWindowHost *FHost;
    std::string FInputPath;
    int16_t FMode = kDefineFromFile;
    UserColumns FColumns;
    std::vector<KqIniSection> FSections;
    int32_t FCharWidth = 8;
    int16_t FIncidencePopulationRow = -1;
    int16_t FMortalityPopulationRow = -1;
    bool CohortVarsChanged = false;
    bool FLayoutChanged = false;
    bool FAssignmentsChanged = false;
    bool FFilling = false;
    bool FSizing = false;
    // Set while the program, not the user, sets the file-type controls.
    bool FSettingControls = false;
    bool FShowFailed = false;
    // The columns were measured as the window was asked to show.
    bool FMeasured = false;
    // The mouse selection of preview columns.
    bool FDragging = false;
    int32_t FDragStart = -1;
    int32_t FRangeLow = -1, FRangeHigh = -1;
    int32_t FMouseUpX = 0;
    int32_t FFirstSelected = -1;
    int32_t FSelectedCount = 0;
};
