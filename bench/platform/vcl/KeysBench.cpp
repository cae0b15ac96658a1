// Typing 200 characters into an edit of a form, each as the window
// system's own key (its press and its release), read one at a time (the
// program handles each key before the next comes) and read in one go (a
// burst typed while the program was busy), beside the same keys sent
// straight to a plain Qt line edit. The time is until the edit holds them
// all; the ratio to the plain side is the cost of the window layer's order
// of keys.
// Under a real X server (DISPLAY set, as under xvfb-run) the same 200
// characters are typed as a keyboard types them (the server's test
// extension) into a program of their own, started for the run: the edit of
// a form, or a plain Qt line edit alone in its window. They are typed back
// to back while the program runs (a burst), and typed while the program is
// stopped, then continued (every key waits before the program reads any).
// The time is from the first key (or the continue) until the edit has
// painted the last: what the user waits for. The program's own CPU time
// over that span is a counter of its own.
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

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

// ---- Under a real X server ----

int64_t Nanoseconds(clockid_t Clock)
{
    timespec T{};
    ::clock_gettime(Clock, &T);
    return int64_t(T.tv_sec) * 1000000000 + T.tv_nsec;
}

// The CPU time of the whole process, every thread of it (Qt reads the X
// server's events on a thread of its own).
int64_t ProcessCpu() { return Nanoseconds(CLOCK_PROCESS_CPUTIME_ID); }

// What the typist program tells after a burst.
struct BurstReport
{
    int32_t Whole = 0;   // the edit holds exactly what was typed
    int64_t Cpu = 0;     // its CPU time, from before the first key to the paint
    int64_t Painted = 0; // CLOCK_MONOTONIC when the edit painted the last key
};

bool ReadAll(int Fd, void *Into, size_t Size, int TimeoutMs)
{
    auto *At = static_cast<char *>(Into);
    while (Size > 0) {
        pollfd P{Fd, POLLIN, 0};
        if (::poll(&P, 1, TimeoutMs) <= 0)
            return false;
        const ssize_t N = ::read(Fd, At, Size);
        if (N <= 0)
            return false;
        At += N;
        Size -= size_t(N);
    }
    return true;
}

bool WriteAll(int Fd, const void *From, size_t Size)
{
    return ::write(Fd, From, Size) == ssize_t(Size);
}

// Runs the program's events for Ms milliseconds.
void RunFor(int Ms)
{
    QEventLoop Loop;
    QTimer::singleShot(Ms, &Loop, &QEventLoop::quit);
    Loop.exec();
}

// Watches the edit's paints: Painted once it paints all the text typed.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QLineEdit *Edit) : FEdit(Edit) { Edit->installEventFilter(this); }
    bool Painted = false;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched == FEdit && Event->type() == QEvent::Paint &&
            FEdit->text().size() == Characters)
            Painted = true;
        return false;
    }

private:
    QLineEdit *FEdit;
};

// The program the keys are typed into, on the X server: Plain for a plain
// Qt line edit alone in its window, else the edit of a form. It tells 'w'
// once its window has the keys, then for each 'c' clears the edit, tells
// 'r' and reads keys until the edit has painted all of them, and tells how
// that went (a BurstReport).
int Typist(bool Plain, int In, int Out)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int Argc = 1;
    static char Name[] = "bench_keys";
    static char *Argv[] = {Name, nullptr};
    QApplication App(Argc, Argv);
    std::unique_ptr<QLineEdit> PlainEdit;
    std::unique_ptr<EditForm> Form;
    QLineEdit *Edit = nullptr;
    QWidget *Window = nullptr;
    if (Plain) {
        PlainEdit = std::make_unique<QLineEdit>();
        PlainEdit->setGeometry(100, 100, 360, 30);
        PlainEdit->show();
        Edit = PlainEdit.get();
        Window = Edit;
    } else {
        Form = std::make_unique<EditForm>();
        for (QWidget *W : QApplication::topLevelWidgets())
            if (W->isVisible() && W->findChild<QLineEdit *>()) {
                Window = W;
                Edit = W->findChild<QLineEdit *>();
            }
        if (!Window)
            return 1;
    }
    Window->activateWindow();
    QElapsedTimer Since;
    Since.start();
    while ((QApplication::activeWindow() != Window || QApplication::focusWidget() != Edit) &&
           !Since.hasExpired(5000))
        RunFor(10);
    if (QApplication::focusWidget() != Edit)
        return 1;
    PaintWatch Watch(Edit);
    const QString Expected = QString::fromStdString(Typed());
    if (!WriteAll(Out, "w", 1))
        return 1;
    char Command = 0;
    while (ReadAll(In, &Command, 1, -1) && Command == 'c') {
        Edit->clear();
        RunFor(30);
        Watch.Painted = false;
        BurstReport R;
        const int64_t Start = ProcessCpu();
        if (!WriteAll(Out, "r", 1))
            return 1;
        QDeadlineTimer Deadline(10000);
        QTimer Guard;
        Guard.start(10000);
        while (!Watch.Painted && !Deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        R.Painted = Nanoseconds(CLOCK_MONOTONIC);
        R.Cpu = ProcessCpu() - Start;
        R.Whole = Edit->text() == Expected;
        if (!WriteAll(Out, &R, sizeof R))
            return 1;
    }
    return 0;
}

