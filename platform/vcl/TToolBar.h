#pragma once
// A tool bar: a raised strip whose controls stand side by side from the
// left, in the order they were put on it, each after a gap.
#include "platform/vcl/TPanel.h"

#include <cstdint>

class TToolBar : public TPanel
{
public:
    explicit TToolBar(TComponent *AOwner);

    int32_t Indent() const { return FIndent; }
    int32_t Spacing() const { return FSpacing; }
    // Places the visible controls again (after one was added, hidden or
    // resized); each is centred in the bar's height.
    void Arrange();

private:
    int32_t FIndent = 4;
    int32_t FSpacing = 2;
};
