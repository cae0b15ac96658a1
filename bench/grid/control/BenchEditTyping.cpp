// 2,000 digits typed into the grid's edit box under the "*#" mask, key by
// key through its key and character messages and painted after each, beside
// a QLineEdit checking the same keys with a regular-expression validator.
#include "grid/parts/TtsGridEditBox.h"
#include "grid/support/TSMask.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/testing/OffscreenApp.h"
#include "platform/vcl/TForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <benchmark/benchmark.h>

namespace {

constexpr int Typed = 2000;

void BM_EditBoxTyping(benchmark::State &State)
{
    EnsureOffscreenApplication();
    // Declared before the form and so destroyed after it, which keeps the address given to the box
    // valid for as long as the form exists.
    TtsMaskDefs Defs(nullptr);
    TtsMask *Digits = Defs.Masks().Add();
    Digits->SetName("Digits");
    Digits->SetPicture("*#");
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 300, 60);
    auto *Box = new TtsGridEditBox(&Form);
    Box->SetParent(&Form);
    Box->SetBounds(4, 4, 200, 18);
    Box->SetMaskDefs(&Defs);
    // Must be the same name as the mask was given above, since the box is told its mask by name.
    Box->SetMaskName("Digits");
    Form.Show();
    Box->SetFocus();
    for (auto _ : State) {
        // Each iteration starts from an empty box and grows it to 2,000 characters; without this
        // the text would carry over from one iteration to the next.
        Box->SetText("");
        for (int I = 0; I < Typed; ++I) {
            // The digits cycle from 0 to 9. A digit key's virtual key code equals its character
            // code, so one value serves the key and the character messages.
            const char Digit = static_cast<char>('0' + I % 10);
            Box->Perform(WM_KEYDOWN, static_cast<uint16_t>(Digit), 0);
            Box->Perform(WM_CHAR, static_cast<uint8_t>(Digit), 0);
            Box->Perform(WM_KEYUP, static_cast<uint16_t>(Digit), 0);
            Box->Update();
        }
        benchmark::DoNotOptimize(Box->Text().size());
    }
    // Counts keys, so the rate reported is digits typed per second.
    State.SetItemsProcessed(State.iterations() * Typed);
}
BENCHMARK(BM_EditBoxTyping)->Unit(benchmark::kMillisecond);

void BM_QLineEditTyping(benchmark::State &State)
{
    EnsureOffscreenApplication();
    QLineEdit Line;
    // The pattern also accepts empty text, the state each iteration begins with.
    QRegularExpressionValidator Digits(QRegularExpression("[0-9]*"));
    Line.setValidator(&Digits);
    Line.resize(200, 18);
    Line.show();
    Line.setFocus();
    for (auto _ : State) {
        Line.clear();
        for (int I = 0; I < Typed; ++I) {
            const QString Digit(QChar('0' + I % 10));
            const auto Key = static_cast<Qt::Key>(Qt::Key_0 + I % 10);
            // The line edit inserts the text carried by the event, not the key code, so both are
            // given.
            QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier, Digit);
            QApplication::sendEvent(&Line, &Press);
            QKeyEvent Release(QEvent::KeyRelease, Key, Qt::NoModifier, Digit);
            QApplication::sendEvent(&Line, &Release);
            // Paints at once, where update() would let the paints of several keys merge into one.
            Line.repaint();
        }
        benchmark::DoNotOptimize(Line.text().size());
    }
    State.SetItemsProcessed(State.iterations() * Typed);
}
BENCHMARK(BM_QLineEditTyping)->Unit(benchmark::kMillisecond);

} // namespace
