#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/os/OsPaths.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TForm.h"

#include <QFileDialog>
#include <QStringList>

#include <cstdlib>

AnsiString SelectDirectory(const AnsiString &Title, const AnsiString &Initial, TForm *Owner)
{
    AnsiString Chosen;
    TForm::GiveWayToModalWindow(nullptr);
    if (DialogScript::TakeFileName(Chosen) || DialogScript::Installed())
        return Chosen;
    return QFileDialog::getExistingDirectory(Owner ? Owner->Widget() : nullptr,
                                             QString::fromStdString(Title),
                                             QString::fromStdString(Initial))
        .toStdString();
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

bool TOpenDialog::Execute()
{
    const AnsiString Start = StartPath(FileName);
    Note(Title, Start, Filter);
    AnsiString Chosen;
    if (!DialogScript::TakeFileName(Chosen) && !DialogScript::Installed())
        Chosen = QFileDialog::getOpenFileName(nullptr, QString::fromStdString(Title),
                                              QString::fromStdString(Start), QtFilter(Filter))
                     .toStdString();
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
    if (!DialogScript::TakeFileName(Chosen) && !DialogScript::Installed()) {
        QFileDialog::Options Options;
        if (!OverwritePrompt)
            Options |= QFileDialog::DontConfirmOverwrite;
        Chosen = QFileDialog::getSaveFileName(nullptr, QString::fromStdString(Title),
                                              QString::fromStdString(Start), QtFilter(Filter),
                                              nullptr, Options)
                     .toStdString();
    }
    if (Chosen.empty())
        return false;
    if (!DefaultExt.empty() && Chosen.find('.', Chosen.rfind('/') + 1) == AnsiString::npos)
        Chosen += "." + DefaultExt;
    Remember(Chosen);
    FileName = Chosen;
    return true;
}
