#pragma once
// The options dialog: four pages (calculations, age intervals, data
// directories, general) that show a copy of the settings, checks on OK and
// on leaving a page, and OK handing the edited settings back.
#include "app/MadeOnUse.h"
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

class TfrmOptions : public TForm
{
public:
    // Shows a failure of the options or the start-up, its call path ending
    // in this window's method, in the error window once it exists.
    static void Fail(const KqException &E, const char *Method);

    explicit TfrmOptions(TComponent *AOwner);
    ~TfrmOptions() override;

    // Shows the dialog on a copy of the settings. OK stores the pages into
    // them; Cancel leaves them as they were, but for the auto-save file
    // offered when none was set and the warnings a question asked while
    // the dialog was open switched on or off. Returns the modal result.
    int32_t Edit(OptionsSettings &Settings);
    // The same with only the page of data directories, as the start-up
    // shows it when a directory is not usable.
    int32_t EditDirectories(OptionsSettings &Settings);
    // Whether the last OK changed a setting that the reports depend on.
    bool OptionsChangedFlag = false;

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
    // The ages typed in the custom rows, with the open end when the last
    // interval is open.
    std::vector<double> RowAges() const;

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
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

private:
    // Shown through Edit only, so that the pages always show the settings
    // they edit.
    using TForm::ShowModal;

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
    // Whether the page shows the last interval open (enabled and checked).
    bool LastIntervalOpenChecked() const;
    void StoreControls(OptionsSettings &Settings);
    // Sets a warning in the settings shown and in those edited at once,
    // for the question about to be asked.
    void SetShowWarningNow(WarningQuestion Kind, bool Value);
    void ShowAllPages(bool Show);
    TEdit *DirEdit(int16_t Kind) const;
    // The row whose edit has the focus, or -1.
    int32_t FocusedRow() const;

    struct Row
    {
        TPanel *Panel;
        TEdit *Edit;
    };
    std::vector<Row> FRows;
    // The settings edited, and the copy the pages were filled from.
    OptionsSettings *FTarget = nullptr;
    OptionsSettings FShown;
    bool FCheckBoxesQuiet = false;
};

extern MadeOnUse<TfrmOptions> frmOptions;
