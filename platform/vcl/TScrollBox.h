#pragma once
// A sunken box whose controls scroll up and down behind it when they reach
// below its bottom.
#include "platform/vcl/TStdControl.h"

#include <memory>

class TScrollBox : public TStdControl
{
public:
    explicit TScrollBox(TComponent *AOwner);
    ~TScrollBox() override;

    // After controls were added, moved or removed: the scroll range follows
    // the lowest control.
    void UpdateRange();
    // Scrolls so that the control, one of the box's, is wholly in view.
    void ScrollInView(TControl *Control);
    int32_t ScrollPosition() const;

private:
    class Impl;
    void PlaceChildren();
    void BoundsChanged(bool Moved, bool Sized) override;
    std::unique_ptr<Impl> FImpl;
};
