#pragma once
// A picture that holds one graphic, a bitmap, and keeps it when assigned:
// a report's title image. It loads and saves the bitmap's file form (BMP)
// and draws through a canvas.
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TGraphicsObject.h"
#include "platform/vcl/TRect.h"

#include <cstdint>
#include <memory>

class TBitmap;
class TCanvas;

class TPicture : public TGraphicsObject
{
public:
    TPicture();
    ~TPicture() override;
    TPicture(const TPicture &) = delete;
    TPicture &operator=(const TPicture &) = delete;

    // The graphic, none while the picture is empty.
    TGraphicsObject *Graphic() const;
    // The bitmap; an empty picture gets an empty bitmap on first use.
    TBitmap *Bitmap();
    void SetBitmap(const TBitmap *Value);
    // True without a graphic or with one of no pixels.
    bool Empty() const;
    int32_t Width() const;
    int32_t Height() const;
    // Drops the graphic.
    void Clear();

    // Copies another picture's or a bitmap's pixels; none empties it.
    void Assign(const TPersistent *Source) override;

    // Raises EFOpenError for a file that cannot be read and
    // EInvalidGraphic for one that holds no bitmap; the picture is then
    // unchanged.
    void LoadFromFile(const AnsiString &FileName);
    // Writes the bitmap's file form beside the file and renames it over;
    // raises EInvalidGraphic for an empty picture and EFCreateError when
    // the file cannot be written.
    void SaveToFile(const AnsiString &FileName) const;

    // Draws the picture into Dest, stretched to fill it; nothing when empty.
    void Draw(TCanvas *Canvas, const TRect &Dest) const;

private:
    std::unique_ptr<TBitmap> FBitmap;
};
