// A progress bar stepped by long work looks exactly as one set straight to
// the same position, though it leaves Qt's bar alone while the filled width
// stays the same.
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TProgressBar.h"
#include "platform/vcl/private/TControlWidget.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>
#include <string>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

QImage Look(TProgressBar *Bar) { return Bar->Widget()->grab().toImage(); }

// A bar as wide as the progress window's, Top pixels down the form.
TProgressBar *AddBar(TForm &Form, int32_t Top)
{
    auto *Bar = new TProgressBar(&Form);
    Bar->SetParent(&Form);
    Bar->SetBounds(8, Top, 416, 16);
    return Bar;
}

TEST(ProgressBar, SteppedBarDrawsAsOneSetToItsPosition)
{
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 440, 100);
    TProgressBar *Stepped = AddBar(Form, 8);
    TProgressBar *Direct = AddBar(Form, 40);
    Form.Show();

    // More units than pixels and fewer, ranges changed on the way and the
    // position kept between Min and Max.
    struct Case
    {
        int32_t Max;
        int32_t Steps;
    };
    const Case Cases[] = {{1000, 1000}, {37, 37}, {5000, 2617}, {10, 14}};
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Max);
        Stepped->SetPosition(0);
        Stepped->SetMax(C.Max);
        Direct->SetMax(C.Max);
        for (int32_t Step = 1; Step <= C.Steps; ++Step) {
            Stepped->StepBy(1);
            if (Step % 97 != 0 && Step != C.Steps)
                continue;
            Direct->SetPosition(Step);
            ASSERT_EQ(Stepped->Position(), std::min(Step, C.Max));
            ASSERT_EQ(Look(Stepped), Look(Direct)) << "after step " << Step;
        }
    }
}

// What the window shows of the bar, from the screen's copy of the window.
QImage Shown(TProgressBar *Bar)
{
    QWidget *W = Bar->Widget();
    const QPoint At = W->mapTo(W->window(), QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(W->window()->winId(), At.x(), At.y(), W->width(), W->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Lets the bar's paced drawing run out: a frame passes, then messages run.
void LetFramePass()
{
    QThread::msleep(20);
    Application->ProcessMessages();
    QThread::msleep(20);
    Application->ProcessMessages();
}

// A bar draws only the part of itself that changed: the window then shows
// what the bar drawn whole shows, forwards, backwards, by single units and by
// jumps, ends included.
TEST(ProgressBar, WindowShowsTheBarAsDrawnWhole)
{
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 440, 60);
    TProgressBar *Bar = AddBar(Form, 8);
    Bar->SetMax(1000);
    Form.Show();
    LetFramePass();
    struct Case
    {
        int32_t From;
        int32_t To;
        int32_t By;
    };
    const Case Cases[] = {{0, 1000, 1},    {1000, 0, -1}, {0, 1000, 97},
                          {1000, 0, -333}, {3, 4, 1},     {500, 501, 1}};
    for (const Case &C : Cases) {
        for (int32_t Position = C.From;; Position += C.By) {
            Bar->SetPosition(Position);
            Application->ProcessMessages();
            if (Position == C.To)
                break;
            if ((C.By > 0) == (Position + C.By > C.To))
                Position = C.To - C.By;
        }
        LetFramePass();
        SCOPED_TRACE(std::to_string(C.From) + " to " + std::to_string(C.To));
        ASSERT_EQ(Shown(Bar), Look(Bar).convertToFormat(QImage::Format_RGB32));
    }
}

#if defined(__x86_64__)
// Whether the processor tells which of its register states are in use
// (XGETBV with ECX = 1), and whether the upper halves of the AVX registers
// are (bit 2 of the answer).
bool CanTellStatesInUse()
{
    unsigned A = 0, B = 0, C = 0, D = 0;
    return __get_cpuid(1, &A, &B, &C, &D) && (C & bit_OSXSAVE) &&
           __get_cpuid_count(0xD, 1, &A, &B, &C, &D) && (A & 4);
}
bool UpperHalvesInUse()
{
    unsigned Low = 0, High = 0;
    asm volatile("xgetbv" : "=a"(Low), "=d"(High) : "c"(1));
    return (Low & 4) != 0;
}
#endif

// Long work steps a bar and rewrites a status line between its own
// computations; the repaints that letting messages run draws must not leave
// the processor in the state in which every SSE instruction of that work
// waits on the AVX registers.
TEST(ProgressBar, RepaintsLetTheWorkRunAtFullSpeed)
{
#if defined(__x86_64__)
    if (!CanTellStatesInUse())
        GTEST_SKIP() << "the processor does not tell which register states are in use";
    QImage Image(64, 64, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::white);
    if (!UpperHalvesInUse())
        GTEST_SKIP() << "Qt's fills leave the AVX registers' upper halves unused here";

    TForm Form(nullptr);
    Form.SetBounds(0, 0, 440, 100);
    auto *Status = new TLabel(&Form);
    Status->SetParent(&Form);
    Status->SetBounds(8, 8, 300, 13);
    TProgressBar *Bar = AddBar(Form, 30);
    Form.Show();
    for (int32_t Position : {0, 30, 60, 100}) {
        Status->SetCaption(std::to_string(Position) + " / 100");
        Bar->SetPosition(Position);
        Application->ProcessMessages();
        EXPECT_FALSE(UpperHalvesInUse()) << "after drawing position " << Position;
    }
#else
    GTEST_SKIP() << "only x86-64 processors keep AVX registers";
#endif
}

} // namespace
