#pragma once
// A status bar: a strip of panels, each of a width and a text; the last
// panel takes what is left. With SimplePanel on it shows one text instead.
#include "platform/vcl/TStdControl.h"

#include <cstdint>
#include <vector>

class TStatusBar : public TStdControl
{
public:
    explicit TStatusBar(TComponent *AOwner);

    int32_t PanelCount() const { return static_cast<int32_t>(FPanels.size()); }
    // Adds a panel and returns its index.
    int32_t AddPanel(int32_t Width);
    // A bad index raises EListError.
    AnsiString PanelText(int32_t Index) const;
    void SetPanelText(int32_t Index, const AnsiString &Value);
    void SetPanelWidth(int32_t Index, int32_t Value);
    void SetSimplePanel(bool Value);
    AnsiString SimpleText() const { return FSimpleText; }
    void SetSimpleText(const AnsiString &Value);

private:
    struct Panel
    {
        int32_t Width;
        AnsiString Text;
    };
    void Check(int32_t Index) const;
    void ShowPanels();

    std::vector<Panel> FPanels;
    bool FSimplePanel = false;
    AnsiString FSimpleText;
};
