#pragma once
// The button a cell shows at its right end: its picture, its size and its
// transparent colour. The grid keeps one object per kind of button and asks
// it for the full size, edges included, when it lays out and draws a cell.
// A button given a program's picture keeps a copy of its own; the combo,
// detail and date-time kinds otherwise show the grid unit's built-in
// pictures.
#include "platform/vcl/TColor.h"
#include "platform/vcl/TObject.h"

#include <cstdint>
#include <memory>

class TBitmap;
class TtsBaseGrid;
class TtsGridPartsLink;

class TtsCustomButton : public TObject
{
public:
    TtsCustomButton(TtsBaseGrid *Grid, const TBitmap *Bitmap, TColor TransparentColor,
                    int32_t Width, int32_t Height);
    ~TtsCustomButton() override;

    virtual TBitmap *GetBitmap() const { return FBitmap.get(); }
    virtual int32_t GetHeight() const { return FHeight; }
    virtual int32_t GetWidth() const { return FWidth; }
    virtual TColor GetTransparentColor() const { return FTransparentColor; }
    // Keeps a copy: the caller's picture stays the caller's.
    virtual void SetBitmap(const TBitmap *Value);
    virtual void SetHeight(int32_t Value) { FHeight = Value; }
    virtual void SetWidth(int32_t Value) { FWidth = Value; }
    virtual void SetTransparentColor(TColor Value) { FTransparentColor = Value; }
    // The size with the grid's button edges on both sides.
    virtual int32_t FullWidth() const;
    virtual int32_t FullHeight() const;
    // Whether the button shows a built-in picture.
    virtual bool IsDefault() const { return true; }

    TtsBaseGrid *Grid() const;

protected:
    TtsGridPartsLink *FGrid;
    std::unique_ptr<TBitmap> FBitmap;
    TColor FTransparentColor;
    int32_t FHeight;
    int32_t FWidth;
};

class TtsComboButton : public TtsCustomButton
{
public:
    TtsComboButton(TtsBaseGrid *Grid, const TBitmap *Bitmap, TColor TransparentColor, int32_t Width,
                   int32_t Height);
    TBitmap *GetBitmap() const override;
    bool IsDefault() const override;
};

class TtsNormalButton : public TtsCustomButton
{
public:
    TtsNormalButton(TtsBaseGrid *Grid, const TBitmap *Bitmap, TColor TransparentColor,
                    int32_t Width, int32_t Height);
    TBitmap *GetBitmap() const override;
    bool IsDefault() const override;
};

// Two halves stacked, each Height high.
class TtsVertSpinButton : public TtsCustomButton
{
public:
    TtsVertSpinButton(TtsBaseGrid *Grid, int32_t Width, int32_t Height)
        : TtsCustomButton(Grid, nullptr, clNone, Width, Height)
    {
    }
    int32_t FullHeight() const override { return 2 * FHeight + 1; }
};

// Two halves side by side, each Width wide.
class TtsHorzSpinButton : public TtsCustomButton
{
public:
    TtsHorzSpinButton(TtsBaseGrid *Grid, int32_t Width, int32_t Height)
        : TtsCustomButton(Grid, nullptr, clNone, Width, Height)
    {
    }
    int32_t FullWidth() const override { return 2 * FWidth + 1; }
};

// The drop-down button (combo arrow) or, made with the detail picture, the
// popup button of a date-time cell.
class TtsDateTimeButton : public TtsCustomButton
{
public:
    TtsDateTimeButton(TtsBaseGrid *Grid, const TBitmap *Bitmap, TColor TransparentColor,
                      int32_t Width, int32_t Height);
    TBitmap *GetBitmap() const override;
    bool IsDefault() const override;
    bool Popup() const { return FPopup; }

private:
    bool FPopup = false;
};
