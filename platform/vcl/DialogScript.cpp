#include "platform/vcl/DialogScript.h"

#include <QDesktopServices>
#include <QObject>
#include <QProcess>
#include <QUrl>

namespace {

// Catches the links the desktop would open while a script is installed.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void Open(const QUrl &Url);
};

struct ScriptState
{
    bool Installed = false;
    std::deque<int32_t> Answers;
    std::deque<std::function<void(TForm *)>> Modals;
    std::deque<AnsiString> FileNames;
    std::vector<TShownMessage> Messages;
    std::vector<TShownFileDialog> FileDialogs;
    std::vector<AnsiString> Urls;
    bool UrlsOpen = true;
    UrlCatcher *Catcher = nullptr;
};

ScriptState &State()
{
    static ScriptState S;
    return S;
}

const char *const Schemes[] = {"mailto", "file", "http", "https"};

void UrlCatcher::Open(const QUrl &Url)
{
    State().Urls.push_back(Url.toString(QUrl::FullyEncoded).toStdString());
}

} // namespace

void DialogScript::Install()
{
    ScriptState &S = State();
    S.Answers.clear();
    S.Modals.clear();
    S.FileNames.clear();
    S.Messages.clear();
    S.FileDialogs.clear();
    S.Urls.clear();
    S.UrlsOpen = true;
    if (!S.Catcher) {
        S.Catcher = new UrlCatcher;
        for (const char *Scheme : Schemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(Scheme), S.Catcher, "Open");
    }
    S.Installed = true;
}

void DialogScript::Remove()
{
    ScriptState &S = State();
    S.Installed = false;
    if (S.Catcher) {
        for (const char *Scheme : Schemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(Scheme));
        delete S.Catcher;
        S.Catcher = nullptr;
    }
}

bool DialogScript::Installed() { return State().Installed; }
void DialogScript::QueueAnswer(int32_t Answer) { State().Answers.push_back(Answer); }
void DialogScript::QueueModal(std::function<void(TForm *)> Action)
{
    State().Modals.push_back(std::move(Action));
}
void DialogScript::QueueFileName(const AnsiString &Name) { State().FileNames.push_back(Name); }
const std::vector<TShownMessage> &DialogScript::Messages() { return State().Messages; }
const std::vector<TShownFileDialog> &DialogScript::FileDialogs() { return State().FileDialogs; }
void DialogScript::NoteFileDialog(const TShownFileDialog &Shown)
{
    if (State().Installed)
        State().FileDialogs.push_back(Shown);
}
void DialogScript::ClearMessages() { State().Messages.clear(); }
const std::vector<AnsiString> &DialogScript::OpenedUrls() { return State().Urls; }
void DialogScript::SetUrlsOpen(bool Value) { State().UrlsOpen = Value; }

int32_t DialogScript::TakeAnswer(const TShownMessage &Shown)
{
    ScriptState &S = State();
    S.Messages.push_back(Shown);
    if (!S.Answers.empty()) {
        const int32_t A = S.Answers.front();
        S.Answers.pop_front();
        return A;
    }
    const uint32_t Buttons = Shown.Flags & 0x0F;
    return Buttons == MB_YESNO || Buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

bool DialogScript::TakeModal(std::function<void(TForm *)> &Action)
{
    ScriptState &S = State();
    if (S.Modals.empty())
        return false;
    Action = std::move(S.Modals.front());
    S.Modals.pop_front();
    return true;
}

bool DialogScript::HasModal() { return !State().Modals.empty(); }

bool DialogScript::TakeFileName(AnsiString &Name)
{
    ScriptState &S = State();
    if (S.FileNames.empty())
        return false;
    Name = S.FileNames.front();
    S.FileNames.pop_front();
    return true;
}

namespace {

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

bool ShellOpen(const AnsiString &Url)
{
    if (State().Installed && !State().UrlsOpen) {
        State().Urls.push_back(Url);
        return false;
    }
    const QUrl Link(QString::fromStdString(Url), QUrl::StrictMode);
    if (!State().Installed && !DesktopOpens(Link.scheme()))
        return false;
    return QDesktopServices::openUrl(Link);
}

#include "DialogScript.moc"
