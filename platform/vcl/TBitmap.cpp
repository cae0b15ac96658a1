#include "platform/vcl/TBitmap.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/vcl/Exception.h"
#include "platform/os/LittleEndian.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/private/QtBridge.h"

// BMP file image layout (little-endian):
//   file header, 14 bytes: "BM", u32 file size, u32 reserved, u32 offset of
//   the pixel bits from the start;
//   info header: u32 header size (12 for the old core header, 40 or more
//   otherwise), then width and height (i16 each in the core header, i32
//   otherwise; a negative height means rows run top-down), u16 planes,
//   u16 bits per pixel, and in the longer headers u32 compression, u32
//   image size, i32 x and y resolution, u32 colours used, u32 important;
//   the colour table (3 bytes per entry after a core header, else 4);
//   the pixel rows, each padded to a multiple of 4 bytes.
namespace {

constexpr size_t FileHeaderSize = 14;
constexpr size_t InfoHeaderSize = 40;
constexpr size_t CoreHeaderSize = 12;
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;
// Pictures larger than this are taken for damaged data.
constexpr int64_t MaxPixels = 64ll * 1024 * 1024;
constexpr int32_t MaxSide = 32768;

void PutLittleEndian(std::vector<uint8_t> &B, uint32_t V, int Count)
{
    B.resize(B.size() + static_cast<size_t>(Count));
    os::StoreLittleEndian(B.data() + B.size() - Count, V, Count);
}

void Put16(std::vector<uint8_t> &B, uint16_t V) { PutLittleEndian(B, V, 2); }

void Put32(std::vector<uint8_t> &B, uint32_t V) { PutLittleEndian(B, V, 4); }

uint32_t Get32(const uint8_t *P) { return os::LoadLittleEndian32(P); }

uint16_t Get16(const uint8_t *P) { return os::LoadLittleEndian16(P); }

[[noreturn]] void Invalid() { throw EInvalidGraphic("Bitmap image is not valid"); }

} // namespace

struct TBitmap::Pixels : QImage
{
    using QImage::QImage;
    Pixels(const QImage &I) : QImage(I) {}
};

TBitmap::TBitmap() : m_Image(std::make_unique<Pixels>()) {}

TBitmap::TBitmap(int32_t Width, int32_t Height) : TBitmap() { SetSize(Width, Height); }

TBitmap::~TBitmap() { QtBridge::ReleaseImage(*m_Image); }

int32_t TBitmap::Width() const { return m_Image->width(); }
int32_t TBitmap::Height() const { return m_Image->height(); }
bool TBitmap::Empty() const { return m_Image->isNull(); }

void TBitmap::SetSize(int32_t NewWidth, int32_t NewHeight)
{
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    if (NewWidth == Width() && NewHeight == Height())
        return;
    QImage Resized;
    if (NewWidth > 0 && NewHeight > 0) {
        Resized = QImage(NewWidth, NewHeight, QImage::Format_RGB32);
        Resized.fill(0xFFFFFFFFu);
        if (!m_Image->isNull()) {
            QPainter Painter(&Resized);
            Painter.drawImage(0, 0, *m_Image);
        }
    }
    QtBridge::ReleaseImage(*m_Image);
    *m_Image = Resized;
    if (m_Canvas)
        QtBridge::SetTarget(*m_Canvas, m_Image.get());
    Changed();
}

TCanvas *TBitmap::Canvas()
{
    if (!m_Canvas) {
        m_Canvas = std::make_unique<TCanvas>();
        QtBridge::SetTarget(*m_Canvas, m_Image.get());
    }
    return m_Canvas.get();
}

const QImage &QtBridge::Image(const TBitmap &Bitmap)
{
    // The caller may keep a copy, which an open painter must not outlive.
    ReleaseImage(*Bitmap.m_Image);
    return *Bitmap.m_Image;
}

void QtBridge::SetImage(TBitmap &Bitmap, const QImage &Image)
{
    ReleaseImage(*Bitmap.m_Image);
    *Bitmap.m_Image = Image.convertToFormat(QImage::Format_RGB32);
    if (Bitmap.m_Canvas)
        QtBridge::SetTarget(*Bitmap.m_Canvas, Bitmap.m_Image.get());
    Bitmap.Changed();
}

TColor TBitmap::Pixel(int32_t X, int32_t Y) const
{
    if (!m_Image->valid(X, Y))
        return clNone;
    return PixelToColor(m_Image->pixel(X, Y));
}

bool TBitmap::SamePixels(const TBitmap &Other) const
{
    // The pixels are kept in one format, so equal images have equal colours.
    return *m_Image == *Other.m_Image;
}

bool TBitmap::SaveToPng(const AnsiString &Path) const
{
    return m_Image->save(QString::fromStdString(Path), "PNG");
}

TColor TBitmap::TransparentColor() const
{
    if (m_TransparentColor != clDefault)
        return m_TransparentColor;
    if (m_Image->isNull())
        return clDefault;
    return PixelToColor(m_Image->pixel(0, m_Image->height() - 1));
}