// Types keys at the X server as a keyboard does, through its test
// extension, on a connection of its own.
class XKeyboard
{
public:
    XKeyboard() : FC(xcb_connect(nullptr, nullptr)) {}
    ~XKeyboard() { xcb_disconnect(FC); }

    // Whether the server can be typed at: the extension is there and
    // every letter has a key.
    bool Ready()
    {
        if (xcb_connection_has_error(FC))
            return false;
        static const char Extension[] = "XTEST";
        std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> Ext(
            xcb_query_extension_reply(FC, xcb_query_extension(FC, sizeof Extension - 1, Extension),
                                      nullptr),
            &std::free);
        if (!Ext || !Ext->present)
            return false;
        FOpcode = Ext->major_opcode;
        const xcb_setup_t *Setup = xcb_get_setup(FC);
        const uint8_t First = Setup->min_keycode;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> Map(
            xcb_get_keyboard_mapping_reply(
                FC, xcb_get_keyboard_mapping(FC, First, uint8_t(Setup->max_keycode - First + 1)),
                nullptr),
            &std::free);
        if (!Map)
            return false;
        const xcb_keysym_t *Syms = xcb_get_keyboard_mapping_keysyms(Map.get());
        const int Count = xcb_get_keyboard_mapping_keysyms_length(Map.get());
        const int PerKey = Map->keysyms_per_keycode;
        for (int I = 0; PerKey > 0 && I < Count; I += PerKey)
            if (Syms[I] >= 'a' && Syms[I] <= 'z' && !FCodes[Syms[I] - 'a'])
                FCodes[Syms[I] - 'a'] = uint8_t(First + I / PerKey);
        for (const uint8_t Code : FCodes)
            if (!Code)
                return false;
        return true;
    }

    // Presses and lets go the key of each letter of Text, back to back.
    void Type(const std::string &Text)
    {
        for (const char C : Text) {
            Fake(XCB_KEY_PRESS, FCodes[C - 'a']);
            Fake(XCB_KEY_RELEASE, FCodes[C - 'a']);
            xcb_flush(FC);
        }
    }

    // Returns once the server has typed every key asked for.
    void Sync() { std::free(xcb_get_input_focus_reply(FC, xcb_get_input_focus(FC), nullptr)); }

private:
    // The extension's request that types one key (its fake input): 36
    // bytes, of which the key's kind, its code and the time (0: now) count.
    struct FakeInput
    {
        uint8_t Major;
        uint8_t Minor;
        uint16_t Length;
        uint8_t Kind;
        uint8_t Code;
        uint16_t Pad1;
        uint32_t Time;
        uint32_t Root;
        uint8_t Pad2[8];
        int16_t RootX;
        int16_t RootY;
        uint8_t Pad3[7];
        uint8_t Device;
    };
    static_assert(sizeof(FakeInput) == 36);

    void Fake(uint8_t Kind, uint8_t Code)
    {
        FakeInput Request{};
        Request.Minor = 2;
        Request.Kind = Kind;
        Request.Code = Code;
        // Two vectors before the request are the library's own.
        iovec Parts[3] = {};
        Parts[2].iov_base = &Request;
        Parts[2].iov_len = sizeof Request;
        const xcb_protocol_request_t Info{1, nullptr, FOpcode, 1};
        xcb_send_request(FC, 0, Parts + 2, &Info);
    }

    xcb_connection_t *FC;
    uint8_t FOpcode = 0;
    uint8_t FCodes[26] = {};
};

