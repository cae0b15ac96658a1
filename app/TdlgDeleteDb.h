#pragma once
// The confirmation before a database is deleted, with the choice to delete
// its data files and the list of those files.
#include "platform/vcl/TForm.h"

class TBevel;
class TButton;
class TCheckBox;
class TLabel;
class TListBox;
class TListView;

class TdlgDeleteDb : public TForm
{
public:
    explicit TdlgDeleteDb(TComponent *AOwner);

    // Prepares the dialog for the database of that kind and number.
    void Init(int16_t Kind, int16_t Number);

    bool DeleteDataFiles = true;

    TLabel *Label1;
    TBevel *Bevel1;
    TButton *btnOK;
    TButton *btnCancel;
    TCheckBox *chkDeleteDataFiles;
    TButton *btnListFiles;
    TListBox *lbFiles;

private:
    void btnListFilesClick(TObject *Sender);
    TListView *FMeasure;
};
