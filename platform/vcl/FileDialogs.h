#pragma once
// The common file dialogs and the folder browser. Each passes through the
// dialog script first, so that tests choose the name. A file dialog starts
// at the folder of a name given with one; otherwise in the folder a file
// dialog of the program used last, and at first in the user's documents
// folder.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TComponent.h"

class TForm;

// The folder the user chose under the title, starting at Initial; empty
// when cancelled.
AnsiString SelectDirectory(const AnsiString &Title, const AnsiString &Initial, TForm *Owner);

// The save dialog: Execute asks for a file name and is false on Cancel.
// The folder the next file dialog starts in when its name has none.
AnsiString FileDialogFolder();
// Forgets the folder used last: the next dialog starts in the documents
// folder again.
void ForgetFileDialogFolder();

class TSaveDialog : public TComponent
{
public:
    explicit TSaveDialog(TComponent *AOwner) : TComponent(AOwner) {}
    ~TSaveDialog() override = default;

    AnsiString Title;
    AnsiString FileName;
    AnsiString DefaultExt;
    // "Description|*.ext|..." pairs.
    AnsiString Filter;
    bool OverwritePrompt = true;

    bool Execute();
};

// The open dialog: Execute asks for an existing file and is false on
// Cancel.
class TOpenDialog : public TComponent
{
public:
    explicit TOpenDialog(TComponent *AOwner) : TComponent(AOwner) {}

    AnsiString Title;
    AnsiString FileName;
    AnsiString DefaultExt;
    // "Description|*.ext|..." pairs.
    AnsiString Filter;

    bool Execute();
};
