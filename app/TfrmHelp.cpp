/*
 * Shows help pages from the help folder beside a list of their topics. LoadTopics reads the folder
 * once, in the constructor, and fills the list box and FTopics in the same order, so a line's
 * index finds its topic. A page is shown through ShowTopic or by the page view itself, which
 * reports the change to PageChange; that brings the buttons, the caption and the selected line
 * into step. The list never needs to set these itself.
 */
#include "app/TfrmHelp.h"

#include "app/WindowUtils.h"
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/THtmlView.h"
#include "platform/vcl/TListBox.h"
#include "platform/vcl/VirtualKeys.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

TfrmHelp *frmHelp = nullptr;

namespace {

constexpr const char *PageExtension = ".htm";

int32_t Scaled(double Value) { return static_cast<int32_t>(Value * ScreenScaleFactor()); }
constexpr const char *TitlePrefix = "Perlix Help - ";

// The title of a page: its <title>, without the part every page shares;
// else the topic with blanks for its underscores.
AnsiString TopicTitle(const AnsiString &Topic)
{
    std::ifstream In(GetHelpFilePath(Topic), std::ios::binary);
    // Just the first 4096 bytes are looked at; a title that ends beyond them is not found and the
    // topic's name is used.
    std::string Head(4096, '\0');
    In.read(Head.data(), static_cast<std::streamsize>(Head.size()));
    // Cut to what was really read. A file that can't be opened leaves nothing, and the search
    // below falls through to the topic's name.
    Head.resize(static_cast<size_t>(In.gcount()));
    const size_t Open = Head.find("<title>");
    const size_t Close = Head.find("</title>");
    // The 7 is the length of "<title>". An empty title has its closing tag exactly at Open + 7 and
    // is refused, as is a closing tag before the opening one.
    if (Open != std::string::npos && Close != std::string::npos && Close > Open + 7) {
        AnsiString Title = Head.substr(Open + 7, Close - Open - 7);
        // Removed from the front only: "Perlix Help - Rates" becomes "Rates". A title that is
        // nothing but the prefix ends up empty and falls back to the topic.
        if (Title.rfind(TitlePrefix, 0) == 0)
            Title.erase(0, std::string(TitlePrefix).size());
        if (!Title.empty())
            return Title;
    }
    AnsiString Title = Topic;
    std::replace(Title.begin(), Title.end(), '_', ' ');
    return Title;
}

} // namespace

TfrmHelp::TfrmHelp(TComponent *AOwner) : TForm(AOwner)
{
    SetName("frmHelp");
    SetCaption("Perlix Help");
    SetPosition(poMainFormCenter);
    SetBounds(0, 0, Scaled(820), Scaled(560));
    SetMinSize(Scaled(400), Scaled(300));

    btnBack = new TButton(this);
    btnBack->SetParent(this);
    btnBack->SetCaption("< &Back");
    // hvPage is made further down; the handler reads the member when the button is clicked, so the
    // order here does no harm.
    btnBack->OnClick = [this](TObject *) { hvPage->Back(); };
    btnForward = new TButton(this);
    btnForward->SetParent(this);
    btnForward->SetCaption("&Forward >");
    btnForward->OnClick = [this](TObject *) { hvPage->Forward(); };

    lbTopics = new TListBox(this);
    lbTopics->SetParent(this);
    lbTopics->OnClick = [this](TObject *S) { lbTopicsClick(S); };

    hvPage = new THtmlView(this);
    hvPage->SetParent(this);
    hvPage->OnPageChange = [this](TObject *S) { PageChange(S); };
    hvPage->OnExternalLink = [this](const AnsiString &Url) { ExternalLink(Url); };

    OnResize = [this](TObject *) { LayoutControls(); };
    LoadTopics();
    LayoutControls();
    // Called once by hand, so the buttons, the caption and the list fit the state before the first
    // page.
    PageChange(nullptr);
}

TfrmHelp::~TfrmHelp()
{
    // Another help window may have taken the global pointer, so it is cleared only when it still
    // means this one.
    if (frmHelp == this)
        frmHelp = nullptr;
}

