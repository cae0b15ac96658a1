#include "platform/vcl/TProgressBar.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QTimer>
#include <algorithm>

namespace {

// A frame of a screen refreshed sixty times a second.
constexpr qint64 FrameMs = 16;

// The frames every bar of the program counts, so that bars changing
// together draw in the same frame, and so in one paint of their window.
qint64 FrameNow()
{
    static QElapsedTimer Clock;
    if (!Clock.isValid())
        Clock.start();
    return Clock.elapsed();
}

} // namespace

// Owned by the Qt bar, so that it goes with it. Qt's bar works out at each
// new value whether it must be drawn again, which costs more than the step
// of work that moved it: the pacer keeps the range and position and hands
// them to Qt's bar only as it is painted (drawn, exposed or grabbed).
class TProgressBar::Pacer : public QObject
{
public:
    explicit Pacer(QProgressBar *ABar) : QObject(ABar), Bar(ABar)
    {
        Later.setSingleShot(true);
        QObject::connect(&Later, &QTimer::timeout, this, [this] { Draw(); });
        Bar->installEventFilter(this);
    }

    // The bar spans Min to Max at Value: draws a new filled width with the
    // window's next paint, or in the next frame when this one drew it.
    void Set(int32_t AMin, int32_t AMax, int32_t AValue)
    {
        Min = AMin;
        Max = AMax;
        Value = AValue;
        if (FilledWidth() == DrawnWidth)
            return;
        const qint64 Now = FrameNow();
        if (Now / FrameMs != DrawnFrame)
            Draw();
        else if (!Later.isActive())
            Later.start(static_cast<int>(FrameMs - Now % FrameMs));
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Watched == Bar && Event->type() == QEvent::Paint)
            Hand();
        return false;
    }

private:
    // The width the style fills for the value.
    int FilledWidth()
    {
        if (Bar->width() != SizedFor) {
            QStyleOptionProgressBar Option;
            Option.initFrom(Bar);
            ContentsRect =
                Bar->style()->subElementRect(QStyle::SE_ProgressBarContents, &Option, Bar);
            Contents = ContentsRect.width();
            SizedFor = Bar->width();
        }
        const qint64 Span = std::max<qint64>(qint64{Max} - Min, 1);
        return static_cast<int>((qint64{Value} - Min) * Contents / Span);
    }

    // Draws the columns between the old end of the filled part and the new
    // one, with the end's rounding and border either side: a whole bar is
    // enough spans for Qt to hand its fills to other threads and wait.
    void Draw()
    {
        const int Was = DrawnWidth;
        DrawnWidth = FilledWidth();
        DrawnFrame = FrameNow() / FrameMs;
        // A bar filling from the right is drawn whole.
        if (Was < 0 || Bar->isRightToLeft() || Bar->invertedAppearance()) {
            Bar->update();
            return;
        }
        constexpr int EndMargin = 8;
        const int Left = ContentsRect.left() + std::min(Was, DrawnWidth) - EndMargin;
        const int Right = ContentsRect.left() + std::max(Was, DrawnWidth) + EndMargin;
        Bar->update(Left, 0, Right - Left + 1, Bar->height());
    }

    // Gives Qt's bar the range and value it paints, without the drawing
    // Qt's bar would ask for itself.
    void Hand()
    {
        if (Bar->minimum() == Min && Bar->maximum() == Max && Bar->value() == Value)
            return;
        const bool Disabled = Bar->testAttribute(Qt::WA_UpdatesDisabled);
        Bar->setAttribute(Qt::WA_UpdatesDisabled, true);
        Bar->setRange(Min, Max);
        Bar->setValue(Value);
        Bar->setAttribute(Qt::WA_UpdatesDisabled, Disabled);
    }

    QProgressBar *Bar;
    QTimer Later;
    int32_t Min = 0;
    int32_t Max = 100;
    int32_t Value = 0;
    int DrawnWidth = -1;
    qint64 DrawnFrame = -1;
    int SizedFor = -1;
    QRect ContentsRect;
    qint64 Contents = 0;
};

TProgressBar::TProgressBar(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *B = new QProgressBar;
    B->setTextVisible(false);
    TStdControlInner::Embed(this, B);
    SetTabStop(false);
    B->setFocusPolicy(Qt::NoFocus);
    FPacer = new Pacer(B);
    SetBounds(0, 0, 150, 16);
    Apply();
}

void TProgressBar::SetMax(int32_t Value)
{
    FMax = Value;
    FMin = std::min(FMin, FMax);
    SetPosition(FPosition);
}

void TProgressBar::SetPosition(int32_t Value)
{
    FPosition = std::clamp(Value, FMin, FMax);
    Apply();
}

void TProgressBar::Apply() { FPacer->Set(FMin, FMax, FPosition); }
