#pragma once
// A progress bar from Min to Max at Position. Long work may step it
// thousands of times a second: a new filled width is drawn at most once a
// frame, about sixty times a second, the last one always, and every bar of
// the program draws in the same frames.
#include "platform/vcl/TStdControl.h"

class TProgressBar : public TStdControl
{
public:
    explicit TProgressBar(TComponent *AOwner);

    int32_t Max() const { return FMax; }
    int32_t Position() const { return FPosition; }
    void SetMax(int32_t Value);
    // Kept between Min and Max.
    void SetPosition(int32_t Value);
    void StepBy(int32_t Delta) { SetPosition(FPosition + Delta); }

private:
    void Apply();
    // Draws the bar's changes at a pace the eye can follow.
    class Pacer;
    Pacer *FPacer = nullptr;
    int32_t FMin = 0;
    int32_t FMax = 100;
    int32_t FPosition = 0;
};