void TfrmHelp::LoadTopics()
{
    namespace fs = std::filesystem;
    std::vector<std::pair<AnsiString, AnsiString>> Found; // title, topic
    std::error_code Error;
    // The topic "x" need not exist: its path serves to find the folder that holds the pages.
    const fs::path Folder = fs::path(GetHelpFilePath("x")).parent_path();
    // The error-code forms don't throw: a missing or unreadable folder ends the loop and leaves
    // the list short or empty.
    for (fs::directory_iterator It(Folder, Error), End; !Error && It != End; It.increment(Error)) {
        const fs::path &Path = It->path();
        if (Path.extension() == PageExtension && It->is_regular_file(Error))
            Found.emplace_back(TopicTitle(Path.stem().string()), Path.stem().string());
    }
    // Pairs sort by title first and by topic when two titles are the same.
    std::sort(Found.begin(), Found.end());
    lbTopics->Clear();
    FTopics.clear();
    for (const auto &[Title, Topic] : Found) {
        lbTopics->Add(Title);
        FTopics.push_back(Topic);
    }
}

void TfrmHelp::LayoutControls()
{
    const int32_t Gap = Scaled(6);
    const int32_t ButtonWidth = Scaled(90), ButtonHeight = Scaled(25);
    btnBack->SetBounds(Gap, Gap, ButtonWidth, ButtonHeight);
    btnForward->SetBounds(2 * Gap + ButtonWidth, Gap, ButtonWidth, ButtonHeight);
    const int32_t Top = 2 * Gap + ButtonHeight;
    // A third of the window, up to a scaled 230: at scale 1 a client width of 600 gives 200, and
    // 820 gives 230.
    const int32_t ListWidth = std::min(Scaled(230), ClientWidth() / 3);
    // At least 1, as a very low window would otherwise give a zero or negative height; the page's
    // width is held the same way.
    const int32_t Height = std::max(ClientHeight() - Top - Gap, 1);
    lbTopics->SetBounds(Gap, Top, ListWidth, Height);
    hvPage->SetBounds(2 * Gap + ListWidth, Top, std::max(ClientWidth() - 3 * Gap - ListWidth, 1),
                      Height);
}

void TfrmHelp::HandleDialogKey(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_ESCAPE && Shift.Bits() == 0) {
        Key = 0;
        Close();
        return;
    }
    TForm::HandleDialogKey(Key, Shift);
}

bool TfrmHelp::ShowTopic(const AnsiString &Topic)
{
    return hvPage->ShowPage(GetHelpFilePath(Topic));
}

AnsiString TfrmHelp::CurrentTopic() const
{
    const std::filesystem::path Page(hvPage->Page());
    return Page.empty() ? AnsiString() : AnsiString(Page.stem().string());
}

void TfrmHelp::PageChange(TObject *)
{
    btnBack->SetEnabled(hvPage->CanGoBack());
    btnForward->SetEnabled(hvPage->CanGoForward());
    // The title names the page shown.
    const AnsiString Topic = CurrentTopic();
    SetCaption(Topic.empty() ? AnsiString("Perlix Help") : TitlePrefix + TopicTitle(Topic));
    // The list follows the page, however it was reached.
    const auto It = std::find(FTopics.begin(), FTopics.end(), CurrentTopic());
    // A page whose topic is not in the list, or no page at all, clears the selection with -1.
    lbTopics->SetItemIndex(It == FTopics.end() ? -1 : static_cast<int32_t>(It - FTopics.begin()));
}

void TfrmHelp::lbTopicsClick(TObject *)
{
    const int32_t Index = lbTopics->ItemIndex();
    // The topic already shown is not opened again, which would otherwise happen on a click on the
    // selected line.
    if (Index >= 0 && Index < static_cast<int32_t>(FTopics.size()) &&
        FTopics[static_cast<size_t>(Index)] != CurrentTopic())
        ShowTopic(FTopics[static_cast<size_t>(Index)]);
}

void TfrmHelp::ExternalLink(const AnsiString &Url)
{
    // Tests the front of the address alone. A local file that comes here as an external link is
    // reported as missing; other addresses go to GoToURL.
    if (Url.rfind("file:", 0) == 0)
        Application->MessageBox("The Perlix Help file was not found.", "Perlix Help Error",
                                MB_OK | MB_ICONWARNING);
    else
        GoToURL(Url, Url);
}
