/*
 * Children keep their Top as a place in the content, and the box draws them shifted up by the
 * value of a vertical bar. UpdateRange derives the bar's range from the lowest child, and
 * PlaceChildren moves the Qt widgets. A resize, a change of the bar's value and ScrollInView all
 * end in PlaceChildren.
 */
#include "platform/vcl/TScrollBox.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QFrame>
#include <QScrollBar>
#include <algorithm>

namespace {
constexpr int32_t BarWidth = 16;
constexpr int32_t Margin = 6;
} // namespace

class TScrollBox::Impl
{
public:
    QScrollBar *Bar = nullptr;
};

TScrollBox::TScrollBox(TComponent *AOwner) : TStdControl(AOwner), FImpl(std::make_unique<Impl>())
{
    auto *F = new QFrame;
    F->setFrameShape(QFrame::StyledPanel);
    F->setFrameShadow(QFrame::Sunken);
    F->setFocusPolicy(Qt::NoFocus);
    TStdControlInner::Embed(this, F);
    // The bar is the frame's child, so it stays beside the controls.
    FImpl->Bar = new QScrollBar(Qt::Vertical, F);
    FImpl->Bar->setFocusPolicy(Qt::NoFocus);
    FImpl->Bar->hide();
    QObject::connect(FImpl->Bar, &QScrollBar::valueChanged, [this](int) { PlaceChildren(); });
    SetTabStop(false);
    // Sizing the box can lead to UpdateRange, which uses the bar, so this comes after the bar is
    // made.
    SetBounds(0, 0, 185, 41);
}

TScrollBox::~TScrollBox() = default;

int32_t TScrollBox::ScrollPosition() const { return FImpl->Bar->value(); }

void TScrollBox::UpdateRange()
{
    int32_t Bottom = 0;
    for (int I = 0; I < ControlCount(); ++I)
        Bottom = std::max(Bottom, Controls(I)->Top() + Controls(I)->Height());
    // With the lowest edge at 100 and a height of 41, the range ends at 100 + 6 - 41 = 65. Content
    // that fits gives 0, which hides the bar.
    const int32_t Overflow = std::max(Bottom + Margin - Height(), 0);
    QScrollBar *Bar = FImpl->Bar;
    Bar->setRange(0, Overflow);
    Bar->setPageStep(std::max(Height(), 1));
    Bar->setSingleStep(28);
    Bar->setGeometry(Width() - BarWidth - 2, 2, BarWidth, std::max(Height() - 4, 0));
    Bar->setVisible(Overflow > 0);
    Bar->raise();
    // setRange signals only when it has to change the value, so the children are placed here in
    // any case.
    PlaceChildren();
}

void TScrollBox::ScrollInView(TControl *Control)
{
    const int32_t Offset = FImpl->Bar->value();
    // At offset 80 a control with Top 50 lies above the view, and the bar goes to 50 - 6 = 44. The
    // bar holds values to its range, so the range must be up to date.
    if (Control->Top() - Offset < 0)
        FImpl->Bar->setValue(Control->Top() - Margin);
    else if (Control->Top() + Control->Height() - Offset > Height())
        FImpl->Bar->setValue(Control->Top() + Control->Height() + Margin - Height());
    PlaceChildren();
}

void TScrollBox::PlaceChildren()
{
    // The controls keep their places in the box's content; only where Qt
    // draws them moves with the bar.
    const int32_t Offset = FImpl->Bar->value();
    for (int I = 0; I < ControlCount(); ++I) {
        TControl *C = Controls(I);
        C->Widget()->move(C->Left(), C->Top() - Offset);
    }
}

void TScrollBox::BoundsChanged(bool Moved, bool Sized)
{
    TStdControl::BoundsChanged(Moved, Sized);
    if (Sized)
        UpdateRange();
}
