#pragma once
// A group of radio buttons, one per item: one Tab stop (the chosen item's
// button), the arrow keys moving within it and choosing the button they
// reach. OnClick runs whenever the chosen item changes, whether the user or
// the program chose it.
#include "platform/vcl/TStdControl.h"

#include <vector>

class TRadioGroup : public TStdControl
{
public:
    explicit TRadioGroup(TComponent *AOwner);

    void AddItem(const AnsiString &Caption);
    int32_t ItemCount() const { return static_cast<int32_t>(FItems.size()); }
    // -1 when none is chosen.
    int32_t ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int32_t Value);

    void SetFocus() override;

protected:
    void TextChanged() override;

private:
    std::vector<AnsiString> FItems;
    int32_t FItemIndex = -1;
};
