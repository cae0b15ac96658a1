#pragma once
// The common font dialog: the user picks a face, a size and a style,
// starting from the dialog's font. It passes through the dialog script
// first, so that tests make the choice: under the script the dialog is a
// box captioned "Font" that takes the script's next answer (IDOK or
// IDCANCEL; OK when none is queued); OK takes the next font queued
// (DialogScript::QueueFont), or keeps the font when none is.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TFont.h"

#include <cstdint>
#include <memory>

class TFontDialog : public TComponent
{
public:
    explicit TFontDialog(TComponent *AOwner);
    ~TFontDialog() override;

    // The choice the dialog starts from and, after OK, the user's.
    TFont *Font() const { return FFont.get(); }
    // False when cancelled; the font is then as it was. The colour is not
    // chosen here and stays.
    bool Execute();

private:
    std::unique_ptr<TFont> FFont;
};
