#include "platform/vcl/TProgressBar.h"

#include "platform/vcl/private/StdControlInner.h"

#include <QProgressBar>
#include <algorithm>

TProgressBar::TProgressBar(TComponent *AOwner) : TStdControl(AOwner)
{
    auto *B = new QProgressBar;
    B->setTextVisible(false);
    TStdControlInner::Embed(this, B);
    SetTabStop(false);
    B->setFocusPolicy(Qt::NoFocus);
    SetBounds(0, 0, 150, 16);
    Apply();
}

void TProgressBar::SetMin(int32_t Value)
{
    FMin = Value;
    FMax = std::max(FMax, FMin);
    SetPosition(FPosition);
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
    B->setRange(FMin, FMax);
    B->setValue(FPosition);
}
