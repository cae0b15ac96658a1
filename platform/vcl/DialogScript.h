#pragma once
// The one door through which message boxes, modal forms, file and folder
// dialogs and opened links pass. In the program they show the real windows;
// a test installs a script instead, which answers them from queues and
// keeps a log of what was shown, so that no test waits on a modal loop.
#include "platform/vcl/AnsiString.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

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

class DialogScript
{
public:
    // Makes the script answer from now on, with empty queues and log.
    static void Install();
    // Back to the real windows.
    static void Remove();
    static bool Installed();

    // Answers of the next message boxes, in order; when none is queued a
    // box answers with its first button (OK or Yes).
    static void QueueAnswer(int32_t Answer);
    // What each next modal form does while it "shows": usually presses one
    // of its buttons. A form left open by its action closes with Cancel.
    static void QueueModal(std::function<void(TForm *)> Action);
    // The next file or folder chosen in a dialog; an empty name cancels.
    static void QueueFileName(const AnsiString &Name);

    static const std::vector<TShownMessage> &Messages();
    static void ClearMessages();
    // The file dialogs opened, in order.
    static const std::vector<TShownFileDialog> &FileDialogs();
    // The links handed to the desktop ("mailto:", "file:", "http:").
    static const std::vector<AnsiString> &OpenedUrls();
    // Whether an opened link of a scheme succeeds (true at first).
    static void SetUrlsOpen(bool Value);

    // Used by the window layer.
    static int32_t TakeAnswer(const TShownMessage &Shown);
    static bool TakeModal(std::function<void(TForm *)> &Action);
    static bool HasModal();
    static bool TakeFileName(AnsiString &Name);
    static void NoteFileDialog(const TShownFileDialog &Shown);
};

// Opens a link in the user's browser, mail program or viewer; false when
// none opens it.
bool ShellOpen(const AnsiString &Url);
