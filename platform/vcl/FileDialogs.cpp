#include "platform/vcl/FileDialogs.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TForm.h"

#include <QFileDialog>
#include <QStringList>

AnsiString SelectDirectory(const AnsiString &Title, const AnsiString &Initial, TForm *Owner)
{
    AnsiString Chosen;
    if (DialogScript::TakeFileName(Chosen) || DialogScript::Installed())
        return Chosen;
    return QFileDialog::getExistingDirectory(Owner ? Owner->Widget() : nullptr,
                                             QString::fromStdString(Title),
                                             QString::fromStdString(Initial))
        .toStdString();
}

namespace {

// "Text|*.txt|All|*" becomes "Text (*.txt);;All (*)".
QString QtFilter(const AnsiString &Filter)
{
    QStringList Parts = QString::fromStdString(Filter).split('|');
    QStringList Filters;
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2)
        Filters << Parts[I] + " (" + Parts[I + 1].replace(';', ' ') + ")";
    return Filters.join(";;");
}

} // namespace

bool TOpenDialog::Execute()
{
    AnsiString Chosen;
    if (!DialogScript::TakeFileName(Chosen) && !DialogScript::Installed())
        Chosen = QFileDialog::getOpenFileName(nullptr, QString::fromStdString(Title),
                                              QString::fromStdString(FileName), QtFilter(Filter))
                     .toStdString();
    if (Chosen.empty())
        return false;
    FileName = Chosen;
    return true;
}

bool TSaveDialog::Execute()
{
    AnsiString Chosen;
    if (!DialogScript::TakeFileName(Chosen) && !DialogScript::Installed()) {
        QFileDialog::Options Options;
        if (!OverwritePrompt)
            Options |= QFileDialog::DontConfirmOverwrite;
        Chosen = QFileDialog::getSaveFileName(nullptr, QString::fromStdString(Title),
                                              QString::fromStdString(FileName), QtFilter(Filter),
                                              nullptr, Options)
                     .toStdString();
    }
    if (Chosen.empty())
        return false;
    if (!DefaultExt.empty() && Chosen.find('.', Chosen.rfind('/') + 1) == AnsiString::npos)
        Chosen += "." + DefaultExt;
    FileName = Chosen;
    return true;
}
