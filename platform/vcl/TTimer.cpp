/*
 * Runs OnTimer from a QTimer, which is set up afresh whenever Enabled or Interval is set.
 */
#include "platform/vcl/TTimer.h"

#include <QTimer>

class TTimer::Impl
{
public:
    QTimer Timer;
};

TTimer::TTimer(TComponent *AOwner) : TComponent(AOwner), FImpl(std::make_unique<Impl>())
{
    QObject::connect(&FImpl->Timer, &QTimer::timeout, [this] { Fire(); });
    Update();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool Value)
{
    FEnabled = Value;
    Update();
}

void TTimer::SetInterval(uint32_t Value)
{
    FInterval = Value;
    Update();
}

void TTimer::Update()
{
    // Stopping first makes a change begin a whole new interval; an interval of 0 leaves the timer
    // stopped.
    FImpl->Timer.stop();
    if (FEnabled && FInterval > 0)
        FImpl->Timer.start(static_cast<int>(FInterval));
}

void TTimer::Fire()
{
    if (OnTimer)
        OnTimer(this);
}
