#include "platform/vcl/TCanvas.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/vcl/TBitmap.h"
#include "platform/vcl/private/QtBridge.h"

namespace {

constexpr uint32_t Opaque = 0xFF000000u;

// Slanted lines longer than this many steps are cut to the surface first.
constexpr int64_t MaxWalk = 1 << 16;

// The pen mix modes, as the result of P (pen) and D (pixel).
uint32_t MixPen(TPenMode Mode, uint32_t P, uint32_t D)
{
    switch (Mode) {
    case TPenMode::pmBlack:
        return 0;
    case TPenMode::pmWhite:
        return ~0u;
    case TPenMode::pmNop:
        return D;
    case TPenMode::pmNot:
        return ~D;
    case TPenMode::pmCopy:
        return P;
    case TPenMode::pmNotCopy:
        return ~P;
    case TPenMode::pmMergePenNot:
        return P | ~D;
    case TPenMode::pmMaskPenNot:
        return P & ~D;
    case TPenMode::pmMergeNotPen:
        return ~P | D;
    case TPenMode::pmMaskNotPen:
        return ~P & D;
    case TPenMode::pmMerge:
        return P | D;
    case TPenMode::pmNotMerge:
        return ~(P | D);
    case TPenMode::pmMask:
        return P & D;
    case TPenMode::pmNotMask:
        return ~(P & D);
    case TPenMode::pmXor:
        return P ^ D;
    case TPenMode::pmNotXor:
        return ~(P ^ D);
    }
    return D;
}

// A raster operation over pattern, source and destination: the code's bit
// at index (P, S, D) tells the result for that combination of input bits.
uint32_t MixRop3(uint8_t Code, uint32_t P, uint32_t S, uint32_t D)
{
    switch (Code) {
    case 0x00:
        return 0;
    case 0xFF:
        return ~0u;
    case 0xCC:
        return S;
    case 0xF0:
        return P;
    case 0x55:
        return ~D;
    case 0x5A:
        return P ^ D;
    case 0x66:
        return S ^ D;
    case 0x88:
        return S & D;
    case 0xEE:
        return S | D;
    case 0xC0:
        return P & S;
    case 0xA0:
        return P & D;
    case 0x33:
        return ~S;
    default:
        break;
    }
    uint32_t R = 0;
    for (int I = 0; I < 8; ++I)
        if ((Code >> I) & 1)
            R |= ((I & 4) ? P : ~P) & ((I & 2) ? S : ~S) & ((I & 1) ? D : ~D);
    return R;
}

bool RopUsesSource(uint8_t Code) { return ((Code >> 2) & 0x33) != (Code & 0x33); }

bool RopUsesPattern(uint8_t Code) { return ((Code >> 4) & 0x0F) != (Code & 0x0F); }

// On and off runs of the dashed pen styles (one-pixel pens).
const std::vector<int> &DashPattern(TPenStyle Style)
{
    static const std::vector<int> Solid;
    static const std::vector<int> Dash{6, 2};
    static const std::vector<int> Dot{1, 1};
    static const std::vector<int> DashDot{6, 2, 1, 2};
    static const std::vector<int> DashDotDot{6, 2, 1, 2, 1, 2};
    switch (Style) {
    case TPenStyle::psDash:
        return Dash;
    case TPenStyle::psDot:
        return Dot;
    case TPenStyle::psDashDot:
        return DashDot;
    case TPenStyle::psDashDotDot:
        return DashDotDot;
    default:
        return Solid;
    }
}

bool DashOn(const std::vector<int> &Pattern, uint32_t Phase)
{
    if (Pattern.empty())
        return true;
    int Period = 0;
    for (int N : Pattern)
        Period += N;
    int At = static_cast<int>(Phase % static_cast<uint32_t>(Period));
    for (size_t I = 0; I < Pattern.size(); ++I) {
        if (At < Pattern[I])
            return I % 2 == 0;
        At -= Pattern[I];
    }
    return true;
}

QString FromBytes(const char *Text, int32_t Count)
{
    if (Text == nullptr || Count <= 0)
        return QString();
    return QString::fromUtf8(Text, Count);
}

// Runs Op(pixel) over every pixel of Area, which lies inside Image.
template <typename F> void ForEachPixel(QImage &Image, const QRegion &Area, F &&Op)
{
    uchar *Bits = Image.bits();
    const qsizetype Stride = Image.bytesPerLine();
    for (const QRect &R : Area)
        for (int Y = R.top(); Y <= R.bottom(); ++Y) {
            auto *Row = reinterpret_cast<uint32_t *>(Bits + Y * Stride);
            for (int X = R.left(); X <= R.right(); ++X)
                Op(X, Y, Row[X]);
        }
}

// Texts laid out once for drawing, in the last few fonts drawn: a grid
// repaints the same cell texts in one or two fonts again and again, and
// laying a text out (itemizing and shaping it) costs more than drawing its
// glyphs. A text is kept from its third drawing on: laying it out for
// keeping costs more than drawing it once, and scrolling through a long
// grid draws most texts once or twice. Only texts of printable ASCII in fonts
// without lines are kept: no line breaks, tabs or right-to-left runs, and
// no underline or strike-out, all of which QPainter's drawText handles.
class TextLayouts
{
public:
    struct Line
    {
        QList<QGlyphRun> Runs;
        // From the top of the laid-out line to its baseline.
        qreal Ascent = 0;
    };

