#pragma once
// A progress bar from Min to Max at Position.
#include "platform/vcl/TStdControl.h"

class TProgressBar : public TStdControl
{
public:
    explicit TProgressBar(TComponent *AOwner);

    int32_t Min() const { return FMin; }
    int32_t Max() const { return FMax; }
    int32_t Position() const { return FPosition; }
    void SetMin(int32_t Value);
    void SetMax(int32_t Value);
    // Kept between Min and Max.
    void SetPosition(int32_t Value);
    void StepBy(int32_t Delta) { SetPosition(FPosition + Delta); }
    void SetSmooth(bool) {}

private:
    void Apply();
    int32_t FMin = 0;
    int32_t FMax = 100;
    int32_t FPosition = 0;
};
