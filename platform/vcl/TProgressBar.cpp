#include "platform/vcl/TProgressBar.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QTimer>
#include <algorithm>

namespace {

// A frame of a screen refreshed sixty times a second.
constexpr qint64 FrameMs = 16;

} // namespace

// Owned by the Qt bar, so that it goes with it.
class TProgressBar::Pacer : public QObject
{
public:
    explicit Pacer(QProgressBar *ABar) : QObject(ABar), Bar(ABar)
    {
        Later.setSingleShot(true);
        QObject::connect(&Later, &QTimer::timeout, this, [this] { Draw(); });
    }

    // The width the style fills for a value of the bar's range.
    int FilledWidth(int Value)
    {
        if (Bar->width() != SizedFor) {
            QStyleOptionProgressBar Option;
            Option.initFrom(Bar);
            Contents =
                Bar->style()->subElementRect(QStyle::SE_ProgressBarContents, &Option, Bar).width();
            SizedFor = Bar->width();
        }
        const qint64 Span = std::max<qint64>(qint64{Bar->maximum()} - Bar->minimum(), 1);
        return static_cast<int>((qint64{Value} - Bar->minimum()) * Contents / Span);
    }

    // The bar's value changed: draws it with the window's next paint, or
    // once a frame has passed since the last drawing.
    void Changed()
    {
        if (FilledWidth(Bar->value()) == DrawnWidth)
            return;
        if (!Since.isValid() || Since.elapsed() >= FrameMs)
            Draw();
        else if (!Later.isActive())
            Later.start(static_cast<int>(FrameMs - Since.elapsed()));
    }

private:
    void Draw()
    {
        DrawnWidth = FilledWidth(Bar->value());
        Since.start();
        Bar->update();
    }

    QProgressBar *Bar;
    QTimer Later;
    QElapsedTimer Since;
    int DrawnWidth = -1;
    int SizedFor = -1;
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

void TProgressBar::Apply()
{
    auto *B = Inner()->As<QProgressBar>();
    // Most steps of long work leave the filled width as it is: the widget
    // then keeps its value, which draws the same.
    if (B->minimum() == FMin && B->maximum() == FMax &&
        (B->value() == FPosition ||
         FPacer->FilledWidth(B->value()) == FPacer->FilledWidth(FPosition)))
        return;
    // Qt's bar draws itself at once on many changes; the pacer decides
    // instead. A grab of the widget still shows the value set here.
    const bool Disabled = B->testAttribute(Qt::WA_UpdatesDisabled);
    B->setAttribute(Qt::WA_UpdatesDisabled, true);
    B->setRange(FMin, FMax);
    B->setValue(FPosition);
    B->setAttribute(Qt::WA_UpdatesDisabled, Disabled);
    FPacer->Changed();
}