void TBitmap::Assign(const TPersistent *Source)
{
    const auto *B = dynamic_cast<const TBitmap *>(Source);
    if (B == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    if (B == this)
        return;
    Transparent = B->Transparent;
    m_TransparentColor = B->m_TransparentColor;
    QtBridge::SetImage(*this, *B->m_Image);
}

std::vector<uint8_t> TBitmap::SaveToBmp() const
{
    const int32_t W = Width(), H = Height();
    const uint32_t RowBytes = (static_cast<uint32_t>(W) * 3 + 3) & ~3u;
    const uint32_t ImageSize = RowBytes * static_cast<uint32_t>(H);
    const uint32_t Offset = FileHeaderSize + InfoHeaderSize;
    std::vector<uint8_t> B;
    B.reserve(Offset + ImageSize);
    B.push_back('B');
    B.push_back('M');
    Put32(B, Offset + ImageSize);
    Put32(B, 0);
    Put32(B, Offset);
    Put32(B, InfoHeaderSize);
    Put32(B, static_cast<uint32_t>(W));
    Put32(B, static_cast<uint32_t>(H));
    Put16(B, 1);
    Put16(B, 24);
    Put32(B, BI_RGB);
    Put32(B, ImageSize);
    Put32(B, 3780); // 96 pixels per inch, in pixels per metre
    Put32(B, 3780);
    Put32(B, 0);
    Put32(B, 0);
    for (int32_t Y = H - 1; Y >= 0; --Y) {
        const auto *Row = reinterpret_cast<const uint32_t *>(m_Image->constScanLine(Y));
        for (int32_t X = 0; X < W; ++X) {
            B.push_back(static_cast<uint8_t>(Row[X]));       // blue
            B.push_back(static_cast<uint8_t>(Row[X] >> 8));  // green
            B.push_back(static_cast<uint8_t>(Row[X] >> 16)); // red
        }
        for (uint32_t Pad = static_cast<uint32_t>(W) * 3; Pad < RowBytes; ++Pad)
            B.push_back(0);
    }
    return B;
}

namespace {

// What the headers of a BMP file image declare: everything needed to know
// how many bytes the image takes, before any of its pixels is read.
struct BmpLayout
{
    bool Core = false;
    int32_t W = 0;
    int32_t H = 0;
    bool TopDown = false;
    uint16_t Bpp = 0;
    uint32_t Compression = BI_RGB;
    uint32_t Colours = 0; // entries of the colour table, 0 without one
    size_t TablePos = 0;  // the colour table or the three bit masks
    size_t Start = 0;     // the first pixel byte
    uint64_t RowBytes = 0;
    uint64_t ImageSize = 0; // the pixel bytes
    uint64_t Length() const { return Start + ImageSize; }
};

// The header bytes still needed before the layout can be read: the file
// header and the info header's size field, then the whole info header.
size_t HeaderBytesNeeded(const uint8_t *Data, size_t Size)
{
    if (Size < FileHeaderSize + 4)
        return FileHeaderSize + 4;
    if (Data[0] != 'B' || Data[1] != 'M')
        Invalid();
    const uint32_t HeaderSize = Get32(Data + FileHeaderSize);
    if (HeaderSize != CoreHeaderSize && HeaderSize < InfoHeaderSize)
        Invalid();
    return FileHeaderSize + HeaderSize;
}

// Reads the layout from the headers; Size must cover them
// (HeaderBytesNeeded). Raises EInvalidGraphic for headers this reader does
// not take.
BmpLayout ReadLayout(const uint8_t *Data)
{
    BmpLayout L;
    const uint32_t BitsOffset = Get32(Data + 10);
    const uint8_t *Info = Data + FileHeaderSize;
    const uint32_t HeaderSize = Get32(Info);
    L.Core = HeaderSize == CoreHeaderSize;
    const int32_t W = L.Core ? Get16(Info + 4) : static_cast<int32_t>(Get32(Info + 4));
    const int32_t RawH =
        L.Core ? static_cast<int16_t>(Get16(Info + 6)) : static_cast<int32_t>(Get32(Info + 8));
    L.Bpp = L.Core ? Get16(Info + 10) : Get16(Info + 14);
    L.Compression = L.Core ? BI_RGB : Get32(Info + 16);
    L.Colours = L.Core ? 0 : Get32(Info + 32);
    L.TopDown = RawH < 0;
    const int64_t H64 = L.TopDown ? -static_cast<int64_t>(RawH) : RawH;
    if (W <= 0 || H64 <= 0 || W > MaxSide || H64 > MaxSide ||
        static_cast<int64_t>(W) * H64 > MaxPixels)
        Invalid();
    L.W = W;
    L.H = static_cast<int32_t>(H64);
    if (L.Bpp != 1 && L.Bpp != 4 && L.Bpp != 8 && L.Bpp != 16 && L.Bpp != 24 && L.Bpp != 32)
        Invalid();
    if (L.Compression != BI_RGB && !(L.Compression == BI_BITFIELDS && (L.Bpp == 16 || L.Bpp == 32)))
        Invalid();
    // A longer header keeps the three masks at its bytes 40 to 51.
    if (L.Compression == BI_BITFIELDS && HeaderSize > InfoHeaderSize &&
        HeaderSize < InfoHeaderSize + 12)
        Invalid();
    L.TablePos = FileHeaderSize + HeaderSize;
    size_t PixelsAfter = L.TablePos;
    if (L.Bpp <= 8) {
        const uint32_t Max = 1u << L.Bpp;
        if (L.Colours == 0 || L.Colours > Max)
            L.Colours = Max;
        PixelsAfter += L.Colours * (L.Core ? 3 : 4);
    } else {
        L.Colours = 0;
        // A 40-byte info header keeps the three masks after it.
        if (L.Compression == BI_BITFIELDS && HeaderSize == InfoHeaderSize)
            PixelsAfter += 12;
    }
    L.RowBytes = ((static_cast<uint64_t>(W) * L.Bpp + 31) / 32) * 4;
    L.ImageSize = L.RowBytes * static_cast<uint64_t>(L.H);
    L.Start = std::max<size_t>(BitsOffset, PixelsAfter);
    return L;
}

} // namespace

size_t TBitmap::BmpLength(const uint8_t *Data, size_t Size)
{
    const size_t Needed = HeaderBytesNeeded(Data, Size);
    if (Size < Needed)
        return Needed;
    return static_cast<size_t>(ReadLayout(Data).Length());
}

void TBitmap::LoadFromBmp(const uint8_t *Data, size_t Size, size_t *Consumed)
{
    if (Data == nullptr || Size < HeaderBytesNeeded(Data, Size))
        Invalid();
    const BmpLayout L = ReadLayout(Data);
    if (L.Start > Size || L.ImageSize > Size - L.Start)
        Invalid();
    const uint8_t *Info = Data + FileHeaderSize;
    std::vector<uint32_t> Palette;
    uint32_t Masks[3] = {0x7C00, 0x03E0, 0x001F}; // 16-bit default: 5-5-5
    if (L.Bpp == 32)
        Masks[0] = 0xFF0000, Masks[1] = 0x00FF00, Masks[2] = 0x0000FF;
    if (L.Bpp <= 8) {
        const size_t Entry = L.Core ? 3 : 4;
        for (uint32_t I = 0; I < L.Colours; ++I) {
            const uint8_t *E = Data + L.TablePos + I * Entry;
            Palette.push_back(0xFF000000u | (static_cast<uint32_t>(E[2]) << 16) |
                              (static_cast<uint32_t>(E[1]) << 8) | E[0]);
        }
    } else if (L.Compression == BI_BITFIELDS) {
        const uint8_t *M =
            L.TablePos == FileHeaderSize + InfoHeaderSize ? Data + L.TablePos : Info + 40;
        for (int I = 0; I < 3; ++I)
            Masks[I] = Get32(M + 4 * I);
    }
    const int32_t W = L.W;
    const int32_t H = L.H;
    const uint16_t Bpp = L.Bpp;
    const bool TopDown = L.TopDown;
    const uint64_t RowBytes = L.RowBytes;
    const size_t Start = L.Start;
    const uint64_t ImageSize = L.ImageSize;
    auto Channel = [](uint32_t Value, uint32_t Mask) -> uint32_t {
        if (Mask == 0)
            return 0;
        int Shift = 0;
        while (((Mask >> Shift) & 1) == 0)
            ++Shift;
        const uint32_t Max = Mask >> Shift;
        return ((Value & Mask) >> Shift) * 255u / Max;
    };
    QImage Image(W, H, QImage::Format_RGB32);
    for (int32_t Row = 0; Row < H; ++Row) {
        const uint8_t *Src = Data + Start + RowBytes * static_cast<uint64_t>(Row);
        const int32_t Y = TopDown ? Row : H - 1 - Row;
        auto *Dst = reinterpret_cast<uint32_t *>(Image.scanLine(Y));
        for (int32_t X = 0; X < W; ++X) {
            uint32_t Pixel = 0;
            switch (Bpp) {
            case 1:
            case 4:
            case 8: {
                const uint32_t Bit = static_cast<uint32_t>(X) * Bpp;
                const uint32_t Index = (Src[Bit / 8] >> (8 - Bpp - Bit % 8)) & ((1u << Bpp) - 1);
                Pixel = Index < Palette.size() ? Palette[Index] : 0xFF000000u;
                break;
            }
            case 16:
            case 32: {
                const uint32_t V = Bpp == 16 ? Get16(Src + 2 * X) : Get32(Src + 4 * X);
                Pixel = 0xFF000000u | (Channel(V, Masks[0]) << 16) | (Channel(V, Masks[1]) << 8) |
                        Channel(V, Masks[2]);
                break;
            }
            default: // 24
                Pixel = 0xFF000000u | (static_cast<uint32_t>(Src[3 * X + 2]) << 16) |
                        (static_cast<uint32_t>(Src[3 * X + 1]) << 8) | Src[3 * X];
                break;
            }
            Dst[X] = Pixel;
        }
    }
    QtBridge::SetImage(*this, Image);
    if (Consumed != nullptr)
        *Consumed = Start + static_cast<size_t>(ImageSize);
}