    // The text laid out in Font for Target, or null when it is not kept
    // (yet).
    const Line *Find(const QFont &Font, const QPaintDevice &Target, const char *Bytes,
                     int32_t Count)
    {
        if (Count > MaxTextBytes || Font.underline() || Font.strikeOut() || Font.overline())
            return nullptr;
        for (int32_t I = 0; I < Count; ++I)
            if (static_cast<unsigned char>(Bytes[I]) < 0x20 ||
                static_cast<unsigned char>(Bytes[I]) >= 0x7F)
                return nullptr;
        InFont &In = FontFor(Font, Target);
        const std::string_view Text(Bytes, static_cast<size_t>(Count));
        const size_t Hash = TextHash{}(Text);
        if (const auto Kept = In.Lines.find(Text); Kept != In.Lines.end())
            return &Kept->second;
        // The drawings are counted in a table of hashes: a text that loses
        // its slot to another starts counting again.
        Sighting &Seen = In.Seen[Hash % In.Seen.size()];
        if (Seen.Hash != Hash)
            Seen = Sighting{Hash, 0};
        if (++Seen.Times < KeptFromDrawing)
            return nullptr;
        Seen = Sighting{};
        if (In.Lines.size() >= MaxTexts)
            In.Lines.clear();
        Line &Laid = In.Lines[std::string(Text)];
        // Laid out for the target, as a painter on it resolves its font.
        QTextLayout Layout(QString::fromLatin1(Bytes, Count), Font, &Target);
        QTextOption Option;
        Option.setWrapMode(QTextOption::NoWrap);
        Layout.setTextOption(Option);
        Layout.beginLayout();
        const QTextLine First = Layout.createLine();
        Layout.endLayout();
        Laid.Runs = Layout.glyphRuns();
        Laid.Ascent = First.isValid() ? First.ascent() : 0;
        return &Laid;
    }

private:
    static constexpr int32_t MaxTextBytes = 256;
    static constexpr size_t MaxTexts = 4096;
    static constexpr size_t MaxFonts = 4;
    // A row half shown at the window's edge and then scrolled whole into
    // view draws its texts twice, and most never again.
    static constexpr int32_t KeptFromDrawing = 3;

    struct TextHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view Text) const
        {
            return std::hash<std::string_view>{}(Text);
        }
    };

    struct Sighting
    {
        size_t Hash = 0;
        int32_t Times = 0;
    };

    struct InFont
    {
        QFont Font;
        int DpiX = 0;
        int DpiY = 0;
        std::unordered_map<std::string, Line, TextHash, std::equal_to<>> Lines;
        // Texts drawn and not kept yet, with the times each was drawn.
        std::vector<Sighting> Seen;
    };

    InFont &FontFor(const QFont &Font, const QPaintDevice &Target)
    {
        const int DpiX = Target.logicalDpiX();
        const int DpiY = Target.logicalDpiY();
        auto Same = [&](const InFont &F) {
            return F.DpiX == DpiX && F.DpiY == DpiY && F.Font == Font;
        };
        auto At = std::find_if(Fonts.begin(), Fonts.end(), Same);
        if (At == Fonts.end()) {
            if (Fonts.size() >= MaxFonts)
                Fonts.pop_back();
            At = Fonts.insert(Fonts.begin(),
                              InFont{Font, DpiX, DpiY, {}, std::vector<Sighting>(MaxTexts)});
        }
        return *At;
    }

    // Most recently added first.
    std::vector<InFont> Fonts;
};

// The painter a canvas keeps open for its texts while a control paints:
// beginning and ending a painter for every text cost as much as drawing it.
// One at a time in each thread, on the target of the canvas that drew last.
struct OpenTextPainter
{
    int Passes = 0;
    QPainter *Painter = nullptr;
    const void *For = nullptr;
    const QImage *On = nullptr;

    void End()
    {
        if (Painter == nullptr)
            return;
        Painter->end();
        delete Painter;
        Painter = nullptr;
        For = nullptr;
        On = nullptr;
    }

    // The painter open on Target for the canvas device For, begun now if
    // another one was open.
    QPainter &OpenOn(const void *Device, QImage *Target)
    {
        if (Painter == nullptr || For != Device || On != Target) {
            End();
            Painter = new QPainter(Target);
            For = Device;
            On = Target;
        }
        return *Painter;
    }
};

thread_local OpenTextPainter TextPainter;

} // namespace

void QtBridge::BeginPaintPass() { ++TextPainter.Passes; }

void QtBridge::EndPaintPass()
{
    if (TextPainter.Passes > 0 && --TextPainter.Passes == 0)
        TextPainter.End();
}

void QtBridge::ReleaseImage(const QImage &Image)
{
    if (TextPainter.On == &Image)
        TextPainter.End();
}

// ---- Life ------------------------------------------------------------------

struct TCanvas::Device
{
    explicit Device(TCanvas &Owner) : C(Owner) {}

    // A rectangle of logical coordinates on the device.
    QRect Rect(const TRect &R) const;
    // The surface within the clip region.
    QRegion Drawable() const;
    void FillArea(const QRegion &DeviceArea, uint32_t Pixel);
    void ApplyRop3(const QRegion &Area, uint32_t Rop, const QImage *Source, int SX, int SY);
    void ApplyPen(const QRegion &Area);
    void DrawText(int32_t X, int32_t Y, const char *Bytes, int32_t Count, const QRegion &Area);

    TCanvas &C;
    QImage *Target = nullptr;
    std::unique_ptr<QRegion> Clip; // device coordinates; none: no clip
    TextLayouts Layouts;
    // The metrics of the font last asked about.
    struct FontMetric
    {
        QFont Font;
        TTextMetric Metric;
    };
    std::optional<FontMetric> Metric;
};

TCanvas::TCanvas()
    : m_Device(std::make_unique<Device>(*this)), m_Font(std::make_unique<TFont>()),
      m_Pen(std::make_unique<TPen>()), m_Brush(std::make_unique<TBrush>())
{
    m_Font->OnChange = [this](TObject *) { FontChanged(); };
    m_Brush->OnChange = [this](TObject *) { BrushChanged(); };
    FontChanged();
    BrushChanged();
}

TCanvas::~TCanvas()
{
    if (TextPainter.For == m_Device.get())
        TextPainter.End();
}

void QtBridge::SetTarget(TCanvas &Canvas, QImage *Target)
{
    if (TextPainter.For == Canvas.m_Device.get())
        TextPainter.End();
    if (Target != nullptr)
        ReleaseImage(*Target);
    if (Target != nullptr && !Target->isNull() && Target->format() != QImage::Format_RGB32)
        *Target = Target->convertToFormat(QImage::Format_RGB32);
    Canvas.m_Device->Target = Target;
    Canvas.m_Device->Clip.reset();
    Canvas.m_Origin = TPoint{};
}

QImage *QtBridge::Target(const TCanvas &Canvas) { return Canvas.m_Device->Target; }

bool TCanvas::HandleAllocated() const { return m_Device->Target != nullptr; }

