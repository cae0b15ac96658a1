#pragma once
// The one door through which message boxes, modal forms, file and folder
// dialogs and opened links pass. In the program they show the real windows;
// a test installs a script instead (platform/vcl/testing/DialogScript.h),
// which answers them from queues and keeps a log of what was shown, so that
// no test waits on a modal loop.
#include "platform/vcl/AnsiString.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class TFontStyles;
class TForm;

// Message box buttons, icons and answers.
constexpr uint32_t MB_OK = 0x0000;
constexpr uint32_t MB_OKCANCEL = 0x0001;
constexpr uint32_t MB_YESNOCANCEL = 0x0003;
constexpr uint32_t MB_YESNO = 0x0004;
constexpr uint32_t MB_ICONERROR = 0x0010;
constexpr uint32_t MB_ICONQUESTION = 0x0020;
constexpr uint32_t MB_ICONWARNING = 0x0030;
constexpr uint32_t MB_ICONINFORMATION = 0x0040;
constexpr uint32_t MB_DEFBUTTON2 = 0x0100;
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

struct TShownMessage
{
    AnsiString Caption;
    AnsiString Text;
    uint32_t Flags = 0;
};

// A file dialog as it opened: its title, the folder or path it started at
// and the filters it listed.
struct TShownFileDialog
{
    AnsiString Title;
    AnsiString Start;
    AnsiString Filter;
};

// What a test's dialog script (platform/vcl/testing/DialogScript.h) does in
// place of the windows. The program installs none and shows the windows.
class TDialogHook
{
public:
    virtual ~TDialogHook() = default;
    // Whether the script answers now; while it does, no real window shows.
    virtual bool Installed() const = 0;
    // The answer of a message box, noted as shown.
    virtual int32_t TakeAnswer(const TShownMessage &Shown) = 0;
    // What the next modal form does while it "shows", if one is queued.
    virtual bool TakeModal(std::function<void(TForm *)> &Action) = 0;
    virtual bool HasModal() const = 0;
    // The next file or folder chosen, if one is queued.
    virtual bool TakeFileName(AnsiString &Name) = 0;
    virtual void NoteFileDialog(const TShownFileDialog &Shown) = 0;
    // The next font chosen in the font dialog, if one is queued.
    virtual bool TakeFont(AnsiString &Name, int32_t &Size, TFontStyles &Style) = 0;
    // Whether a link is refused (noted as opened) rather than handed on.
    virtual bool RefuseUrl(const AnsiString &Url) = 0;
};

// The window layer's side of the door: each asks the hook, if one is set,
// and otherwise answers as no script would.
namespace DialogScript {
// Sets the hook the door asks; nullptr leaves the real windows.
void SetHook(TDialogHook *Hook);

bool Installed();
int32_t TakeAnswer(const TShownMessage &Shown);
bool TakeModal(std::function<void(TForm *)> &Action);
bool HasModal();
bool TakeFileName(AnsiString &Name);
void NoteFileDialog(const TShownFileDialog &Shown);
bool TakeFont(AnsiString &Name, int32_t &Size, TFontStyles &Style);
} // namespace DialogScript

// Opens a link in the user's browser, mail program or viewer; false when
// none opens it.
bool ShellOpen(const AnsiString &Url);
