/*
 * Answers dialogs and links for a test out of queues filled beforehand, and logs what was shown.
 * One ScriptState, built on first use, holds the queues and logs; the free functions fill and read
 * it, while the window layer reaches the same object through TDialogHook. Install empties it, so
 * it has to come before the queueing, and routes the link schemes to a catcher that writes to the
 * same log. Remove undoes the routing but leaves queues and logs as they are.
 */
#include "platform/vcl/testing/DialogScript.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <deque>

namespace {

// Catches the links the desktop would open while a script is installed.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    // Has to be a slot: QDesktopServices calls its handler by name, so a new name here needs the
    // same change in Install.
    void Open(const QUrl &Url);
};

// The queues and the log, and what the door asks of them.
struct ScriptState final : TDialogHook
{
    bool Installed() const override { return On; }
    int32_t TakeAnswer(const TShownMessage &Shown) override;
    bool TakeModal(std::function<void(TForm *)> &Action) override;
    bool HasModal() const override { return !Modals.empty(); }
    bool TakeFileName(AnsiString &Name) override;
    bool TakeFont(AnsiString &Name, int32_t &Size, TFontStyles &Style) override;
    void NoteFileDialog(const TShownFileDialog &Shown) override;
    bool RefuseUrl(const AnsiString &Url) override;

    bool On = false;
    std::deque<int32_t> Answers;
    std::deque<std::function<void(TForm *)>> Modals;
    std::deque<AnsiString> FileNames;
    struct Font
    {
        AnsiString Name;
        int32_t Size;
        TFontStyles Style;
    };
    std::deque<Font> Fonts;
    std::vector<TShownMessage> Messages;
    std::vector<TShownFileDialog> FileDialogs;
    std::vector<AnsiString> Urls;
    bool UrlsOpen = true;
    // Owned by the script: made in Install, deleted in Remove, null otherwise.
    UrlCatcher *Catcher = nullptr;
};

// The script becomes the door's hook when a test first touches it: what a
// test queues before it installs the script is answered as well.
ScriptState &State()
{
    static ScriptState S;
    // A static's initialiser runs once, so later calls skip SetHook; it stands after S because it
    // passes S's address on.
    static const bool Hooked = (DialogScript::SetHook(&S), true);
    (void)Hooked;
    return S;
}

const char *const Schemes[] = {"mailto", "file", "http", "https"};

void UrlCatcher::Open(const QUrl &Url)
{
    // Encoded form: a space in the link is logged as %20, whereas RefuseUrl logs the text it was
    // given.
    State().Urls.push_back(Url.toString(QUrl::FullyEncoded).toStdString());
}

int32_t ScriptState::TakeAnswer(const TShownMessage &Shown)
{
    Messages.push_back(Shown);
    if (!Answers.empty()) {
        const int32_t A = Answers.front();
        Answers.pop_front();
        return A;
    }
    // The low four bits hold the button set, the higher ones icons and the like: MB_YESNO with a
    // question icon is 0x24, which masks to 4 and gives IDYES.
    const uint32_t Buttons = Shown.Flags & 0x0F;
    return Buttons == MB_YESNO || Buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

bool ScriptState::TakeModal(std::function<void(TForm *)> &Action)
{
    if (Modals.empty())
        return false;
    // Leaves the queue before the caller can run it, so a modal form opened from inside the action
    // takes the next entry.
    Action = std::move(Modals.front());
    Modals.pop_front();
    return true;
}

bool ScriptState::TakeFileName(AnsiString &Name)
{
    // False means nothing was queued and leaves Name alone; a queued empty name still returns
    // true.
    if (FileNames.empty())
        return false;
    Name = FileNames.front();
    FileNames.pop_front();
    return true;
}

bool ScriptState::TakeFont(AnsiString &Name, int32_t &Size, TFontStyles &Style)
{
    if (Fonts.empty())
        return false;
    Name = Fonts.front().Name;
    Size = Fonts.front().Size;
    Style = Fonts.front().Style;
    Fonts.pop_front();
    return true;
}

void ScriptState::NoteFileDialog(const TShownFileDialog &Shown)
{
    if (On)
        FileDialogs.push_back(Shown);
}

// An installed script hands the links it lets open to the desktop's
// services, where its catcher notes them.
bool ScriptState::RefuseUrl(const AnsiString &Url)
{
    // Not logged here, since the catcher logs a link that goes on to the desktop's services;
    // noting it twice would double the entry.
    if (UrlsOpen)
        return false;
    Urls.push_back(Url);
    return true;
}

} // namespace

void DialogScript::Install()
{
    ScriptState &S = State();
    S.Answers.clear();
    S.Modals.clear();
    S.FileNames.clear();
    S.Fonts.clear();
    S.Messages.clear();
    S.FileDialogs.clear();
    S.Urls.clear();
    S.UrlsOpen = true;
    // A second Install without Remove keeps the catcher and its handlers, and only starts the
    // queues and logs afresh.
    if (!S.Catcher) {
        S.Catcher = new UrlCatcher;
        for (const char *Scheme : Schemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(Scheme), S.Catcher, "Open");
    }
    S.On = true;
}

void DialogScript::Remove()
{
    ScriptState &S = State();
    S.On = false;
    // Handlers go before the catcher they point to; the null pointer lets a repeated Remove pass
    // and the next Install register again.
    if (S.Catcher) {
        for (const char *Scheme : Schemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(Scheme));
        delete S.Catcher;
        S.Catcher = nullptr;
    }
}

void DialogScript::QueueAnswer(int32_t Answer) { State().Answers.push_back(Answer); }
void DialogScript::QueueModal(std::function<void(TForm *)> Action)
{
    State().Modals.push_back(std::move(Action));
}
void DialogScript::QueueFileName(const AnsiString &Name) { State().FileNames.push_back(Name); }
void DialogScript::QueueFont(const AnsiString &Name, int32_t Size, TFontStyles Style)
{
    State().Fonts.push_back({Name, Size, Style});
}
// A reference to the live log: later boxes appear in it, and ClearMessages or Install empties it
// under the caller.
const std::vector<TShownMessage> &DialogScript::Messages() { return State().Messages; }
const std::vector<TShownFileDialog> &DialogScript::FileDialogs() { return State().FileDialogs; }
void DialogScript::ClearMessages() { State().Messages.clear(); }
const std::vector<AnsiString> &DialogScript::OpenedUrls() { return State().Urls; }
void DialogScript::SetUrlsOpen(bool Value) { State().UrlsOpen = Value; }

#include "DialogScript.moc"