void TCanvas::FontChanged() { m_TextColor = m_Font->Color(); }

void TCanvas::BrushChanged()
{
    m_BkColor = m_Brush->Color();
    m_BkMode = m_Brush->Style() == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE;
}

int32_t TCanvas::SetBkMode(int32_t Mode)
{
    const int32_t Old = m_BkMode;
    m_BkMode = Mode;
    return Old;
}

TColor TCanvas::SetBkColor(TColor Color)
{
    const TColor Old = m_BkColor;
    m_BkColor = Color;
    return Old;
}

TColor TCanvas::SetTextColor(TColor Color)
{
    const TColor Old = m_TextColor;
    m_TextColor = Color;
    return Old;
}

// ---- Coordinates and clipping ---------------------------------------------

QRect TCanvas::Device::Rect(const TRect &R) const
{
    // Far-off coordinates are pulled in to a range no surface reaches, so
    // that the arithmetic on them cannot overflow.
    static constexpr int64_t Far = int64_t(1) << 29;
    auto Device = [](int32_t V, int32_t Origin) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t(V) - Origin, -Far, Far));
    };
    if (C.m_Mirrored) {
        // Mirrored: the right edge lands on the left.
        auto Mirror = [](int32_t V, int32_t Origin) {
            return static_cast<int32_t>(std::clamp<int64_t>(int64_t(Origin) - V, -Far, Far));
        };
        const TRect D{Mirror(R.Right, C.m_Origin.X), Device(R.Top, C.m_Origin.Y),
                      Mirror(R.Left, C.m_Origin.X), Device(R.Bottom, C.m_Origin.Y)};
        return ToQRect(D);
    }
    const TRect D{Device(R.Left, C.m_Origin.X), Device(R.Top, C.m_Origin.Y),
                  Device(R.Right, C.m_Origin.X), Device(R.Bottom, C.m_Origin.Y)};
    return ToQRect(D);
}

QRegion TCanvas::Device::Drawable() const
{
    if (Target == nullptr || Target->isNull())
        return QRegion();
    const QRegion Surface(Target->rect());
    return Clip ? Surface.intersected(*Clip) : Surface;
}

int32_t TCanvas::GetClipBox(TRect &R) const
{
    const QRegion Area = m_Device->Drawable();
    R = FromQRect(Area.boundingRect());
    if (Area.isEmpty())
        return NULLREGION;
    if (m_Mirrored) {
        const int32_t Left = m_Origin.X - R.Right;
        R.Right = m_Origin.X - R.Left;
        R.Left = Left;
        R.Top += m_Origin.Y;
        R.Bottom += m_Origin.Y;
    } else {
        OffsetRect(R, m_Origin.X, m_Origin.Y);
    }
    return Area.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

TRect TCanvas::ClipRect() const
{
    TRect R;
    GetClipBox(R);
    return R;
}

int32_t TCanvas::SelectClipRgn(const TRegion *Region)
{
    if (Region == nullptr)
        m_Device->Clip.reset();
    else
        m_Device->Clip = std::make_unique<QRegion>(QtBridge::Region(*Region));
    return QtBridge::Region(m_Device->Drawable()).Kind();
}

int32_t TCanvas::IntersectClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
{
    const QRegion R(m_Device->Rect(TRect{Left, Top, Right, Bottom}));
    m_Device->Clip = std::make_unique<QRegion>(m_Device->Clip ? m_Device->Clip->intersected(R) : R);
    return QtBridge::Region(m_Device->Drawable()).Kind();
}

int32_t TCanvas::ExcludeClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom)
{
    const QRegion R(m_Device->Rect(TRect{Left, Top, Right, Bottom}));
    const QRegion Base =
        m_Device->Clip
            ? *m_Device->Clip
            : (m_Device->Target != nullptr ? QRegion(m_Device->Target->rect()) : QRegion());
    m_Device->Clip = std::make_unique<QRegion>(Base.subtracted(R));
    return QtBridge::Region(m_Device->Drawable()).Kind();
}

bool TCanvas::RectVisible(const TRect &R) const
{
    const QRect D = m_Device->Rect(R);
    return !D.isEmpty() && m_Device->Drawable().intersects(D);
}

bool TCanvas::PtVisible(int32_t X, int32_t Y) const
{
    return m_Device->Drawable().contains(QPoint(DeviceX(X), Y - m_Origin.Y));
}

TPoint TCanvas::SetWindowOrg(int32_t X, int32_t Y)
{
    const TPoint Old = m_Origin;
    m_Origin = TPoint{X, Y};
    return Old;
}

// ---- Pixels ----------------------------------------------------------------

TColor TCanvas::Pixel(int32_t X, int32_t Y) const
{
    const int DX = DeviceX(X), DY = Y - m_Origin.Y;
    if (m_Device->Target == nullptr || !m_Device->Target->rect().contains(DX, DY))
        return clNone;
    return PixelToColor(
        reinterpret_cast<const uint32_t *>(m_Device->Target->constScanLine(DY))[DX]);
}

void TCanvas::SetPixel(int32_t X, int32_t Y, TColor Color)
{
    const QRegion Area = m_Device->Drawable().intersected(QRect(DeviceX(X), Y - m_Origin.Y, 1, 1));
    m_Device->FillArea(Area, ColorToPixel(Color));
}

void TCanvas::Device::FillArea(const QRegion &DeviceArea, uint32_t Pixel)
{
    if (Target == nullptr || DeviceArea.isEmpty())
        return;
    ForEachPixel(*Target, DeviceArea, [Pixel](int, int, uint32_t &D) { D = Pixel; });
}

uint32_t TCanvas::PatternPixel(int X, int Y) const
{
    const TBitmap *Pattern = m_Brush->Bitmap();
    if (Pattern != nullptr && !Pattern->Empty()) {
        // The pattern is the bitmap's top-left 8 x 8 pixels, laid from the
        // device's origin.
        const int W = std::min(8, Pattern->Width()), H = std::min(8, Pattern->Height());
        const int PX = ((X % W) + W) % W, PY = ((Y % H) + H) % H;
        return reinterpret_cast<const uint32_t *>(QtBridge::Image(*Pattern).constScanLine(PY))[PX];
    }
    return ColorToPixel(m_Brush->Color());
}

