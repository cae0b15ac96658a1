#include "platform/vcl/TApplication.h"

#include "platform/vcl/TForm.h"
#include "platform/vcl/private/WindowPlacement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLayout>
#include <QSpacerItem>
#include <QMessageBox>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
TApplication TheApplication;
std::unique_ptr<QApplication> TheQtApplication;

#if defined(__x86_64__)
__attribute__((target("avx"))) void ZeroUpperHalves() { _mm256_zeroupper(); }
#endif

// Qt's solid fills (QImage::fill, QPainter::fillRect) return with the
// upper halves of the AVX registers still in use. Until something clears
// them, every SSE instruction of the code that runs next waits on them: a
// calculation stepping the progress window, whose repaints fill, took a
// third longer than the same calculation without the window.
void ClearUpperVectorHalves()
{
#if defined(__x86_64__)
    static const bool HasAvx = __builtin_cpu_supports("avx");
    if (HasAvx)
        ZeroUpperHalves();
#endif
}

// Room beside a message box's title for the window manager's icon and
// buttons in its frame, and their margins.
constexpr int MessageBoxFrameButtonsWidth = 120;
} // namespace

TApplication *Application = &TheApplication;

int32_t TApplication::MessageBox(const AnsiString &Text, const AnsiString &Caption, uint32_t Flags)
{
    TShownMessage Shown{Caption, Text, Flags};
    TForm::GiveWayToModalWindow(nullptr);
    if (DialogScript::Installed())
        return DialogScript::TakeAnswer(Shown);

    // The box belongs to the window it speaks for: the window manager keeps
    // it above that window, and it is centred there.
    QMessageBox Box(DialogOwner());
    // A title and a close button, as every dialog has: no minimise or
    // maximise.
    Box.setWindowFlags(kDialogFrameFlags);
    Box.setWindowTitle(QString::fromStdString(Caption));
    Box.setText(QString::fromStdString(Text));
    // What a box says (an address, a file name) can be selected and copied.
    Box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Held at the size its text needs: the window manager offers no
    // resizing or maximising and draws no grip.
    if (Box.layout())
        Box.layout()->setSizeConstraint(QLayout::SetFixedSize);
    switch (Flags & 0xF0) {
    case MB_ICONERROR:
        Box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        Box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        Box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        Box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Choice
    {
        QMessageBox::StandardButton Button;
        int32_t Answer;
    };
    std::vector<Choice> Choices;
    switch (Flags & 0x0F) {
    case MB_OKCANCEL:
        Choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNOCANCEL:
        Choices = {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        Choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    default:
        Choices = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons Buttons;
    for (const Choice &C : Choices)
        Buttons |= C.Button;
    Box.setStandardButtons(Buttons);
    const size_t Default = (Flags & MB_DEFBUTTON2) && Choices.size() > 1 ? 1 : 0;
    Box.setDefaultButton(Choices[Default].Button);
    // (Last: the box lays itself out anew as its icon and buttons are
    // set.) The window manager writes the title in bold across the frame, beside
    // the buttons it draws there: a box sized to a short text alone would
    // show its title cut short ("Cannot De... Database").
    if (auto *Grid = qobject_cast<QGridLayout *>(Box.layout())) {
        QFont Bold = Box.font();
        Bold.setBold(true);
        const int Wanted =
            QFontMetrics(Bold).horizontalAdvance(Box.windowTitle()) + MessageBoxFrameButtonsWidth;
        Grid->addItem(new QSpacerItem(Wanted, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      Grid->rowCount(), 0, 1, Grid->columnCount());
    }
    const int Pressed = Box.exec();
    for (const Choice &C : Choices)
        if (C.Button == Pressed)
            return C.Answer;
    return Choices.size() > 1 ? IDCANCEL : IDOK;
}

void TApplication::ShowException(const std::exception &E)
{
    MessageBox(E.what(), FTitle, MB_OK | MB_ICONERROR);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ClearUpperVectorHalves();
}

void TApplication::ProcessMessagesWithoutInput()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ClearUpperVectorHalves();
}

namespace {

AnsiString NoDisplayText;
QtMessageHandler EarlierHandler = nullptr;

[[noreturn]] void EndForWantOfADisplay()
{
    std::fprintf(stderr, "%s\n", NoDisplayText.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// While the window system starts, its fatal failure (no platform it could
// start) ends the program with the text instead of an abort; everything
// else goes where it went before.
void StartingHandler(QtMsgType Type, const QMessageLogContext &Context, const QString &Message)
{
    if (Type == QtFatalMsg)
        EndForWantOfADisplay();
    if (EarlierHandler)
        EarlierHandler(Type, Context, Message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(Type, Context, Message)));
}

bool Named(const char *Variable)
{
    const char *Value = std::getenv(Variable);
    return Value && *Value;
}

} // namespace

void TApplication::Initialize(int &Argc, char **Argv, const AnsiString &NoDisplay)
{
    if (QApplication::instance())
        return;
    NoDisplayText = NoDisplay;
    // The platform Qt picks by itself on Linux needs a display named; with
    // none, say so before Qt's own complaints.
    if (!NoDisplay.empty() && !Named("QT_QPA_PLATFORM") && !Named("DISPLAY") &&
        !Named("WAYLAND_DISPLAY"))
        EndForWantOfADisplay();
    if (!NoDisplay.empty())
        EarlierHandler = qInstallMessageHandler(StartingHandler);
    TheQtApplication = std::make_unique<QApplication>(Argc, Argv);
    if (!NoDisplay.empty())
        qInstallMessageHandler(EarlierHandler);
    std::setlocale(LC_NUMERIC, "C");
}

void TApplication::Run()
{
    if (FMainForm)
        FMainForm->Show();
    if (!FTerminated)
        QApplication::exec();
}

void TApplication::Terminate()
{
    FTerminated = true;
    // Ends the loop outright: quitting would first ask every window shown
    // to close, and a form answers the window system's close by deciding
    // for itself, which Qt takes as a refusal (the splash screen still up
    // kept the program running after Exit).
    QCoreApplication::exit(0);
}

void TApplication::Finalize()
{
    FMainForm = nullptr;
    TheQtApplication.reset();
}
