#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/private/TControlWidget.h"
#include "platform/vcl/private/WindowPlacement.h"

#include "platform/os/OsPaths.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TForm.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>

namespace {

// Qt's own file dialog, the same on every desktop (never the desktop's),
// over the window it belongs to and modal. Its title and close button are
// those of the program's other dialogs.
void Prepare(QFileDialog &Dialog, const AnsiString &Title)
{
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    PrepareStandardDialog(Dialog, QString::fromStdString(Title));
}

// The file the dialog was accepted with; empty when it was cancelled.
AnsiString Run(QFileDialog &Dialog)
{
    if (Dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList Chosen = Dialog.selectedFiles();
    return Chosen.isEmpty() ? AnsiString() : Chosen.first().toStdString();
}

} // namespace

AnsiString SelectDirectory(const AnsiString &Title, const AnsiString &Initial, TForm *Owner)
{
    AnsiString Chosen;
    TForm::GiveWayToModalWindow(nullptr);
    if (DialogScript::TakeFileName(Chosen) || DialogScript::Installed())
        return Chosen;
    QFileDialog Dialog(DialogOwnerOf(Owner));
    Prepare(Dialog, Title);
    Dialog.setFileMode(QFileDialog::Directory);
    Dialog.setOption(QFileDialog::ShowDirsOnly);
    Dialog.setDirectory(QString::fromStdString(Initial));
    return Run(Dialog);
}

namespace {

AnsiString &LastFolder()
{
    static AnsiString Folder;
    return Folder;
}

// "Text|*.txt|All|*" becomes "Text (*.txt);;All (*)"; a description that
// shows its patterns already ("Text (*.txt)|*.txt") keeps them once.
QString QtFilter(const AnsiString &Filter)
{
    QStringList Parts = QString::fromStdString(Filter).split('|');
    QStringList Filters;
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
        const QString Shown = Parts[I].trimmed();
        const QString Patterns = Parts[I + 1].replace(';', ' ').trimmed();
        const qsizetype Open = Shown.lastIndexOf('(');
        if (Open >= 0 && Shown.endsWith(')') &&
            Shown.mid(Open + 1, Shown.size() - Open - 2)
                    .trimmed()
                    .compare(Patterns, Qt::CaseInsensitive) == 0)
            Filters << Shown;
        else
            Filters << Shown + " (" + Patterns + ")";
    }
    return Filters.join(";;");
}

// The path a dialog opens at: a name with its own folder as it is, any
// other in the folder used last or the documents folder.
AnsiString StartPath(const AnsiString &FileName)
{
    if (!FileName.empty() && FileName[0] == '/')
        return FileName;
    const AnsiString Name = FileName.substr(FileName.rfind('/') + 1);
    return FileDialogFolder() + Name;
}

// Shows the dialog to the script's log; a splash screen gives way to it.
void Note(const AnsiString &Title, const AnsiString &Start, const AnsiString &Filter)
{
    TForm::GiveWayToModalWindow(nullptr);
    DialogScript::NoteFileDialog({Title, Start, QtFilter(Filter).toStdString()});
}

void Remember(const AnsiString &Chosen)
{
    const size_t Slash = Chosen.rfind('/');
    if (Slash != AnsiString::npos && Chosen[0] == '/')
        LastFolder() = Chosen.substr(0, Slash + 1);
}

} // namespace

AnsiString FileDialogFolder()
{
    if (!LastFolder().empty() && os::DirectoryExists(LastFolder()))
        return LastFolder();
    const AnsiString Documents = os::DocumentsDirectory();
    if (!Documents.empty() && os::DirectoryExists(Documents))
        return Documents;
    const char *Home = std::getenv("HOME");
    return Home && *Home ? AnsiString(Home) + "/" : AnsiString();
}

void ForgetFileDialogFolder() { LastFolder().clear(); }

namespace {

// Qt's own dialog for a file, starting at Start: a folder, or a file's name
// in its folder.
void StartAt(QFileDialog &Dialog, const AnsiString &Start)
{
    const QFileInfo At(QString::fromStdString(Start));
    if (Start.empty() || Start.back() == '/' || At.isDir()) {
        Dialog.setDirectory(QString::fromStdString(Start));
        return;
    }
    Dialog.setDirectory(At.absolutePath());
    Dialog.selectFile(At.fileName());
}

void SetFilters(QFileDialog &Dialog, const AnsiString &Filter)
{
    const QString Filters = QtFilter(Filter);
    if (!Filters.isEmpty())
        Dialog.setNameFilters(Filters.split(QStringLiteral(";;")));
}

} // namespace

bool TOpenDialog::Execute()
{
    const AnsiString Start = StartPath(FileName);
    Note(Title, Start, Filter);
    AnsiString Chosen;
    if (!DialogScript::TakeFileName(Chosen) && !DialogScript::Installed()) {
        QFileDialog Dialog(DialogOwnerOf(Owner()));
        Prepare(Dialog, Title);
        Dialog.setAcceptMode(QFileDialog::AcceptOpen);
        Dialog.setFileMode(QFileDialog::ExistingFile);
        SetFilters(Dialog, Filter);
        StartAt(Dialog, Start);
        Chosen = Run(Dialog);
    }
    if (Chosen.empty())
        return false;
    Remember(Chosen);
    FileName = Chosen;
    return true;
}

bool TSaveDialog::Execute()
{
    const AnsiString Start = StartPath(FileName);
    Note(Title, Start, Filter);
    AnsiString Chosen;
    if (DialogScript::TakeFileName(Chosen)) {
        // The script's name, as the dialog would take it: a name with no
        // extension gets the default one.
        if (!Chosen.empty() && !DefaultExt.empty() &&
            Chosen.find('.', Chosen.rfind('/') + 1) == AnsiString::npos)
            Chosen += "." + DefaultExt;
    } else if (!DialogScript::Installed()) {
        // The dialog adds the default extension to a name with none before
        // it looks whether the file exists, so that it asks before
        // replacing the file it names; the name it returns is that file.
        QFileDialog Dialog(DialogOwnerOf(Owner()));
        Prepare(Dialog, Title);
        Dialog.setAcceptMode(QFileDialog::AcceptSave);
        Dialog.setFileMode(QFileDialog::AnyFile);
        Dialog.setOption(QFileDialog::DontConfirmOverwrite, !OverwritePrompt);
        SetFilters(Dialog, Filter);
        Dialog.setDefaultSuffix(QString::fromStdString(DefaultExt));
        StartAt(Dialog, Start);
        Chosen = Run(Dialog);
    }
    if (Chosen.empty())
        return false;
    Remember(Chosen);
    FileName = Chosen;
    return true;
}