void TCanvas::Device::ApplyRop3(const QRegion &Area, uint32_t Rop, const QImage *Source, int SX,
                                int SY)
{
    if (Target == nullptr || Area.isEmpty())
        return;
    const uint8_t Code = static_cast<uint8_t>(Rop >> 16);
    const bool UsesPattern = RopUsesPattern(Code);
    const bool PlainPattern = C.m_Brush->Bitmap() == nullptr || C.m_Brush->Bitmap()->Empty();
    const uint32_t Solid = ColorToPixel(C.m_Brush->Color());
    if (UsesPattern && C.m_Brush->Style() == TBrushStyle::bsClear)
        return; // a clear brush paints nothing
    ForEachPixel(*Target, Area, [&](int X, int Y, uint32_t &D) {
        uint32_t S = 0;
        if (Source != nullptr) {
            const int X2 = X + SX, Y2 = Y + SY;
            if (X2 < 0 || Y2 < 0 || X2 >= Source->width() || Y2 >= Source->height())
                return;
            S = reinterpret_cast<const uint32_t *>(Source->constScanLine(Y2))[X2];
        }
        const uint32_t P = !UsesPattern ? 0 : (PlainPattern ? Solid : C.PatternPixel(X, Y));
        D = Opaque | MixRop3(Code, P, S, D);
    });
}

void TCanvas::Device::ApplyPen(const QRegion &Area)
{
    if (Target == nullptr || Area.isEmpty())
        return;
    const uint32_t P = ColorToPixel(C.m_Pen->Color());
    const TPenMode Mode = C.m_Pen->Mode();
    ForEachPixel(*Target, Area, [&](int, int, uint32_t &D) { D = Opaque | MixPen(Mode, P, D); });
}

// ---- Lines and shapes -----------------------------------------------------

void TCanvas::MoveTo(int32_t X, int32_t Y)
{
    m_PenPos = TPoint{X, Y};
    m_DashPhase = 0;
}

void TCanvas::LineTo(int32_t X, int32_t Y)
{
    const TPoint From = m_PenPos;
    m_PenPos = TPoint{X, Y};
    DrawSegment(From, m_PenPos);
}

void TCanvas::DrawSegment(const TPoint &From, const TPoint &To)
{
    if (m_Device->Target == nullptr || m_Pen->Style() == TPenStyle::psClear ||
        m_Pen->Mode() == TPenMode::pmNop || From == To)
        return;
    if (m_Mirrored) {
        // Drawn in device columns, as an unmirrored line from the mirrored
        // points.
        const int32_t OX = m_Origin.X;
        const TPoint A{DeviceX(From.X), From.Y}, B{DeviceX(To.X), To.Y};
        m_Mirrored = false;
        m_Origin.X = 0;
        DrawSegment(A, B);
        m_Origin.X = OX;
        m_Mirrored = true;
        return;
    }
    const int OX = m_Origin.X, OY = m_Origin.Y;
    const int W = m_Pen->Width();
    const int64_t Span =
        std::max(std::abs(int64_t(To.X) - From.X), std::abs(int64_t(To.Y) - From.Y));
    if (From.X != To.X && From.Y != To.Y && Span > MaxWalk) {
        DrawFarSegment(From, To, Span);
        return;
    }
    QRegion Line;
    const bool Solid = W > 1 || m_Pen->Style() == psSolid || m_Pen->Style() == psInsideFrame;
    if (Solid && (From.X == To.X || From.Y == To.Y)) {
        // A solid straight line is a band centred on it, with flat ends.
        const int Back = W / 2;
        if (From.Y == To.Y) {
            // The end point stays out whichever way the line runs.
            const int Left = From.X < To.X ? From.X : To.X + 1;
            const int Right = From.X < To.X ? To.X : From.X + 1;
            Line = QRegion(m_Device->Rect(TRect{Left, From.Y - Back, Right, From.Y - Back + W}));
        } else {
            const int Top = From.Y < To.Y ? From.Y : To.Y + 1;
            const int Bottom = From.Y < To.Y ? To.Y : From.Y + 1;
            Line = QRegion(m_Device->Rect(TRect{From.X - Back, Top, From.X - Back + W, Bottom}));
        }
    } else {
        // Bresenham's walk from From towards To, the end point excluded;
        // dashed styles apply to one-pixel pens only, and their gaps take
        // the background colour when the background mode is OPAQUE (so that
        // a black dotted XOR line shows as inverted gaps).
        const std::vector<int> &Dashes =
            W > 1 ? DashPattern(TPenStyle::psSolid) : DashPattern(m_Pen->Style());
        // A line wholly off the drawable area only moves the dash pattern on.
        auto Near = [](int64_t V) {
            return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX));
        };
        const TRect Box{Near(int64_t(std::min(From.X, To.X)) - W),
                        Near(int64_t(std::min(From.Y, To.Y)) - W),
                        Near(int64_t(std::max(From.X, To.X)) + W + 1),
                        Near(int64_t(std::max(From.Y, To.Y)) + W + 1)};
        if (!m_Device->Drawable().intersects(m_Device->Rect(Box))) {
            m_DashPhase += static_cast<uint32_t>(Span);
            return;
        }
        // Straight lines may be of any length; slanted ones are at most
        // MaxWalk steps here.
        const int64_t DX = std::abs(int64_t(To.X) - From.X), DY = -std::abs(int64_t(To.Y) - From.Y);
        const int StepX = From.X < To.X ? 1 : -1, StepY = From.Y < To.Y ? 1 : -1;
        std::vector<QRect> Pixels;
        std::vector<QPoint> Gaps;
        const bool FillGaps = m_BkMode == OPAQUE;
        const int Back = W / 2;
        auto Put = [&](int X, int Y) {
            if (DashOn(Dashes, m_DashPhase))
                Pixels.emplace_back(X - Back - OX, Y - Back - OY, W, W);
            else if (FillGaps)
                Gaps.emplace_back(X - OX, Y - OY);
        };
        if (DX == 0 || DY == 0) {
            // A straight dashed line: only the steps over the drawable area
            // are walked; the pattern moves on over the others.
            const QRect Area = m_Device->Drawable().boundingRect();
            const bool Across = DY == 0;
            const int64_t Start = Across ? From.X : From.Y;
            const int64_t Step = Across ? StepX : StepY;
            const int64_t Low = (Across ? Area.left() + OX : Area.top() + OY) - W;
            const int64_t High = (Across ? Area.right() + OX : Area.bottom() + OY) + W;
            const int64_t Steps = Across ? DX : -DY;
            const int64_t First = std::max<int64_t>(0, Step > 0 ? Low - Start : Start - High);
            const int64_t Last =
                std::min<int64_t>(Steps - 1, Step > 0 ? High - Start : Start - Low);
            const uint32_t Phase = m_DashPhase;
            for (int64_t K = First; K <= Last; ++K) {
                m_DashPhase = Phase + static_cast<uint32_t>(K);
                const int V = static_cast<int>(Start + Step * K);
                Put(Across ? V : From.X, Across ? From.Y : V);
            }
            m_DashPhase = Phase + static_cast<uint32_t>(Steps);
        } else {
            int64_t Err = DX + DY;
            int X = From.X, Y = From.Y;
            while (X != To.X || Y != To.Y) {
                Put(X, Y);
                ++m_DashPhase;
                const int64_t E2 = 2 * Err;
                if (E2 >= DY) {
                    Err += DY;
                    X += StepX;
                }
                if (E2 <= DX) {
                    Err += DX;
                    Y += StepY;
                }
            }
        }
        if (W == 1) {
            // One pixel each, none twice: set them without building a region.
            const QRegion Clip = m_Device->Drawable();
            const QRect Box = Clip.boundingRect();
            const bool SimpleClip = Clip.rectCount() == 1;
            const TPenMode Mode = m_Pen->Mode();
            auto Mix = [&](const QPoint &At, uint32_t P) {
                if (!(SimpleClip ? Box.contains(At) : Clip.contains(At)))
                    return;
                uint32_t &D =
                    reinterpret_cast<uint32_t *>(m_Device->Target->scanLine(At.y()))[At.x()];
                D = Opaque | MixPen(Mode, P, D);
            };
            const uint32_t Ink = ColorToPixel(m_Pen->Color());
            const uint32_t Background = ColorToPixel(m_BkColor);
            for (const QRect &R : Pixels)
                Mix(R.topLeft(), Ink);
            for (const QPoint &At : Gaps)
                Mix(At, Background);
            return;
        }
        for (const QRect &R : Pixels)
            Line += R;
    }
    m_Device->ApplyPen(Line.intersected(m_Device->Drawable()));
}

