#pragma once
// A timer that runs OnTimer every Interval milliseconds while enabled.
#include "platform/vcl/TComponent.h"
#include "platform/vcl/TObject.h"

#include <cstdint>
#include <functional>
#include <memory>

class TTimer : public TComponent
{
public:
    explicit TTimer(TComponent *AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t Value);

    TNotifyEvent OnTimer;

    // Runs OnTimer now, as the interval's end would.
    void Fire();

private:
    class Impl;
    void Update();
    std::unique_ptr<Impl> FImpl;
    bool FEnabled = true;
    uint32_t FInterval = 1000;
};
