#pragma once
// The options dialog, which is also the object that keeps the settings of
// the whole run: four pages (calculations, age intervals, data directories,
// general), checks on OK and on leaving a page, and the start-up work that
// reads the settings and loads the first database or session.
#include "app/OptionsSettings.h"
#include "platform/vcl/TForm.h"

#include <vector>

class TButton;
class TCheckBox;
class TEdit;
class TGroupBox;
class TLabel;
class TMaskEdit;
class TPageControl;
class TPanel;
class TRadioGroup;
class TScrollBox;
class TTabSheet;

class TfrmOptions : public TForm, public OptionsSettings
{
public:
    explicit TfrmOptions(TComponent *AOwner);
    ~TfrmOptions() override;

    // The start-up: the old settings file, the registry, the data
    // directories (with the dialog when one is not usable), then the one
    // database or session to load. CommandLine is the first argument.
    void StartUp(const AnsiString &CommandLine);

    AnsiString GetDbDir(int16_t Kind) const;
    bool DirectoryChanged(int16_t Kind) const;
    void SetDefaultDir(int16_t Kind);
    void BrowseForDbDir(int16_t Kind);
    bool OptionsChanged();
    bool VerifyAll();
    bool VerifyDirectories();
    bool VerifyCIValue();
    bool VerifyCIFlag();
    bool VerifyAutoLoad();
    bool VerifyIntervals();
    bool IntervalsChanged();

    // Custom rows.
    void AddCustomIntervalRow(double Age);
    void DeleteCustomIntervalRow(int32_t Index);
    void ClearCustomIntervalRows();
    int32_t CustomRowCount() const { return static_cast<int32_t>(FRows.size()); }
    TPanel *CustomRow(int32_t Index) const;
    TEdit *CustomRowEdit(int32_t Index) const;
    std::vector<double> GetCustomIntervals() override;
    void SetCIPossible(bool Value) override;

    TPageControl *pgcOptions;
    TTabSheet *tabCalc;
    TCheckBox *chkAbsenceOC;
    TGroupBox *gbxConfidence;
    TCheckBox *chkCalcCI;
    TMaskEdit *meCIValue;
    TMaskEdit *meCIFlag;
    TTabSheet *tabAgeIntervals;
    TRadioGroup *rgpIntervalType;
    TPanel *pnlIntervalRange;
    TEdit *edtIntervalStart;
    TEdit *edtIntervalEnd;
    TEdit *edtIntervalSize;
    TPanel *pnlIntervalCustom;
    TScrollBox *sbxCustomIntervals;
    TButton *btnClearScrollBox;
    TEdit *EditIntervalMold;
    TCheckBox *chkLastIntervalOpen;
    TCheckBox *chkResetIntervals;
    TTabSheet *tabDataDirectories;
    TEdit *ebDbDirProtected;
    TEdit *ebDbDirUser;
    TEdit *ebDbDirSA;
    TButton *btnBrowseDbDirProtected;
    TButton *btnBrowseDbDirUser;
    TButton *btnBrowseDbDirSA;
    TButton *btnDirProtectedDefault;
    TButton *btnDirUserDefault;
    TButton *btnDirSADefault;
    TTabSheet *tabGeneral;
    TCheckBox *chkShowSplashScreen;
    TGroupBox *gbxAutoload;
    TCheckBox *chkReloadDatabase;
    TCheckBox *chkReloadSession;
    TEdit *edtAutoSaveFilename;
    TCheckBox *chkOverwriteAutoSaveFile;
    TCheckBox *chkDeleteAutoSaveFile;
    TCheckBox *chkZeroAgePrompt;
    TCheckBox *chkExportPrompt;
    TButton *btnOK;
    TButton *btnCancel;
    TButton *btnHelp;
    TButton *btnDefault;

protected:
    bool LastIntervalOpenChecked() const override;
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

private:
    void BuildCalculationsPage();
    void BuildAgeIntervalsPage();
    void BuildDirectoriesPage();
    void BuildGeneralPage();

    void FormShow(TObject *Sender);
    void ShowAgeIntervalsPage();
    void btnOKClick(TObject *Sender);
    void btnDefaultClick(TObject *Sender);
    void btnHelpClick(TObject *Sender);
    void pgcOptionsChanging(TObject *Sender, bool &AllowChange);
    void chkReloadSessionClick(TObject *Sender);
    void chkOverwriteAutoSaveFileClick(TObject *Sender);
    void chkCalcCIClick(TObject *Sender);
    void rgpIntervalTypeClick(TObject *Sender);
    void btnClearScrollBoxClick(TObject *Sender);
    void IntervalEditKeyPress(TObject *Sender, char &Key);
    void RangeEditKeyUp(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void RowEditEnter(TObject *Sender);
    void RowEditExit(TObject *Sender);
    void StoreControls();
    void ShowAllPages(bool Show);
    TEdit *DirEdit(int16_t Kind) const;
    // The row whose edit has the focus, or -1.
    int32_t FocusedRow() const;
    void Fail(const KqException &E, const char *Method);

    struct Row
    {
        TPanel *Panel;
        TEdit *Edit;
    };
    std::vector<Row> FRows;
    bool FCheckBoxesQuiet = false;
};

extern TfrmOptions *frmOptions;
