#pragma once
// The data export window: the data, dictionary and SAS file names, the
// layout of the data file, the layout kept as defaults in the registry, and
// on "Ok" the three files written for one export type (life table, age
// conditional, intermediate results) from its own copy of the matrices.
#include "platform/vcl/TForm.h"
#include "reports/DataExport.h"

#include <cstdint>
#include <memory>
#include <vector>

class DbMgr;
class OptionsSettings;
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TLMDatabase;
class TRadioGroup;
class TResultMatrix;
class TSaveDialog;

// The name of the last data file exported, which the next export starts
// from; empty until the first export, when the user's documents folder is
// the start. It lasts for the run.
extern AnsiString DataExportFileName;

class TfrmDataExport : public TForm
{
public:
    // The registry key of the defaults, below HKEY_CURRENT_USER.
    static AnsiString ExportOptionsKey();

    // Keeps deep copies of the matrices, so that a calculation made while
    // the window is open leaves the export as it was. The options give the
    // output ages and the flag ratio exported, and the program's directory
    // to start in when the user has no documents folder; none: the export's
    // own.
    TfrmDataExport(TComponent *AOwner, DbMgr *Manager, TLMDatabase *Database,
                   const std::vector<const TResultMatrix *> &Matrices, int16_t OutputFormat,
                   DataExportType ExportType, const OptionsSettings *Options);
    ~TfrmDataExport() override;

    // What the File menu's Export items do: the window for one export type,
    // shown modally and destroyed.
    static void Execute(DbMgr *Manager, TLMDatabase *Database,
                        const std::vector<const TResultMatrix *> &Matrices, int16_t OutputFormat,
                        DataExportType ExportType, const OptionsSettings *Options);

    void SetExportOptions();
    void CreateDefaultSettings();
    void LoadDefaults();
    void SaveDefaults();
    void SetSASOptions();
    void OnBrowseClick(int16_t Kind);
    void OnOkClick();
    int32_t GetNumberCombinations();
    // The last step of construction, published with the window; the steps
    // before it leave nothing to do.
    void Init() {}

    const ExportSettings &Settings() const { return FExport.settings; }

    TLabel *lblFileName;
    TEdit *edtFileName;
    TButton *btnBrowse;
    TLabel *lblDicName;
    TEdit *edtDicName;
    TButton *btnDicBrowse;
    TCheckBox *chkGenerateSAS;
    TEdit *edtSASName;
    TButton *btnSASBrowse;
    TRadioGroup *rgpByVarFormat;
    TRadioGroup *rgpFieldDelim;
    TRadioGroup *rgpLineDelim;
    TRadioGroup *rgpMissingChar;
    TCheckBox *chkRemoveFlags;
    TCheckBox *chkRemoveThousands;
    TCheckBox *chkOutputVarNames;
    TCheckBox *chkEncloseQuotes;
    TButton *btnLoadDefaults;
    TButton *btnSetDefaults;
    TButton *btnOk;
    TButton *btnCancel;
    TButton *btnHelp;
    TSaveDialog *dlgOpen;

protected:
    // F1 opens the window's help page, as its Help button does.
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

private:
    void BuildControls();
    void chkGenerateSASClick(TObject *Sender);
    // False when the name is empty or the user will not replace its file;
    // the edit then has the focus.
    bool CheckFileName(TEdit *Edit, const char *EmptyMessage);

    std::vector<std::unique_ptr<TResultMatrix>> FMatrices;
    const OptionsSettings *FOptions;
    DataExport FExport;
    // The directory and name the Browse buttons start from.
    AnsiString FWorkingFileName;
};