void TCanvas::DrawFarSegment(const TPoint &From, const TPoint &To, int64_t Span)
{
    // A slanted line far longer than any surface: only its part over the
    // surface (with a margin) is walked, from where it enters to where it
    // leaves, and the dash pattern moves on by the steps left out.
    const QRect Area = m_Device->Drawable().boundingRect();
    if (Area.isEmpty()) {
        m_DashPhase += static_cast<uint32_t>(Span);
        return;
    }
    const double Margin = m_Pen->Width() + 2;
    const double X0 = From.X - m_Origin.X, Y0 = From.Y - m_Origin.Y;
    const double DX = double(To.X) - From.X, DY = double(To.Y) - From.Y;
    double Enter = 0, Leave = 1;
    auto Limit = [&](double P, double Q) { // keeps the part where P * t <= Q
        if (P == 0)
            return Q >= 0;
        const double T = Q / P;
        if (P < 0)
            Enter = std::max(Enter, T);
        else
            Leave = std::min(Leave, T);
        return Enter <= Leave;
    };
    if (!Limit(-DX, X0 - (Area.left() - Margin)) || !Limit(DX, Area.right() + Margin - X0) ||
        !Limit(-DY, Y0 - (Area.top() - Margin)) || !Limit(DY, Area.bottom() + Margin - Y0)) {
        m_DashPhase += static_cast<uint32_t>(Span);
        return;
    }
    auto At = [&](double T) {
        return TPoint{static_cast<int32_t>(std::llround(From.X + DX * T)),
                      static_cast<int32_t>(std::llround(From.Y + DY * T))};
    };
    const uint32_t Phase = m_DashPhase;
    const int64_t Skipped = static_cast<int64_t>(std::floor(Enter * static_cast<double>(Span)));
    m_DashPhase = Phase + static_cast<uint32_t>(Skipped);
    const TPoint A = At(Enter), B = At(Leave);
    if (!(A == B))
        DrawSegment(A, B);
    m_DashPhase = Phase + static_cast<uint32_t>(Span);
}

void TCanvas::Polyline(const TPoint *Points, int32_t Count)
{
    if (Points == nullptr || Count < 2)
        return;
    MoveTo(Points[0].X, Points[0].Y);
    for (int32_t I = 1; I < Count; ++I)
        LineTo(Points[I].X, Points[I].Y);
}

void TCanvas::PolyPolyline(const TPoint *Points, const int32_t *Counts, int32_t Lines)
{
    const TPoint Saved = m_PenPos;
    for (int32_t L = 0; L < Lines; ++L) {
        Polyline(Points, Counts[L]);
        Points += Counts[L];
    }
    // The platform's polylines leave the current position alone.
    m_PenPos = Saved;
}

void TCanvas::Polygon(const TPoint *Points, int32_t Count)
{
    if (Points == nullptr || Count < 2 || m_Device->Target == nullptr)
        return;
    if (m_Brush->Style() != TBrushStyle::bsClear && Count >= 3) {
        QPolygon Shape;
        for (int32_t I = 0; I < Count; ++I)
            Shape << QPoint(DeviceX(Points[I].X), Points[I].Y - m_Origin.Y);
        const QRegion Inside = QRegion(Shape, Qt::OddEvenFill).intersected(m_Device->Drawable());
        m_Device->ApplyRop3(Inside, PATCOPY, nullptr, 0, 0);
    }
    Polyline(Points, Count);
    LineTo(Points[0].X, Points[0].Y);
}

