#pragma once
// The choice of databases to write to one database export file.
#include "platform/vcl/TForm.h"

class TButton;
class TLabel;
class TListBox;
class TSaveDialog;

class TdlgExportDatabase : public TForm
{
public:
    explicit TdlgExportDatabase(TComponent *AOwner);

    TLabel *Label1;
    TListBox *lbDatabases;
    TButton *btnExport;
    TButton *btnCancel;
    TButton *btnHelp;
    TSaveDialog *SaveDialog1;

protected:
    void HandleDialogKey(uint16_t &Key, TShiftState Shift) override;

private:
    void FormShow(TObject *Sender);
    void btnExportClick(TObject *Sender);
};
