#pragma once
// "Tabulor Import": a user-defined database made from up to three Tabulor
// exports (incidence, optional; cancer mortality; all causes of death),
// each a dictionary with its data file. The exports' statistics decide
// between counts and rates; their cohort variables are compared side by
// side in a second window for the user's consent; then the data files are
// merged into one data file with its structure file and the database's
// descriptor entries. A failure or Cancel removes what was written.
#include "dbui/TImportTB.h"
#include "kq/core/KqString.h"
#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/TForm.h"

#include <cstdint>
#include <memory>

class DataWindowHost;
class DbMgr;
class TButton;
class TEdit;
class TLabel;
class TMemo;
class TPanel;

// The comparison of the exports' cohort variables, with OK to go on.
class TfrmImportTabulorInfo : public TForm
{
public:
    explicit TfrmImportTabulorInfo(TComponent *AOwner);

    TMemo *memInfo;
    TButton *btnOK, *btnCancel;

private:
    void FormResize();
};

class TfrmImportTabulor : public TForm
{
public:
    TfrmImportTabulor(TComponent *AOwner, DataWindowHost *Host);
    ~TfrmImportTabulor() override;

    TPanel *Panel1;
    TLabel *Label1, *Label2, *Label3;
    TEdit *edtIncidenceFile, *edtCancerMortalityFile, *edtAllMortalityFile;
    TButton *btnBrowseInc, *btnBrowseCMort, *btnBrowseMort;
    TButton *btnExecute, *btnCancel, *btnHelp;
    TOpenDialog *OpenDialog;
    TfrmImportTabulorInfo *frmImportTabulorInfo;

    // The user-defined database the import made; -1 while there is none.
    int16_t NewDbNumber = -1;
    // Whether a database entry the import had made was removed again, so
    // that the main window reloads its databases.
    bool DatabaseRemoved() const { return FDatabaseRemoved; }

    bool Validate();
    bool CheckStats();
    bool MatchCovars();
    // False when the user ended the import before the data file was whole.
    bool CreateDB();
    bool CreateTXD();
    void CreateKQS();
    void EditDES();
    void UnDo();

protected:
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

private:
    void FormShow();
    void FormClose();
    void btnExecuteClick();
    void btnCancelClick();
    void BrowseForDictionary(const char *Kind, TEdit *Edit);
    bool BrowseForTextFile(const char *Kind, KqString &Path);
    void ReadDictionaries();

    DataWindowHost *FHost;
    DbMgr *FDbMgr = nullptr;
    std::unique_ptr<TImportTB> FIncidence, FCancerMortality, FAllMortality;
    bool FIncludeIncidence = false;
    bool FUseRates = false;
    bool FMultipleSite = false;
    bool FDatabaseRemoved = false;
    // The new data file's full path; empty while there is none.
    KqString FOutputFile;
    KqString FDatabaseName;
};