void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const TRect R{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
    if (IsRectEmpty(R))
        return;
    if (m_Brush->Style() != TBrushStyle::bsClear)
        m_Device->ApplyRop3(QRegion(m_Device->Rect(R)).intersected(m_Device->Drawable()), PATCOPY,
                            nullptr, 0, 0);
    if (m_Pen->Style() == TPenStyle::psClear)
        return;
    // The outline lies on the edge pixels, widening inwards.
    const int W = std::min({m_Pen->Width(), (R.Width() + 1) / 2, (R.Height() + 1) / 2});
    TRect Inner = R;
    InflateRect(Inner, -W, -W);
    QRegion Frame(m_Device->Rect(R));
    if (!IsRectEmpty(Inner))
        Frame -= m_Device->Rect(Inner);
    m_Device->ApplyPen(Frame.intersected(m_Device->Drawable()));
}

void TCanvas::FillRect(const TRect &R)
{
    if (m_Brush->Style() == TBrushStyle::bsClear)
        return;
    const QRegion Area = m_Device->Drawable().intersected(m_Device->Rect(R));
    if (m_Brush->Bitmap() == nullptr)
        m_Device->FillArea(Area, ColorToPixel(m_Brush->Color()));
    else
        m_Device->ApplyRop3(Area, PATCOPY, nullptr, 0, 0);
}

void TCanvas::FrameRect(const TRect &R)
{
    if (IsRectEmpty(R) || m_Brush->Style() == TBrushStyle::bsClear)
        return;
    TRect Inner = R;
    InflateRect(Inner, -1, -1);
    QRegion Frame(m_Device->Rect(R));
    if (!IsRectEmpty(Inner))
        Frame -= m_Device->Rect(Inner);
    m_Device->ApplyRop3(Frame.intersected(m_Device->Drawable()), PATCOPY, nullptr, 0, 0);
}

void TCanvas::DrawFocusRect(const TRect &R)
{
    if (m_Device->Target == nullptr || IsRectEmpty(R))
        return;
    TRect Inner = R;
    InflateRect(Inner, -1, -1);
    QRegion Frame(m_Device->Rect(R));
    if (!IsRectEmpty(Inner))
        Frame -= m_Device->Rect(Inner);
    // Every other pixel, on a checkerboard fixed to the device, is inverted.
    ForEachPixel(*m_Device->Target, Frame.intersected(m_Device->Drawable()),
                 [](int X, int Y, uint32_t &D) {
                     if (((X + Y) & 1) == 0)
                         D = Opaque | (D ^ 0x00FFFFFFu);
                 });
}

bool TCanvas::DrawEdge(TRect &R, uint32_t Edge, uint32_t Flags)
{
    // Colours of the outer and inner border: top-left, bottom-right.
    TColor OuterTL = clNone, OuterBR = clNone, InnerTL = clNone, InnerBR = clNone;
    if (Edge & BDR_RAISEDOUTER) {
        OuterTL = cl3DLight;
        OuterBR = cl3DDkShadow;
    } else if (Edge & BDR_SUNKENOUTER) {
        OuterTL = clBtnShadow;
        OuterBR = clBtnHighlight;
    }
    if (Edge & BDR_RAISEDINNER) {
        InnerTL = clBtnHighlight;
        InnerBR = clBtnShadow;
    } else if (Edge & BDR_SUNKENINNER) {
        InnerTL = cl3DDkShadow;
        InnerBR = cl3DLight;
    }
    if (Flags & BF_MONO) {
        OuterTL = OuterBR = OuterTL == clNone ? clNone : clWindowFrame;
        InnerTL = InnerBR = InnerTL == clNone ? clNone : clWindow;
    } else if (Flags & BF_FLAT) {
        OuterTL = OuterBR = OuterTL == clNone ? clNone : clBtnShadow;
        InnerTL = InnerBR = InnerTL == clNone ? clNone : clBtnFace;
    }
    TRect Work = R;
    const QRegion Clip = m_Device->Drawable();
    auto Paint = [&](const TRect &Band, TColor Color) {
        if (!IsRectEmpty(Band))
            m_Device->FillArea(Clip.intersected(m_Device->Rect(Band)), ColorToPixel(Color));
    };
    for (const auto &[TL, BR] : {std::pair{OuterTL, OuterBR}, std::pair{InnerTL, InnerBR}}) {
        if (TL == clNone || IsRectEmpty(Work))
            continue;
        const TRect W = Work;
        // Top and left first; bottom and right own the far corners.
        if (Flags & BF_TOP)
            Paint(TRect{W.Left, W.Top, (Flags & BF_RIGHT) ? W.Right - 1 : W.Right, W.Top + 1}, TL);
        if (Flags & BF_LEFT)
            Paint(TRect{W.Left, W.Top, W.Left + 1, (Flags & BF_BOTTOM) ? W.Bottom - 1 : W.Bottom},
                  TL);
        if (Flags & BF_BOTTOM)
            Paint(TRect{W.Left, W.Bottom - 1, W.Right, W.Bottom}, BR);
        if (Flags & BF_RIGHT)
            Paint(TRect{W.Right - 1, W.Top, W.Right, W.Bottom}, BR);
        if (Flags & BF_LEFT)
            ++Work.Left;
        if (Flags & BF_TOP)
            ++Work.Top;
        if (Flags & BF_RIGHT)
            --Work.Right;
        if (Flags & BF_BOTTOM)
            --Work.Bottom;
    }
    if (Flags & BF_MIDDLE)
        Paint(Work, (Flags & BF_MONO) ? clWindow : clBtnFace);
    if (Flags & BF_ADJUST)
        R = Work;
    return true;
}

// ---- Text -------------------------------------------------------------------

TSize TCanvas::TextExtent(const char *Text, int32_t Count) const
{
    return TSize{m_Font->TextWidth(Text, Count), QtBridge::Metrics(*m_Font).height()};
}

TSize TCanvas::TextExtent(const AnsiString &Text) const
{
    return TextExtent(Text.data(), static_cast<int32_t>(Text.size()));
}

