#include "tests/app/program/ScriptedInput.h"

#include "platform/vcl/testing/SimulatedInput.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TTimer.h"
#include "platform/vcl/VirtualKeys.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>

namespace {

struct NamedKey
{
    const char *Name;
    uint16_t Key;
};

constexpr NamedKey NamedKeys[] = {{"Enter", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},
                                  {"Space", VK_SPACE},  {"Up", VK_UP},         {"Down", VK_DOWN},
                                  {"Left", VK_LEFT},    {"Right", VK_RIGHT},   {"Home", VK_HOME},
                                  {"End", VK_END},      {"Delete", VK_DELETE}};

// The key of a word without its modifiers; 0 when it names none.
uint16_t KeyOf(const std::string &Word, char &Typed)
{
    Typed = '\0';
    if (Word.size() == 1) {
        const char C = Word[0];
        if (C >= 'a' && C <= 'z') {
            Typed = C;
            return static_cast<uint16_t>(C - 'a' + 'A');
        }
        if ((C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')) {
            Typed = C;
            return static_cast<uint16_t>(C);
        }
        return 0;
    }
    if (Word.size() >= 2 && Word[0] == 'F') {
        const int N = std::atoi(Word.c_str() + 1);
        if (N >= 1 && N <= 12 && Word.find_first_not_of("0123456789", 1) == std::string::npos)
            return static_cast<uint16_t>(VK_F1 + N - 1);
    }
    for (const NamedKey &K : NamedKeys)
        if (Word == K.Name)
            return K.Key;
    return 0;
}

} // namespace

ScriptedInput::ScriptedInput(const AnsiString &Keys)
{
    std::istringstream In(Keys);
    for (std::string Word; In >> Word;)
        FWords.push_back(Word);
    if (!FWords.empty())
        Arm();
}

ScriptedInput::~ScriptedInput() = default;

// Each word has a timer of its own: a word that opens a modal window plays
// on until the window closes, and a timer whose call is still running does
// not fire again, so the words for the window need the next timer.
void ScriptedInput::Arm()
{
    auto Next = std::make_unique<TTimer>(nullptr);
    Next->SetInterval(100);
    Next->OnTimer = [this, Timer = Next.get()](TObject *) {
        Timer->SetEnabled(false);
        PlayNext();
    };
    Next->SetEnabled(true);
    FTimers.push_back(std::move(Next));
}

void ScriptedInput::PlayNext()
{
    TForm *Main = Application->MainForm();
    if (FNext >= FWords.size() || !Main)
        return;
    // The user first brings the main window forward, as a click on it
    // does: the splash screen may be the active window until it goes.
    if (FNext == 0)
        SimulatedInput::ActivateAndWait(Main);
    const std::string Word = FWords[FNext++];
    // "WaitFor=Title" waits until the window that takes the keys has a
    // title that starts so ("_" for a blank), as a user waits for a window
    // to show before typing into it.
    if (Word.rfind("WaitFor=", 0) == 0) {
        std::string Title = Word.substr(8);
        for (char &C : Title)
            if (C == '_')
                C = ' ';
        if (SimulatedInput::ActiveWindowTitle(Main).rfind(Title, 0) != 0)
            --FNext;
        Arm();
        return;
    }
    // "WaitForList" waits until a drop-down list shows.
    if (Word == "WaitForList") {
        if (!SimulatedInput::DropDownShows())
            --FNext;
        Arm();
        return;
    }
    if (FNext < FWords.size())
        Arm();
    if (Word == "CloseBox") {
        SimulatedInput::CloseBox(Main);
        return;
    }
    // "Wait" gives the program a tenth of a second more: a window that a
    // button opens once its press has shown opens that late.
    if (Word == "Wait")
        return;
    // "Click=X,Y" clicks there in the window.
    if (Word.rfind("Click=", 0) == 0) {
        int X = 0, Y = 0;
        if (std::sscanf(Word.c_str() + 6, "%d,%d", &X, &Y) != 2) {
            std::fprintf(stderr, "PERLIX_INPUT: \"%s\" names no point\n", Word.c_str());
            std::fflush(stderr);
            std::_Exit(2);
        }
        SimulatedInput::ClickInActiveWindow(Main, X, Y);
        return;
    }
    // "Text=..." types the characters after the sign.
    if (Word.rfind("Text=", 0) == 0) {
        SimulatedInput::TextToActiveWindow(Main, Word.substr(5));
        return;
    }
    TShiftState Shift;
    std::string Rest = Word;
    for (const auto &[Prefix, Member] : {std::pair<std::string, TShiftStateMember>{"Ctrl+", ssCtrl},
                                         {"Shift+", ssShift},
                                         {"Alt+", ssAlt}}) {
        if (Rest.rfind(Prefix, 0) == 0 && Rest.size() > Prefix.size()) {
            Shift = Shift + Member;
            Rest.erase(0, Prefix.size());
        }
    }
    char Typed = '\0';
    const uint16_t Key = KeyOf(Rest, Typed);
    if (Key == 0) {
        std::fprintf(stderr, "PERLIX_INPUT: unknown key \"%s\"\n", Word.c_str());
        std::fflush(stderr);
        std::_Exit(2);
    }
    SimulatedInput::KeyToActiveWindow(Main, Shift, Key, Shift.Contains(ssCtrl) ? '\0' : Typed);
}
