// Typing 200 characters into an edit of a form, each as the window
// system's own key (its press and its release), read one at a time (the
// program handles each key before the next comes) and read in one go (a
// burst typed while the program was busy), beside the same keys sent
// straight to a plain Qt line edit. The time is until the edit holds them
// all; the ratio to the plain side is the cost of the window layer's order
// of keys.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/vcl/TEdit.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/testing/SimulatedInput.h"

namespace {

constexpr int Characters = 200;

void NeedApplication()
{
    static int Argc = 1;
    static char Name[] = "bench_keys";
    static char *Argv[] = {Name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication App(Argc, Argv);
}

std::string Typed()
{
    std::string Text;
    for (int I = 0; I < Characters; ++I)
        Text += static_cast<char>('a' + I % 26);
    return Text;
}

// A form with an edit that has the focus, shown and active.
struct EditForm
{
    EditForm() : Form(nullptr), Edit(new TEdit(&Form))
    {
        Form.SetBounds(100, 100, 400, 120);
        Edit->SetParent(&Form);
        Edit->SetWidth(360);
        Form.SetActiveControl(Edit);
        Form.Show();
        SimulatedInput::ActivateAndWait(&Form);
    }

    // Runs the program's events until the edit holds Count characters, ten
    // seconds at most.
    void Until(size_t Count) const
    {
        QElapsedTimer Since;
        Since.start();
        while (Edit->Text().size() < Count && !Since.hasExpired(10000))
            QCoreApplication::processEvents();
    }

    TForm Form;
    TEdit *Edit;
};

void TypeIntoAnEdit(benchmark::State &State)
{
    NeedApplication();
    const bool InOneGo = State.range(0) != 0;
    const std::string Text = Typed();
    std::vector<SimulatedInput::QueuedKey> Keys;
    for (const char C : Text)
        Keys.push_back({{}, static_cast<uint16_t>(C - 'a' + 'A'), C});
    EditForm F;
    for (auto _ : State) {
        F.Edit->SetText("");
        if (InOneGo) {
            SimulatedInput::QueueKeys(&F.Form, Keys);
            F.Until(Text.size());
        } else {
            for (size_t I = 0; I < Keys.size(); ++I) {
                SimulatedInput::QueueKeys(&F.Form, {Keys[I]});
                F.Until(I + 1);
            }
        }
        if (F.Edit->Text() != Text)
            State.SkipWithError("the edit does not hold what was typed");
    }
    State.SetItemsProcessed(State.iterations() * Characters);
}

void PlainLineEdit(benchmark::State &State)
{
    NeedApplication();
    const std::string Text = Typed();
    QLineEdit Edit;
    Edit.show();
    for (auto _ : State) {
        Edit.clear();
        for (const char C : Text) {
            const QString Char(QChar::fromLatin1(C));
            const int Key = Qt::Key_A + (C - 'a');
            QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier, Char);
            QCoreApplication::sendEvent(&Edit, &Press);
            QKeyEvent Release(QEvent::KeyRelease, Key, Qt::NoModifier, Char);
            QCoreApplication::sendEvent(&Edit, &Release);
            QCoreApplication::processEvents();
        }
        if (Edit.text().toStdString() != Text)
            State.SkipWithError("the edit does not hold what was typed");
    }
    State.SetItemsProcessed(State.iterations() * Characters);
}

} // namespace

BENCHMARK(TypeIntoAnEdit)->ArgName("in_one_go")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLineEdit)->Unit(benchmark::kMillisecond);