namespace {

// What the font gives of a text metric; the character set is the font's own.
TTextMetric MetricOf(const QFont &Font, const QFontMetrics &Metrics)
{
    TTextMetric TM;
    TM.tmAscent = Metrics.ascent();
    TM.tmDescent = Metrics.descent();
    TM.tmHeight = TM.tmAscent + TM.tmDescent;
    TM.tmInternalLeading = std::max(0, TM.tmHeight - Font.pixelSize());
    TM.tmExternalLeading = std::max(0, Metrics.leading());
    TM.tmAveCharWidth = Metrics.averageCharWidth();
    TM.tmMaxCharWidth = Metrics.maxWidth();
    TM.tmWeight = Font.bold() ? 700 : 400;
    TM.tmItalic = Font.italic() ? 1 : 0;
    TM.tmUnderlined = Font.underline() ? 1 : 0;
    TM.tmStruckOut = Font.strikeOut() ? 1 : 0;
    TM.tmPitchAndFamily = QFontInfo(Font).fixedPitch() ? 0 : TMPF_FIXED_PITCH;
    return TM;
}

} // namespace

TTextMetric TCanvas::GetTextMetrics() const
{
    const QFont &Font = QtBridge::Font(*m_Font);
    // A grid asks for every cell it draws; the answer changes with the font.
    std::optional<Device::FontMetric> &Known = m_Device->Metric;
    if (!Known || !(Known->Font == Font)) {
        Known.reset();
        Known.emplace(Device::FontMetric{Font, MetricOf(Font, QtBridge::Metrics(*m_Font))});
    }
    TTextMetric TM = Known->Metric;
    TM.tmCharSet = m_Font->Charset();
    return TM;
}

void TCanvas::Device::DrawText(int32_t X, int32_t Y, const char *Bytes, int32_t Count,
                               const QRegion &Area)
{
    if (Target == nullptr || Bytes == nullptr || Count <= 0 || Area.isEmpty())
        return;
    const QFontMetrics &Metrics = QtBridge::Metrics(*C.m_Font);
    // Mirrored, the text's box is mirrored and the text within it is not.
    const QPoint Origin(C.m_Mirrored ? C.DeviceX(X) - C.m_Font->TextWidth(Bytes, Count)
                                     : X - C.m_Origin.X,
                        Y - C.m_Origin.Y);
    // Nothing to do when the text's box, widened by a line height all round
    // for glyphs that reach past their advance, misses the clip.
    const QRect Reach(Origin.x() - Metrics.height(), Origin.y() - Metrics.height(),
                      C.m_Font->TextWidth(Bytes, Count) + 2 * Metrics.height(),
                      3 * Metrics.height());
    if (!Area.intersects(Reach))
        return;
    const QFont &Font = QtBridge::Font(*C.m_Font);
    const TextLayouts::Line *Laid = Layouts.Find(Font, *Target, Bytes, Count);
    QPainter Own;
    if (TextPainter.Passes == 0)
        Own.begin(Target);
    QPainter &Painter = TextPainter.Passes == 0 ? Own : TextPainter.OpenOn(this, Target);
    if (Area.rectCount() == 1)
        Painter.setClipRect(Area.boundingRect());
    else
        Painter.setClipRegion(Area);
    Painter.setPen(ToQColor(C.m_TextColor));
    const QPoint Baseline(Origin.x(), Origin.y() + Metrics.ascent());
    if (Laid != nullptr) {
        for (const QGlyphRun &Run : Laid->Runs)
            Painter.drawGlyphRun(QPointF(Baseline.x(), Baseline.y() - Laid->Ascent), Run);
        return;
    }
    Painter.setFont(Font);
    Painter.drawText(Baseline, FromBytes(Bytes, Count));
}

bool TCanvas::ExtTextOut(int32_t X, int32_t Y, uint32_t Options, const TRect *R, const char *Text,
                         int32_t Count)
{
    QRegion Clip = m_Device->Drawable();
    if (R != nullptr && (Options & ETO_OPAQUE))
        m_Device->FillArea(Clip.intersected(m_Device->Rect(*R)), ColorToPixel(m_BkColor));
    if (R != nullptr && (Options & ETO_CLIPPED))
        Clip = Clip.intersected(m_Device->Rect(*R));
    if (m_BkMode == OPAQUE && !(R != nullptr && (Options & ETO_OPAQUE))) {
        const TSize Size = TextExtent(Text, Count);
        m_Device->FillArea(Clip.intersected(m_Device->Rect(Bounds(X, Y, Size.cx, Size.cy))),
                           ColorToPixel(m_BkColor));
    }
    m_Device->DrawText(X, Y, Text, Count, Clip);
    return true;
}

void TCanvas::TextOut(int32_t X, int32_t Y, const AnsiString &Text)
{
    const int32_t N = static_cast<int32_t>(Text.size());
    ExtTextOut(X, Y, 0, nullptr, Text.data(), N);
    m_PenPos = TPoint{X + TextExtent(Text.data(), N).cx, Y};
}

void TCanvas::TextRect(const TRect &R, int32_t X, int32_t Y, const AnsiString &Text)
{
    uint32_t Options = ETO_CLIPPED;
    if (m_Brush->Style() != TBrushStyle::bsClear)
        Options |= ETO_OPAQUE;
    ExtTextOut(X, Y, Options, &R, Text.data(), static_cast<int32_t>(Text.size()));
}

// ---- Bit transfers ----------------------------------------------------------

void TCanvas::PatBlt(int32_t X, int32_t Y, int32_t Width, int32_t Height, uint32_t Rop)
{
    if (Width < 0) {
        X += Width;
        Width = -Width;
    }
    if (Height < 0) {
        Y += Height;
        Height = -Height;
    }
    m_Device->ApplyRop3(
        m_Device->Drawable().intersected(m_Device->Rect(Bounds(X, Y, Width, Height))), Rop, nullptr,
        0, 0);
}

