/*
 * Stacks two Qt arrow buttons and turns a press of either into a step of the position, followed by
 * OnClick.
 */
#include "platform/vcl/TUpDown.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TUpDown::TUpDown(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *Face = new QWidget;
    auto *L = new QVBoxLayout(Face);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);
    const auto Arrow = [&](Qt::ArrowType Type, TUDBtnType Button, const char *Name) {
        auto *B = new QToolButton;
        B->setObjectName(Name);
        B->setArrowType(Type);
        B->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // A click on an arrow leaves the keyboard focus where it was.
        B->setFocusPolicy(Qt::NoFocus);
        L->addWidget(B);
        QObject::connect(B, &QToolButton::clicked, [this, Button] { ClickButton(Button); });
    };
    Arrow(Qt::UpArrow, btNext, "up");
    Arrow(Qt::DownArrow, btPrev, "down");
    TStdControlInner::Embed(this, Face);
    SetBounds(0, 0, 17, 40);
}

void TUpDown::SetRange(int32_t Min, int32_t Max)
{
    FMin = Min;
    // A maximum below the minimum is raised to it, as clamp requires: SetRange(5, 3) gives 5..5
    // and moves the position to 5.
    FMax = std::max(Min, Max);
    FPosition = std::clamp(FPosition, FMin, FMax);
}

void TUpDown::SetPosition(int32_t Value) { FPosition = std::clamp(Value, FMin, FMax); }

void TUpDown::ClickButton(TUDBtnType Button)
{
    if (!Enabled() || !Visible())
        return;
    // At an end the position stays, at 100 of 0..100 for instance, but OnClick still runs.
    SetPosition(FPosition + (Button == btNext ? 1 : -1));
    if (OnClick)
        OnClick(this, Button);
}
