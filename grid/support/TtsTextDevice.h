// What text layout asks of a device context: the current font's metrics and
// the width of a run of bytes in it. The canvas answers for the screen; the
// layout's own tests answer with a font of fixed width.
#pragma once

#include "platform/vcl/TCanvas.h"

#include <cstdint>

struct TtsTextMetrics
{
    int32_t Height = 0;
    int32_t ExternalLeading = 0;
    int32_t AveCharWidth = 0;
    int32_t Overhang = 0;
};

class TtsTextDevice
{
public:
    virtual ~TtsTextDevice() = default;
    virtual TtsTextMetrics GetTextMetrics() const = 0;
    // Width in pixels of the first n bytes of s.
    virtual int32_t GetTextExtent(const char *s, int32_t n) const = 0;
};

// A canvas measuring with its current font.
class TtsCanvasDevice : public TtsTextDevice
{
public:
    explicit TtsCanvasDevice(const TCanvas &canvas) : Canvas(canvas) {}

    TtsTextMetrics GetTextMetrics() const override
    {
        TTextMetric tm = Canvas.GetTextMetrics();
        return TtsTextMetrics{tm.tmHeight, tm.tmExternalLeading, tm.tmAveCharWidth, tm.tmOverhang};
    }

    int32_t GetTextExtent(const char *s, int32_t n) const override
    {
        return Canvas.TextExtent(s, n).cx;
    }

private:
    const TCanvas &Canvas;
};
