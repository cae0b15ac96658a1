#pragma once
// A picture of pixels with its own canvas, kept as 32-bit pixels. Its
// stored form is a BMP file image.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/TColor.h"
#include "platform/vcl/TGraphicsObject.h"

class TCanvas;

class TBitmap : public TGraphicsObject
{
public:
    TBitmap();
    TBitmap(int32_t Width, int32_t Height);
    ~TBitmap() override;
    TBitmap(const TBitmap &) = delete;
    TBitmap &operator=(const TBitmap &) = delete;

    int32_t Width() const;
    int32_t Height() const;
    // Resizing keeps the pixels that stay inside; new pixels are white.
    // Negative sizes count as 0.
    void SetWidth(int32_t Value) { SetSize(Value, Height()); }
    void SetHeight(int32_t Value) { SetSize(Width(), Value); }
    void SetSize(int32_t Width, int32_t Height);
    bool Empty() const;

    // The canvas drawing on this bitmap, made on first use.
    TCanvas *Canvas();
    // The colour of the pixel at (X, Y); clNone outside the bitmap.
    TColor Pixel(int32_t X, int32_t Y) const;
    // Same size and the same colour in every pixel.
    bool SamePixels(const TBitmap &Other) const;
    // Writes the pixels as a PNG file; false when it cannot be written.
    bool SaveToPng(const AnsiString &Path) const;

    // When Transparent, drawing the bitmap leaves its pixels of the
    // transparent colour out. That colour is the bottom-left pixel unless
    // one was set (SetTransparentColor; clDefault returns to the pixel).
    bool Transparent = false;
    TColor TransparentColor() const;
    void SetTransparentColor(TColor Value) { m_TransparentColor = Value; }

    void Assign(const TPersistent *Source) override;

    // The BMP file image: file header, info header and 24-bit pixel rows.
    std::vector<uint8_t> SaveToBmp() const;
    // Reads a BMP file image at the start of Data (uncompressed, 1, 4, 8,
    // 16, 24 or 32 bits per pixel, bottom-up or top-down). Consumed, when
    // given, gets the bytes the image took: the headers, the colour table and
    // the pixel bytes the info header declares. Raises EInvalidGraphic for
    // data that is not such an image or that ends too early.
    void LoadFromBmp(const uint8_t *Data, size_t Size, size_t *Consumed = nullptr);
    // The bytes the BMP file image at Data takes, read from its headers
    // alone, so that a reader can fetch exactly one image from a longer
    // stream. While Size does not yet cover the headers, the result is the
    // header length still to be had (more than Size): read up to it and ask
    // again. Raises EInvalidGraphic for headers LoadFromBmp would refuse.
    static size_t BmpLength(const uint8_t *Data, size_t Size);

private:
    // The pixels as the layer's drawing code keeps them (TBitmap.cpp).
    struct Pixels;
    friend struct QtBridge;
    std::unique_ptr<Pixels> m_Image; // never null
    std::unique_ptr<TCanvas> m_Canvas;
    TColor m_TransparentColor = clDefault;
};