// The typist program, started from this benchmark's own binary.
class TypistProcess
{
public:
    explicit TypistProcess(bool Plain)
    {
        int ToChild[2], FromChild[2];
        if (::pipe2(ToChild, O_CLOEXEC) != 0 || ::pipe2(FromChild, O_CLOEXEC) != 0)
            return;
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(ToChild[0], 3);
            ::dup2(FromChild[1], 4);
            char Exe[] = "/proc/self/exe";
            char Flag[] = "--typist";
            char Plainly[] = "plain";
            char Form[] = "form";
            char *Args[] = {Exe, Flag, Plain ? Plainly : Form, nullptr};
            ::execv(Exe, Args);
            ::_exit(127);
        }
        ::close(ToChild[0]);
        ::close(FromChild[1]);
        FIn = FromChild[0];
        FOut = ToChild[1];
        char Shown = 0;
        FReady = FPid > 0 && ReadAll(FIn, &Shown, 1, 20000) && Shown == 'w';
    }

    ~TypistProcess()
    {
        if (FOut >= 0)
            ::close(FOut);
        if (FIn >= 0)
            ::close(FIn);
        if (FPid > 0) {
            ::kill(FPid, SIGCONT);
            int Status = 0;
            for (int I = 0; I < 200 && ::waitpid(FPid, &Status, WNOHANG) == 0; ++I)
                ::usleep(10000);
            if (::waitpid(FPid, &Status, WNOHANG) == 0) {
                ::kill(FPid, SIGKILL);
                ::waitpid(FPid, &Status, 0);
            }
        }
    }

    bool Ready() const { return FReady; }

    // Clears the edit; returns once the program waits for the keys.
    bool Clear()
    {
        char Reply = 0;
        return WriteAll(FOut, "c", 1) && ReadAll(FIn, &Reply, 1, 20000) && Reply == 'r';
    }

    bool Stop()
    {
        int Status = 0;
        return ::kill(FPid, SIGSTOP) == 0 && ::waitpid(FPid, &Status, WUNTRACED) == FPid &&
               WIFSTOPPED(Status);
    }

    void Continue() { ::kill(FPid, SIGCONT); }

    bool Report(BurstReport &R) { return ReadAll(FIn, &R, sizeof R, 20000); }

private:
    pid_t FPid = -1;
    int FIn = -1;
    int FOut = -1;
    bool FReady = false;
};

// The 200 characters typed into the typist program, back to back while it
// runs (Stopped 0) or while it is stopped (Stopped 1), once a round.
void TypeUnderX(benchmark::State &State, bool Plain)
{
    const bool Stopped = State.range(0) != 0;
    if (!std::getenv("DISPLAY")) {
        State.SkipWithError("needs an X server (DISPLAY), as under xvfb-run");
        return;
    }
    // One connection for the whole run: the X server may start afresh
    // whenever its last client goes.
    static XKeyboard Keyboard;
    if (!Keyboard.Ready()) {
        State.SkipWithError("the X server cannot be typed at (no XTEST, or letters without keys)");
        return;
    }
    TypistProcess Typist(Plain);
    if (!Typist.Ready()) {
        State.SkipWithError("the typist program did not get the keys");
        return;
    }
    const std::string Text = Typed();
    double Cpu = 0;
    // A first burst, untimed, warms both sides alike.
    for (bool First = true; First; First = false) {
        BurstReport R;
        if (!Typist.Clear())
            break;
        Keyboard.Type(Text);
        Typist.Report(R);
    }
    for (auto _ : State) {
        BurstReport R;
        if (!Typist.Clear() || (Stopped && !Typist.Stop())) {
            State.SkipWithError("the typist program did not answer");
            break;
        }
        int64_t From = Nanoseconds(CLOCK_MONOTONIC);
        Keyboard.Type(Text);
        if (Stopped) {
            Keyboard.Sync();
            From = Nanoseconds(CLOCK_MONOTONIC);
            Typist.Continue();
        }
        if (!Typist.Report(R) || !R.Whole) {
            State.SkipWithError("the edit does not hold what was typed, in the order typed");
            break;
        }
        State.SetIterationTime(double(R.Painted - From) / 1e9);
        Cpu += double(R.Cpu) / 1e6;
    }
    State.counters["cpu_ms"] = benchmark::Counter(Cpu, benchmark::Counter::kAvgIterations);
    State.counters["cpu_us_per_key"] =
        benchmark::Counter(Cpu * 1000 / Characters, benchmark::Counter::kAvgIterations);
    State.SetItemsProcessed(State.iterations() * Characters);
}

void TypeIntoAnEditUnderX(benchmark::State &State) { TypeUnderX(State, false); }
void PlainLineEditUnderX(benchmark::State &State) { TypeUnderX(State, true); }

} // namespace

BENCHMARK(TypeIntoAnEdit)->ArgName("in_one_go")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLineEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(TypeIntoAnEditUnderX)
    ->ArgName("stopped")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PlainLineEditUnderX)
    ->ArgName("stopped")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

int main(int Argc, char **Argv)
{
    if (Argc == 3 && std::strcmp(Argv[1], "--typist") == 0)
        return Typist(std::strcmp(Argv[2], "plain") == 0, 3, 4);
    benchmark::Initialize(&Argc, Argv);
    if (benchmark::ReportUnrecognizedArguments(Argc, Argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
