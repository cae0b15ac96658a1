#include "platform/vcl/DialogScript.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {

TDialogHook *&Hook()
{
    static TDialogHook *Installed = nullptr;
    return Installed;
}

// Whether the desktop names a program for links of a scheme. The desktop's
// opener starts on its own and returns at once, so the opening itself
// succeeds even when the opener then finds nothing to open the link with;
// asking first is the only way to know.
bool DesktopOpens(const QString &Scheme)
{
    if (Scheme == QLatin1String("file"))
        return true;
    QProcess Query;
    Query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/") + Scheme});
    // Without the query the opening alone decides.
    if (!Query.waitForStarted(2000))
        return true;
    if (!Query.waitForFinished(2000)) {
        Query.kill();
        Query.waitForFinished(1000);
        return true;
    }
    return Query.exitStatus() == QProcess::NormalExit && Query.exitCode() == 0 &&
           !Query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

void DialogScript::SetHook(TDialogHook *Value) { Hook() = Value; }

bool DialogScript::Installed() { return Hook() && Hook()->Installed(); }

int32_t DialogScript::TakeAnswer(const TShownMessage &Shown)
{
    if (Hook())
        return Hook()->TakeAnswer(Shown);
    const uint32_t Buttons = Shown.Flags & 0x0F;
    return Buttons == MB_YESNO || Buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

bool DialogScript::TakeModal(std::function<void(TForm *)> &Action)
{
    return Hook() && Hook()->TakeModal(Action);
}

bool DialogScript::HasModal() { return Hook() && Hook()->HasModal(); }

bool DialogScript::TakeFileName(AnsiString &Name) { return Hook() && Hook()->TakeFileName(Name); }

bool DialogScript::TakeFont(AnsiString &Name, int32_t &Size, TFontStyles &Style)
{
    return Hook() && Hook()->TakeFont(Name, Size, Style);
}

void DialogScript::NoteFileDialog(const TShownFileDialog &Shown)
{
    if (Hook())
        Hook()->NoteFileDialog(Shown);
}

bool ShellOpen(const AnsiString &Url)
{
    const bool Scripted = DialogScript::Installed();
    if (Scripted && Hook()->RefuseUrl(Url))
        return false;
    const QUrl Link(QString::fromStdString(Url), QUrl::StrictMode);
    if (!Scripted && !DesktopOpens(Link.scheme()))
        return false;
    return QDesktopServices::openUrl(Link);
}
