#pragma once
// The choice of the database to work with, among all databases of the
// three kinds: the chosen one's description, a check before it loads, the
// offer to delete one that fails the check, and loading it through the
// main window. Made when the command runs and freed after it.
#include "platform/vcl/TForm.h"

#include <cstdint>

class DbMgr;
class KqException;
class TButton;
class TGroupBox;
class TLabel;
class TListBox;
class TMemo;
class TdlgClearSel;
class TdlgDeleteDb;

// What the dialog asks of the main window.
class DatabaseSelectHost
{
public:
    virtual ~DatabaseSelectHost() = default;
    virtual bool AnyValuesSelected() = 0;
    virtual void LoadDatabase(int16_t Kind, int16_t Number, bool KeepSelection) = 0;
    // The message shown while a database loads, owned by Owner and freed
    // by the dialog; null shows none.
    virtual TForm *MakeLoadingMessage(TForm *Owner) = 0;
};

class TfrmDatabaseSelect : public TForm
{
public:
    // The clear-selection and delete dialogs are the program's own, made at
    // start-up.
    TfrmDatabaseSelect(TComponent *AOwner, DbMgr *Manager, DatabaseSelectHost *Host,
                       TdlgClearSel *ClearSel, TdlgDeleteDb *DeleteDb);

    void FillDatabaseList();
    void UpdatePreview();

    TGroupBox *gbxDatabases;
    TListBox *lbDatabases;
    TGroupBox *gbxDbPreview;
    TLabel *Label1;
    TLabel *lblDbName;
    TLabel *Label2;
    TLabel *lblDbType;
    TLabel *Label3;
    TLabel *lblContainsIncidence;
    TLabel *Label4;
    TLabel *lblFollowbackYear;
    TLabel *Label5;
    TLabel *lblDataYear;
    TLabel *Label6;
    TLabel *lblSubmission;
    TLabel *Label7;
    TLabel *lblRatesOrCounts;
    TLabel *Label8;
    TMemo *memNotes;
    TButton *btnOK;
    TButton *btnCancel;
    TButton *btnHelp;

protected:
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

private:
    void FormShow(TObject *Sender);
    void lbDatabasesClick(TObject *Sender);
    void lbDatabasesDblClick(TObject *Sender);
    void btnOKClick(TObject *Sender);
    void btnHelpClick(TObject *Sender);
    // The kind and number of the list's line at Index; false when there is
    // none (Index -1: nothing selected).
    bool DatabaseAt(int32_t Index, int16_t &Kind, int16_t &Number);
    // Checks and loads the database of the list's line at Index.
    void VerifyAndLoad(int32_t Index);
    void ShowError(const KqException &Failure, const char *Method);

    DbMgr *FManager;
    DatabaseSelectHost *FHost;
    TdlgClearSel *FClearSel;
    TdlgDeleteDb *FDeleteDb;
};
