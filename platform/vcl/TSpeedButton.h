#pragma once
// A flat tool-bar button showing a picture of an image list (or its
// caption when it has none) and its hint as a tool tip. Linked to an
// action it shows the action's hint, picture and enabling, and runs the
// action when clicked.
#include "platform/vcl/TStdControl.h"

#include <cstdint>

class TAction;
class TImageList;

class TSpeedButton : public TStdControl
{
public:
    explicit TSpeedButton(TComponent *AOwner);
    ~TSpeedButton() override;

    AnsiString Hint() const;
    void SetHint(const AnsiString &Value);
    TImageList *Images() const { return FImages; }
    void SetImages(TImageList *Value);
    int32_t ImageIndex() const;
    void SetImageIndex(int32_t Value);
    bool Flat() const { return FFlat; }
    TAction *Action() const { return FAction; }
    void SetAction(TAction *Value);

    // Presses the button as a click does (nothing when it is disabled).
    void Click() override;

protected:
    void TextChanged() override;
    void CMEnabledChanged(TMessage &Message) override;
    void Notification(TComponent *AComponent, TOperation Operation) override;

private:
    void ShowState();

    AnsiString FHint;
    TImageList *FImages = nullptr;
    int32_t FImageIndex = -1;
    bool FFlat = true;
    TAction *FAction = nullptr;
};
