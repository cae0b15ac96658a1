#pragma once
// The tests' dialog script: once installed it answers the message boxes,
// modal forms, file and folder dialogs and opened links that pass through
// the window layer's door (platform/vcl/DialogScript.h) from queues, and
// keeps a log of what was shown, so that no test waits on a modal loop. The
// program links none of it.
#include "platform/vcl/DialogScript.h"
#include "platform/vcl/TFont.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace DialogScript {

// Makes the script answer from now on, with empty queues and log.
void Install();
// Back to the real windows.
void Remove();

// Answers of the next message boxes, in order; when none is queued a box
// answers with its first button (OK or Yes).
void QueueAnswer(int32_t Answer);
// What each next modal form does while it "shows": usually presses one of
// its buttons. A form left open by its action closes with Cancel.
void QueueModal(std::function<void(TForm *)> Action);
// The next file or folder chosen in a dialog; an empty name cancels.
void QueueFileName(const AnsiString &Name);
// The next font chosen in the font dialog, when it answers OK.
void QueueFont(const AnsiString &Name, int32_t Size, TFontStyles Style);

const std::vector<TShownMessage> &Messages();
void ClearMessages();
// The file dialogs opened, in order.
const std::vector<TShownFileDialog> &FileDialogs();
// The links handed to the desktop ("mailto:", "file:", "http:").
const std::vector<AnsiString> &OpenedUrls();
// Whether an opened link of a scheme succeeds (true at first).
void SetUrlsOpen(bool Value);

} // namespace DialogScript
