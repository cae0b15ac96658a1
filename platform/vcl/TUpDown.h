#pragma once
// A pair of arrow buttons, one above the other, that step something up or
// down. OnClick tells which arrow was pressed; Position counts the steps
// within Min..Max and, without wrapping, stops at either end.
#include "platform/vcl/TStdControl.h"

#include <functional>

enum TUDBtnType { btNext, btPrev };

using TUDClickEvent = std::function<void(TObject *Sender, TUDBtnType Button)>;

class TUpDown : public TStdControl
{
public:
    explicit TUpDown(TComponent *AOwner);

    int32_t Max() const { return FMax; }
    void SetRange(int32_t Min, int32_t Max);
    int32_t Position() const { return FPosition; }
    void SetPosition(int32_t Value);

    // Presses one arrow as the mouse would: nothing while disabled.
    void ClickButton(TUDBtnType Button);

    TUDClickEvent OnClick;

private:
    int32_t FMin = 0;
    int32_t FMax = 100;
    int32_t FPosition = 0;
};