void TCanvas::BitBlt(int32_t X, int32_t Y, int32_t Width, int32_t Height, const TCanvas *Source,
                     int32_t XSrc, int32_t YSrc, uint32_t Rop)
{
    if (m_Device->Target == nullptr || Width <= 0 || Height <= 0)
        return;
    const uint8_t Code = static_cast<uint8_t>(Rop >> 16);
    if (!RopUsesSource(Code)) {
        PatBlt(X, Y, Width, Height, Rop);
        return;
    }
    if (Source == nullptr || Source->m_Device->Target == nullptr ||
        Source->m_Device->Target->isNull())
        return;
    const QRect Dest = m_Device->Rect(Bounds(X, Y, Width, Height));
    const QRegion Area = m_Device->Drawable().intersected(Dest);
    if (Area.isEmpty())
        return;
    const QImage *From = Source->m_Device->Target;
    // A mirrored source is read from its mirrored place, left to right.
    const int SX = Source->m_Mirrored
                       ? Source->m_Device->Rect(Bounds(XSrc, YSrc, Width, Height)).left()
                       : XSrc - Source->m_Origin.X;
    const int SY = YSrc - Source->m_Origin.Y;
    // Only the pixels whose source lies on the source's surface take part.
    const QRegion Inside =
        Area.intersected(QRect(Dest.left() - SX, Dest.top() - SY, From->width(), From->height()));
    if (Inside.isEmpty())
        return;
    if (Code == 0xCC && Inside.rectCount() == 1) {
        // A plain copy of one rectangle: row by row, in the order that reads
        // every source row before it is overwritten when the areas overlap.
        const QRect R = Inside.boundingRect();
        const int DX = SX - Dest.left(), DY = SY - Dest.top();
        uchar *Bits = m_Device->Target->bits();
        const qsizetype Stride = m_Device->Target->bytesPerLine();
        const uchar *SourceBits = From == m_Device->Target ? Bits : From->constBits();
        const qsizetype SourceStride = From->bytesPerLine();
        const bool Upwards = From == m_Device->Target && DY < 0;
        for (int I = 0; I < R.height(); ++I) {
            const int Row = Upwards ? R.bottom() - I : R.top() + I;
            const auto *Src =
                reinterpret_cast<const uint32_t *>(SourceBits + (Row + DY) * SourceStride) +
                (R.left() + DX);
            auto *Dst = reinterpret_cast<uint32_t *>(Bits + Row * Stride) + R.left();
            std::memmove(Dst, Src, static_cast<size_t>(R.width()) * sizeof(uint32_t));
        }
        return;
    }
    // The source pixels as they were before the call: the transfer may read
    // what it writes.
    const QImage Pixels = From->copy(SX, SY, Width, Height);
    m_Device->ApplyRop3(Inside, Rop, &Pixels, -Dest.left(), -Dest.top());
}

void TCanvas::CopyRect(const TRect &Dest, const TCanvas *Source, const TRect &SourceRect)
{
    if (Source == nullptr || Source->m_Device->Target == nullptr || IsRectEmpty(Dest) ||
        IsRectEmpty(SourceRect))
        return;
    if (Dest.Width() == SourceRect.Width() && Dest.Height() == SourceRect.Height()) {
        BitBlt(Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), Source, SourceRect.Left,
               SourceRect.Top, CopyMode);
        return;
    }
    QImage Part = Source->m_Device->Target->copy(Source->m_Device->Rect(SourceRect));
    QImage Scaled =
        Part.scaled(Dest.Width(), Dest.Height(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_RGB32);
    TCanvas Stretched;
    QtBridge::SetTarget(Stretched, &Scaled);
    BitBlt(Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), &Stretched, 0, 0, CopyMode);
}

void TCanvas::Draw(int32_t X, int32_t Y, const TBitmap *Bitmap)
{
    if (Bitmap == nullptr || Bitmap->Empty())
        return;
    StretchDraw(Bounds(X, Y, Bitmap->Width(), Bitmap->Height()), Bitmap);
}

void TCanvas::StretchDraw(const TRect &Dest, const TBitmap *Bitmap)
{
    if (Bitmap == nullptr || Bitmap->Empty() || m_Device->Target == nullptr || IsRectEmpty(Dest))
        return;
    QImage Pixels = QtBridge::Image(*Bitmap);
    if (Pixels.width() != Dest.Width() || Pixels.height() != Dest.Height())
        Pixels =
            Pixels
                .scaled(Dest.Width(), Dest.Height(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .convertToFormat(QImage::Format_RGB32);
    TCanvas Source;
    QtBridge::SetTarget(Source, &Pixels);
    if (!Bitmap->Transparent) {
        BitBlt(Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), &Source, 0, 0, CopyMode);
        return;
    }
    // Only the pixels that are not of the transparent colour take part.
    const uint32_t Clear = ColorToPixel(Bitmap->TransparentColor()) & 0x00FFFFFFu;
    QRegion Keep;
    for (int Y = 0; Y < Pixels.height(); ++Y) {
        const auto *Row = reinterpret_cast<const uint32_t *>(Pixels.constScanLine(Y));
        int Start = -1;
        for (int X = 0; X <= Pixels.width(); ++X) {
            const bool Shown = X < Pixels.width() && (Row[X] & 0x00FFFFFFu) != Clear;
            if (Shown && Start < 0)
                Start = X;
            if (!Shown && Start >= 0) {
                Keep += QRect(Start, Y, X - Start, 1);
                Start = -1;
            }
        }
    }
    const QRect D = m_Device->Rect(Dest);
    Keep.translate(D.topLeft());
    m_Device->ApplyRop3(m_Device->Drawable().intersected(Keep), CopyMode, &Pixels, -D.left(),
                        -D.top());
}

void TCanvas::BrushCopy(const TRect &Dest, const TBitmap *Bitmap, const TRect &SourceRect,
                        TColor Color)
{
    if (Bitmap == nullptr || Bitmap->Empty() || IsRectEmpty(Dest) || IsRectEmpty(SourceRect))
        return;
    QImage Part = QtBridge::Image(*Bitmap).copy(ToQRect(SourceRect));
    if (Part.width() != Dest.Width() || Part.height() != Dest.Height())
        Part =
            Part.scaled(Dest.Width(), Dest.Height(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .convertToFormat(QImage::Format_RGB32);
    // The pixels of Color take the brush, aligned to the destination.
    const uint32_t Match = ColorToPixel(Color) & 0x00FFFFFFu;
    const QRect D = m_Device->Rect(Dest);
    for (int Y = 0; Y < Part.height(); ++Y) {
        auto *Row = reinterpret_cast<uint32_t *>(Part.scanLine(Y));
        for (int X = 0; X < Part.width(); ++X)
            if ((Row[X] & 0x00FFFFFFu) == Match)
                Row[X] = PatternPixel(X + D.left(), Y + D.top());
    }
    TCanvas Source;
    QtBridge::SetTarget(Source, &Part);
    BitBlt(Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), &Source, 0, 0, SRCCOPY);
}
