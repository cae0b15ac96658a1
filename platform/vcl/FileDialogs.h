#pragma once
// The common file dialogs and the folder browser. Each passes through the
// dialog script first, so that tests choose the name. Otherwise each is
// Qt's own dialog, the same whatever the desktop (never the desktop's own,
// which a desktop setting would bring), over the window it belongs to and
// modal: the window of the form its owners lead to, else the modal window
// showing, the active window or the main window. A file dialog starts at
// the folder of a name given with one; otherwise in the folder a file
// dialog of the program used last, and at first in the user's documents
// folder. Its filters list a file whose extension differs from theirs only
// in case.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TComponent.h"

class TForm;

// The folder the user chose under the title, starting at Initial; empty
// when cancelled.
AnsiString SelectDirectory(const AnsiString &Title, const AnsiString &Initial, TForm *Owner);

// The folder the next file dialog starts in when its name has none.
AnsiString FileDialogFolder();
// Forgets the folder used last: the next dialog starts in the documents
// folder again.
void ForgetFileDialogFolder();

// The save dialog: Execute asks for a file name and is false on Cancel.
// A name with no extension gets DefaultExt before the dialog looks whether
// the file exists, so that with OverwritePrompt it asks before replacing
// the file that name stands for (No leaves the user in the dialog);
// FileName is then that file, its extension added once. A name the dialog
// script gives gets DefaultExt the same way.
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
