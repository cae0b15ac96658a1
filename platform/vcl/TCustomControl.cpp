/*
 * Backs a custom-drawn control with an off-screen image of its client area, a region of that image
 * still to be painted, and two Qt scroll bars. Invalidation grows the region and asks Qt for an
 * update; the Qt paint event then sends WM_PAINT, whose handler draws into the image, and copies
 * image and caret to the widget. Scroll bar actions come back as WM_HSCROLL and WM_VSCROLL
 * messages. FBars holds the true state of the bars and SyncBar copies it to the Qt widgets, so
 * state is changed first and synced after. The image and its regions are in client coordinates;
 * ClientBounds gives the shift to widget coordinates.
 */
#include "platform/vcl/TCustomControl.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/FlagScope.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TRegion.h"
#include "platform/vcl/private/CaretOverlay.h"
#include "platform/vcl/private/QtBridge.h"
#include "platform/os/OsMapping.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// A scroll bar that repaints for a new position only where the thumb moves
// on the screen or reaches an end: over a long list the thumb moves a
// pixel only every few lines.
class TBarWidget : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange Change) override
    {
        // FShown is empty until the first paint, so earlier changes go on to the base class.
        // Changes of range, step or orientation go on too, as they can alter the bar while the
        // thumb stays put.
        if (Change == SliderValueChange && FShown && *FShown == Look())
            return;
        QScrollBar::sliderChange(Change);
    }
    void paintEvent(QPaintEvent *Event) override
    {
        // Recorded at each paint, so the next value change is compared with what the screen really
        // shows.
        FShown = Look();
        QScrollBar::paintEvent(Event);
    }

private:
    struct TLook
    {
        QRect Thumb;
        // A style may draw an arrow button differently at the end of the range, even when the last
        // step moved the thumb by less than a pixel.
        bool AtMin, AtMax;
        bool operator==(const TLook &) const = default;
    };
    TLook Look() const
    {
        QStyleOptionSlider Opt;
        initStyleOption(&Opt);
        return {
            style()->subControlRect(QStyle::CC_ScrollBar, &Opt, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
    }
    std::optional<TLook> FShown; // as last painted
};

// Moves the pixels that land in Dest by (Dx, Dy) within the image, row by
// row in the order that reads each row before it is overwritten.
bool MovePixels(QImage &Image, const QRect &Dest, int32_t Dx, int32_t Dy)
{
    // With less than a byte to a pixel, memmove cannot address single pixels; the caller then
    // copies by painter instead.
    if (Image.depth() % 8 != 0)
        return false;
    const int32_t Bytes = Image.depth() / 8;
    const auto RowBytes = static_cast<size_t>(Dest.width()) * static_cast<size_t>(Bytes);
    const auto Stride = static_cast<ptrdiff_t>(Image.bytesPerLine());
    // bits() detaches an image that shares its pixels, so copies handed out earlier keep what they
    // had.
    uchar *Bits = Image.bits();
    auto Row = [&](int32_t Y) {
        // No bounds are checked here: Dest, and Dest moved back by (Dx, Dy), must both lie inside
        // the image.
        std::memmove(Bits + Y * Stride + Dest.left() * Bytes,
                     Bits + (Y - Dy) * Stride + (Dest.left() - Dx) * Bytes, RowBytes);
    };
    // Moving down works from the bottom up: with Dy = 1, row 3 takes row 2 before row 2 takes row
    // 1. With Dy = 0 source and target share a row, and memmove copes with the overlap.
    if (Dy > 0)
        for (int32_t Y = Dest.bottom(); Y >= Dest.top(); --Y)
            Row(Y);
    else
        for (int32_t Y = Dest.top(); Y <= Dest.bottom(); ++Y)
            Row(Y);
    return true;
}

// Ends a scroll-bar gesture on release and sends the bar's wheel to the
// control, as a window gets the wheel over its own scroll bars.
class BarFilter : public QObject
{
public:
    // The parent owns the filter, so it goes when its scroll bar goes.
    BarFilter(QObject *Parent, std::function<bool(QEvent *)> Handler)
        : QObject(Parent), FHandler(std::move(Handler))
    {
    }

protected:
    // True from the handler keeps the event from the bar; false lets the bar handle it as usual.
    bool eventFilter(QObject *, QEvent *Event) override { return FHandler(Event); }

private:
    std::function<bool(QEvent *)> FHandler;
};

// A control's paint, during which the canvases keep their text painter.
class TextPass
{
public:
    // The destructor ends the pass, also when the paint throws. Copying is deleted because a copy
    // would end the same pass twice.
    TextPass() { QtBridge::BeginPaintPass(); }
    ~TextPass() { QtBridge::EndPaintPass(); }
    TextPass(const TextPass &) = delete;
    TextPass &operator=(const TextPass &) = delete;
};

} // namespace

int32_t GetSystemMetrics(int32_t Index)
{
    switch (Index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        // One extent serves as the width of a vertical bar and the height of a horizontal one. It
        // comes from the style that draws the bars, so the layout agrees with their look.
        return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    default:
        return 0;
    }
}

struct TCustomControl::Surface
{
    QImage Image;
    // What is still to be painted, in client coordinates.
    QRegion Invalid;
    // What the running WMPaint is painting; empty at other times.
    QRegion PaintRegion;
    // Indexed by SB_HORZ and SB_VERT. The bars are Qt children of the control's widget, which
    // deletes them.
    QScrollBar *BarWidgets[2] = {nullptr, nullptr};

    // The sunken edge and the corner between two scroll bars.
    static void PaintFrame(const TCustomControl &Control, QPainter &P);
};

TCustomControl::TCustomControl(TComponent *AOwner)
    : TWinControl(AOwner), FSurface(std::make_unique<Surface>())
{
    QtBridge::SetTarget(FCanvas, &FSurface->Image);
    for (int32_t Bar : {SB_HORZ, SB_VERT}) {
        auto *W = new TBarWidget(Bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, FWidget);
        // A click on a bar must not take the keyboard focus from the control.
        W->setFocusPolicy(Qt::NoFocus);
        W->hide();
        QObject::connect(W, &QAbstractSlider::actionTriggered, W,
                         [this, Bar](int Action) { BarAction(Bar, Action); });
        QObject::connect(W, &QAbstractSlider::sliderReleased, W, [this, Bar] { BarReleased(Bar); });
        W->installEventFilter(new BarFilter(W, [this, Bar, W](QEvent *E) {
            // The filter sees the release before the bar does, so after a thumb drag the slider
            // still counts as down and BarReleased ends that gesture. This branch ends a press on
            // an arrow or the trough, and FBarGesture keeps SB_ENDSCROLL from being sent when no
            // action came before it.
            if (E->type() == QEvent::MouseButtonRelease && !W->isSliderDown() && FBarGesture[Bar]) {
                FBarGesture[Bar] = false;
                SendScroll(Bar, SB_ENDSCROLL, FBars[Bar].Pos);
                SyncBar(Bar);
                return false;
            }
            // The wheel goes to the control and is kept from the bar, which would otherwise scroll
            // itself as well.
            if (E->type() == QEvent::Wheel) {
                TWidgetEvent Handed{E};
                WidgetWheel(Handed);
                return true;
            }
            return false;
        }));
        FSurface->BarWidgets[Bar] = W;
    }
}

TCustomControl::~TCustomControl()
{
    CaretWindowGone(this);
    // After DestroyWnd the map is empty and this does nothing; it serves a control destroyed with
    // timers still running.
    for (auto &T : FTimersByQt)
        FWidget->killTimer(T.first);
}

TRegion TCustomControl::UpdateRegion() const { return QtBridge::Region(FSurface->Invalid); }
QImage &QtBridge::WindowImage(TCustomControl &Control)
{
    // Before the window is made there may be no image yet, or one of an outdated size, so it is
    // brought up to date before the reference is given out.
    Control.SizeImage();
    ReleaseImage(Control.FSurface->Image);
    return Control.FSurface->Image;
}
const QImage &QtBridge::WindowImage(const TCustomControl &Control)
{
    // Sizing the image may change the control even through a const reference: the image is treated
    // as a cache that is filled on demand.
    const_cast<TCustomControl &>(Control).SizeImage();
    ReleaseImage(Control.FSurface->Image);
    return Control.FSurface->Image;
}
const QRegion &QtBridge::PaintRegion(const TCustomControl &Control)
{
    return Control.FSurface->PaintRegion;
}

std::unique_ptr<TBitmap> TCustomControl::CopyWindowImage() const
{
    auto Copy = std::make_unique<TBitmap>();
    const_cast<TCustomControl *>(this)->SizeImage();
    QtBridge::ReleaseImage(FSurface->Image);
    QtBridge::SetImage(*Copy, FSurface->Image);
    return Copy;
}

std::unique_ptr<TBitmap> TCustomControl::CopyShownImage() const
{
    const_cast<TCustomControl *>(this)->SizeImage();
    QtBridge::ReleaseImage(FSurface->Image);
    // This shares its pixels with the window's image until the painter opens on it. Drawing then
    // detaches it, so the caret gets into the copy only.
    QImage Shown = FSurface->Image;
    QRect At;
    QImage Patch = CaretPatch(*this, Shown, At);
    if (!Patch.isNull()) {
        QPainter P(&Shown);
        P.drawImage(At.topLeft(), Patch);
    }
    auto Copy = std::make_unique<TBitmap>();
    QtBridge::SetImage(*Copy, Shown);
    return Copy;
}

// Inverts pixels in the image, so the same call made twice restores them. The end point is left
// out, and a line whose Y values differ is drawn upright at X1. The widget is not updated here;
// FlushImage puts the result on the screen.
void TCustomControl::InvertLine(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width)
{
    SizeImage();
    QImage &Img = FSurface->Image;
    QRect Bounds(QPoint(0, 0), Img.size());
    auto Invert = [&](int32_t X, int32_t Y) {
        if (Bounds.contains(X, Y)) {
            QRgb *Line = reinterpret_cast<QRgb *>(Img.scanLine(Y));
            // Flips red, green and blue and leaves the top byte, which Format_RGB32 keeps at 0xFF.
            Line[X] ^= 0x00FFFFFFu;
        }
    };
    // Spreads the width around the line: width 3 gives offsets -1 to 1, width 2 gives -1 and 0.
    // Width 1 gives offset 0 alone and inverts every second pixel, which makes a dotted line.
    int32_t Half = Width / 2;
    if (Y1 == Y2) {
        for (int32_t X = std::min(X1, X2); X < std::max(X1, X2); ++X)
            for (int32_t D = -Half; D <= Width - 1 - Half; ++D)
                if (Width > 1 || ((X - std::min(X1, X2)) % 2) == 0)
                    Invert(X, Y1 + D);
    } else {
        for (int32_t Y = std::min(Y1, Y2); Y < std::max(Y1, Y2); ++Y)
            for (int32_t D = -Half; D <= Width - 1 - Half; ++D)
                if (Width > 1 || ((Y - std::min(Y1, Y2)) % 2) == 0)
                    Invert(X1 + D, Y);
    }
}

// ---- Window creation ----

void TCustomControl::CreateWnd()
{
    // A new window starts with the scroll bars its style asks for, each on
    // the system's default range.
    for (int32_t Bar : {SB_HORZ, SB_VERT})
        FBars[Bar] = BarState{};
    TCreateParams P;
    CreateParams(P);
    // The bars are settled before the base class makes the window, because ClientRect, and with it
    // the image size, leaves room for the bars that are shown.
    FBars[SB_HORZ].Shown = (P.Style & WS_HSCROLL) != 0;
    FBars[SB_VERT].Shown = (P.Style & WS_VSCROLL) != 0;
    for (int32_t Bar : {SB_HORZ, SB_VERT}) {
        FSurface->BarWidgets[Bar]->setVisible(FBars[Bar].Shown);
        SyncBar(Bar);
    }
    TWinControl::CreateWnd();
    FSurface->Invalid = QRegion(QRect(0, 0, FSurface->Image.width(), FSurface->Image.height()));
    // The first paint covers the whole image, so it starts from a fresh background.
    FEraseWanted = true;
    FWidget->update();
}

void TCustomControl::DestroyWnd()
{
    // The caret belongs to the window, not to the control.
    CaretWindowGone(this);
    for (auto &T : FTimersByQt)
        FWidget->killTimer(T.first);
    // Both maps are emptied together. A window made again later starts without timers, and each
    // has to be set anew.
    FTimersByQt.clear();
    FTimersById.clear();
    for (int32_t Bar : {SB_HORZ, SB_VERT}) {
        // Hidden directly, without a new layout: the window is going, and CreateWnd decides from
        // the style which bars the next one shows.
        FBars[Bar].Shown = false;
        FSurface->BarWidgets[Bar]->hide();
    }
    FSurface->Invalid = QRegion();
    TWinControl::DestroyWnd();
}

TRect TCustomControl::ClientRect() const
{
    TRect R = TWinControl::ClientRect();
    // With a base width of 200 and a bar extent of 17, Right becomes 183. A control narrower than
    // its bar gets an empty client area, not a negative one.
    if (FBars[SB_VERT].Shown)
        R.Right = std::max(0, R.Right - GetSystemMetrics(SM_CXVSCROLL));
    if (FBars[SB_HORZ].Shown)
        R.Bottom = std::max(0, R.Bottom - GetSystemMetrics(SM_CYHSCROLL));
    return R;
}

TRect TCustomControl::ClientBounds() const
{
    // The client area in widget coordinates. ClientRect starts at (0, 0), so its Right and Bottom
    // serve as width and height.
    TPoint O = ClientOffset();
    TRect R = ClientRect();
    return Bounds(O.X, O.Y, R.Right, R.Bottom);
}

void TCustomControl::FrameChanged()
{
    // The client size may have changed along with the frame, so the bars are placed and the image
    // resized before the whole widget is asked to repaint.
    LayoutBars();
    ResizeImage();
    FWidget->update();
}

void TCustomControl::LayoutBars()
{
    int32_t B = BorderExtent();
    int32_t VExt = GetSystemMetrics(SM_CXVSCROLL);
    int32_t HExt = GetSystemMetrics(SM_CYHSCROLL);
    bool V = FBars[SB_VERT].Shown;
    bool H = FBars[SB_HORZ].Shown;
    // Each bar stops short of the other when both are shown. For a 200 by 100 control with border
    // 2 and extents of 17, the vertical bar gets x 181, y 2 and height 79, the horizontal one x 2,
    // y 81 and width 179. The 17 by 17 corner at (181, 81) stays free for PaintFrame.
    FSurface->BarWidgets[SB_VERT]->setGeometry(FWidth - B - VExt, B, VExt,
                                               std::max(0, FHeight - 2 * B - (H ? HExt : 0)));
    FSurface->BarWidgets[SB_HORZ]->setGeometry(B, FHeight - B - HExt,
                                               std::max(0, FWidth - 2 * B - (V ? VExt : 0)), HExt);
}

void TCustomControl::ResizeImage()
{
    // Until the window is made nothing is shown and its making paints the
    // whole client area anew, so the image is made once, then, at the size
    // the layout has settled on, rather than at each size on the way; one
    // read before then is made at the size of the moment.
    if (HandleAllocated())
        SizeImage();
}

void TCustomControl::SizeImage()
{
    // The image backs what a screen can show of the client area; a size read
    // from a damaged or hostile stored form must not take all memory.
    constexpr int32_t MaxSide = 8192;
    TRect R = ClientRect();
    QSize New(std::clamp(R.Right, 0, MaxSide), std::clamp(R.Bottom, 0, MaxSide));
    // Callers may ask at any time; at an unchanged size the pixels and the invalid region stay as
    // they are.
    if (FSurface->Image.size() == New)
        return;
    QImage Image(New, QImage::Format_RGB32);
    os::PrefaultForWriting(Image.bits(), static_cast<size_t>(Image.sizeInBytes()));
    // Parts not painted yet show the control's colour rather than uninitialised memory.
    Image.fill(ToQColor(FColor));
    QRect Kept = QRect(QPoint(0, 0), FSurface->Image.size()).intersected(QRect(QPoint(0, 0), New));
    if (!Kept.isEmpty()) {
        QPainter P(&Image);
        P.setCompositionMode(QPainter::CompositionMode_Source);
        P.drawImage(Kept.topLeft(), FSurface->Image, Kept);
    }
    QtBridge::ReleaseImage(FSurface->Image);
    FSurface->Image = std::move(Image);
    // The QImage object keeps its address but now holds other pixels, so the canvas is pointed at
    // it anew.
    QtBridge::SetTarget(FCanvas, &FSurface->Image);
    // What the new size uncovers needs painting; the rest keeps its pixels.
    QRegion All(QRect(QPoint(0, 0), New));
    FSurface->Invalid = FSurface->Invalid.intersected(All);
    if (HandleAllocated()) {
        // Growing from 100 by 50 to 120 by 50 invalidates only columns 100 to 119. Without a
        // window nothing is marked, since CreateWnd invalidates the whole image.
        QRegion Uncovered = All.subtracted(QRegion(Kept));
        if (!Uncovered.isEmpty()) {
            FSurface->Invalid += Uncovered;
            FEraseWanted = true;
        }
    }
}

// ---- Invalidation and painting ----

void TCustomControl::Invalidate() { InvalidateRect(nullptr, !FOpaque); }

void TCustomControl::InvalidateRect(const TRect *R, bool Erase)
{
    // Nothing is lost by returning: CreateWnd invalidates everything when the window is made.
    if (!HandleAllocated())
        return;
    QRect Area = QRect(QPoint(0, 0), FSurface->Image.size());
    // R is in client coordinates; null stands for the whole image.
    if (R)
        Area = Area.intersected(ToQRect(*R));
    InvalidateRgn(QtBridge::Region(QRegion(Area)), Erase);
}

void TCustomControl::InvalidateRgn(const TRegion &Region, bool Erase)
{
    if (!HandleAllocated())
        return;
    QRegion Inside =
        QtBridge::Region(Region).intersected(QRect(QPoint(0, 0), FSurface->Image.size()));
    if (Inside.isEmpty())
        return;
    FSurface->Invalid += Inside;
    // A wish to erase sticks until the next WMPaint and then holds for the whole region. If one
    // call asks for rectangle A with erasing and another for B without, both are erased.
    FEraseWanted = FEraseWanted || Erase;
    // Only the invalid part of the image is drawn anew: the frame and the
    // scroll bars over the rest of the widget keep what they show.
    FWidget->update(Inside.translated(ToQRect(ClientBounds()).topLeft()));
}

void TCustomControl::ValidateRect(const TRect *R)
{
    // With null nothing is left to paint, so a Qt paint event already on its way shows the image
    // without sending WM_PAINT.
    if (R)
        FSurface->Invalid -= QRegion(ToQRect(*R));
    else
        FSurface->Invalid = QRegion();
}

bool TCustomControl::GetUpdateRect(TRect *R) const
{
    // The bounding box may also span valid pixels between separate invalid parts.
    QRect B = FSurface->Invalid.boundingRect();
    // Right and Bottom are exclusive, while QRect::right() names the last column. An area from 10
    // with width 5 ends at 15, where B.right() would give 14.
    if (R)
        *R = B.isEmpty() ? TRect{}
                         : Rect(B.left(), B.top(), B.left() + B.width(), B.top() + B.height());
    return !B.isEmpty();
}

void TCustomControl::Update()
{
    // Paints at once instead of waiting for the event loop. A hidden control, or one with redraw
    // switched off, keeps its invalid region for later.
    if (HandleAllocated() && Showing() && FRedraw && !FSurface->Invalid.isEmpty())
        DispatchPaint();
}

void TCustomControl::Repaint()
{
    Invalidate();
    Update();
}

void TCustomControl::DispatchPaint()
{
    // FPainting stops a paint handler that calls Update from starting a second paint inside the
    // first.
    if (FPainting || !HandleAllocated() || FSurface->Invalid.isEmpty())
        return;
    // The paint draws only inside the invalid region: only that is shown
    // again.
    const QRegion Painted = FSurface->Invalid;
    // WMPaint empties Invalid, so the region to show was copied beforehand.
    Perform(WM_PAINT);
    FWidget->update(Painted.translated(ToQRect(ClientBounds()).topLeft()));
}

void TCustomControl::SchedulePaint()
{
    // However often this is called, one request at most is waiting.
    if (FRepaintQueued)
        return;
    FRepaintQueued = true;
    // The zero timer lets the current paint event finish before the next is asked for. With the
    // widget as context, the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, FWidget, [this] {
        FRepaintQueued = false;
        if (!FSurface->Invalid.isEmpty())
            FWidget->update();
    });
}

void TCustomControl::FlushImage(const TRect *R)
{
    // Puts pixels drawn outside a paint on the screen. R is in client coordinates; it is shifted
    // to the widget's and cut to the client area, so the frame is not repainted.
    QRect C = ToQRect(ClientBounds());
    if (R)
        FWidget->update(ToQRect(*R).translated(C.topLeft()).intersected(C));
    else
        FWidget->update(C);
}

void TCustomControl::ReleaseDC(HDC DC)
{
    // What was drawn through the canvas is not recorded, so the whole client area is shown again.
    if (DC == &FCanvas)
        FlushImage();
}

void TCustomControl::WMPaint(TWMPaint &)
{
    // The region and the erase flag are taken over and cleared before any drawing. Whatever the
    // handlers invalidate meanwhile then stays for the next paint; clearing afterwards would lose
    // it.
    FSurface->PaintRegion = FSurface->Invalid;
    bool Erase = FEraseWanted;
    FSurface->Invalid = QRegion();
    FEraseWanted = false;
    {
        FlagScope Scope(FPainting);
        TextPass Texts;
        TRegion Clip = QtBridge::Region(FSurface->PaintRegion);
        // Drawing through the canvas is limited to the invalid part, so a Paint that draws
        // everything leaves the other pixels alone.
        FCanvas.SelectClipRgn(&Clip);
        try {
            // The background goes first, as the control's own drawing lies over it. It goes as a
            // message, so WndProc sees it like any other.
            if (Erase)
                Perform(WM_ERASEBKGND);
            PaintWindow();
        } catch (...) {
            // The clip and PaintRegion have no guard object, so they are reset by hand before the
            // exception goes on. A clip left behind would cut off later drawing on the canvas.
            FCanvas.SelectClipRgn(nullptr);
            FSurface->PaintRegion = QRegion();
            throw;
        }
        FCanvas.SelectClipRgn(nullptr);
    }
    FSurface->PaintRegion = QRegion();
}

void TCustomControl::PaintWindow() { Paint(); }

void TCustomControl::Paint() {}

void TCustomControl::WMEraseBkgnd(TWMEraseBkgnd &Message)
{
    QtBridge::ReleaseImage(FSurface->Image);
    QPainter P(&FSurface->Image);
    // This painter does not have the canvas's clip, so the fill goes rectangle by rectangle.
    // Outside a paint PaintRegion is empty and nothing is filled.
    for (const QRect &R : FSurface->PaintRegion)
        P.fillRect(R, ToQColor(FColor));
    // A nonzero result is the Windows convention for a background that has been erased.
    Message.Result = 1;
}

void TCustomControl::Surface::PaintFrame(const TCustomControl &Control, QPainter &P)
{
    const int32_t FWidth = Control.FWidth, FHeight = Control.FHeight;
    const BarState *FBars = Control.FBars;
    int32_t B = Control.BorderExtent();
    QRect All(0, 0, FWidth, FHeight);
    if (B > 0) {
        // A sunken edge: dark above and left, light below and right.
        P.fillRect(All, QColor(0xF0, 0xF0, 0xF0));
        // Only the dark sides are drawn as lines; the light ones are the fill left showing. A
        // border wider than one pixel gets a second, darker line inside the first.
        P.setPen(QColor(0xA0, 0xA0, 0xA0));
        P.drawLine(0, 0, FWidth - 1, 0);
        P.drawLine(0, 0, 0, FHeight - 1);
        if (B > 1) {
            P.setPen(QColor(0x69, 0x69, 0x69));
            P.drawLine(1, 1, FWidth - 2, 1);
            P.drawLine(1, 1, 1, FHeight - 2);
        }
    }
    // The corner square belongs to neither bar, so it is filled here.
    if (FBars[SB_HORZ].Shown && FBars[SB_VERT].Shown) {
        int32_t VExt = GetSystemMetrics(SM_CXVSCROLL);
        int32_t HExt = GetSystemMetrics(SM_CYHSCROLL);
        P.fillRect(QRect(FWidth - B - VExt, FHeight - B - HExt, VExt, HExt),
                   QColor(0xF0, 0xF0, 0xF0));
    }
}

// ---- Scrolling the window's pixels ----

void TCustomControl::ScrollWindowEx(int32_t Dx, int32_t Dy, const TRect *Scroll, const TRect *Clip,
                                    uint32_t Flags)
{
    if (!HandleAllocated())
        return;
    QRect Client(QPoint(0, 0), FSurface->Image.size());
    QRect Source = Scroll ? ToQRect(*Scroll).intersected(Client) : Client;
    // Area is what the scroll may change: pixels are taken from Source, but nothing outside Clip
    // is written.
    QRect Area = Clip ? Source.intersected(ToQRect(*Clip)) : Source;
    if (Area.isEmpty())
        return;
    // In a client area 100 high with Dy = -10, Dest is rows 0 to 89 and rows 90 to 99 are
    // uncovered. Because Dest lies in the moved Source, the pixels it reads lie inside the image.
    QRect Dest = Source.translated(Dx, Dy).intersected(Area);
    if (!Dest.isEmpty() && !MovePixels(FSurface->Image, Dest, Dx, Dy)) {
        // The pixels are copied out first, since source and target overlap in the same image.
        QImage Moved = FSurface->Image.copy(Dest.translated(-Dx, -Dy));
        QtBridge::ReleaseImage(FSurface->Image);
        QPainter P(&FSurface->Image);
        P.setCompositionMode(QPainter::CompositionMode_Source);
        P.drawImage(Dest.topLeft(), Moved);
    }
    // The invalid part of the area moves with its pixels; what the move
    // uncovers becomes invalid.
    QRegion Moving = FSurface->Invalid.intersected(Source).translated(Dx, Dy).intersected(Area);
    // Inside Area the old invalid parts give way to the moved ones; outside it they stay. Invalid
    // rows 50 to 59 become 40 to 49 with Dy = -10.
    FSurface->Invalid = FSurface->Invalid.subtracted(QRegion(Area)).united(Moving);
    // Without SW_INVALIDATE the uncovered strip is not marked, and painting it is up to the
    // caller.
    if (Flags & SW_INVALIDATE) {
        FSurface->Invalid += QRegion(Area).subtracted(QRegion(Dest));
        FEraseWanted = FEraseWanted || (Flags & SW_ERASE) != 0;
    }
    const QPoint Origin = ToQRect(ClientBounds()).topLeft();
    // QWidget::scroll takes one rectangle as both source and limit, so it matches the image only
    // when Clip cut nothing off. Otherwise the whole client area is shown again from the image.
    if (Area != Source) {
        FWidget->update(ToQRect(ClientBounds()));
        return;
    }
    // The screen moves the same pixels (and what it was still to show of
    // them), and shows again only what they uncover and the caret at both
    // places.
    QRegion Again = QRegion(Area).subtracted(QRegion(Dest));
    QRect Caret;
    // The caret is on the screen but not in the image, so the screen scroll drags a picture of it
    // along. The dragged one must be covered and the real one drawn again.
    if (!CaretPatch(*this, FSurface->Image, Caret).isNull())
        Again += QRegion(Caret).united(Caret.translated(Dx, Dy));
    FWidget->scroll(Dx, Dy, Area.translated(Origin));
    FWidget->update(Again.intersected(Area).translated(Origin));
}

void TCustomControl::ScrollWindow(int32_t Dx, int32_t Dy, const TRect *Scroll, const TRect *Clip)
{
    ScrollWindowEx(Dx, Dy, Scroll, Clip, SW_INVALIDATE | SW_ERASE);
}

// ---- Scroll bars ----

bool TCustomControl::ScrollBarVisible(int32_t Bar) const
{
    // Tests the number before using it as an index, so SB_BOTH and unknown values give false.
    return (Bar == SB_HORZ || Bar == SB_VERT) && FBars[Bar].Shown;
}

bool TCustomControl::ScrollBarEnabled(int32_t Bar) const
{
    return (Bar == SB_HORZ || Bar == SB_VERT) && FBars[Bar].Enabled;
}

QScrollBar *QtBridge::ScrollBarWidget(const TCustomControl &Control, int32_t Bar)
{
    return (Bar == SB_HORZ || Bar == SB_VERT) ? Control.FSurface->BarWidgets[Bar] : nullptr;
}

namespace {
// The highest position the thumb can take: the page covers the rest.
int32_t MaxPos(int32_t Min, int32_t Max, uint32_t Page)
{
    // For the range 0 to 99 and a page of 10 this gives 90, where the last page shows 90 to 99.
    // Pages 0 and 1 both give Max. The sum is done in 64 bits because Page is unsigned, and the
    // result is never below Min.
    int64_t M = static_cast<int64_t>(Max) - (Page > 0 ? static_cast<int64_t>(Page) - 1 : 0);
    return static_cast<int32_t>(std::max<int64_t>(Min, M));
}
} // namespace

void TCustomControl::RecomputeShown(int32_t Bar)
{
    BarState &S = FBars[Bar];
    // Nothing to scroll: the page covers the whole range. For 0 to 9 a page of 10 is empty, while
    // a page of 9 still leaves positions 0 and 1.
    bool Empty = S.Max <= S.Min ||
                 (S.Page > 0 && static_cast<int64_t>(S.Page) > static_cast<int64_t>(S.Max) - S.Min);
    // An empty bar is hidden, or with DisableNoScroll stays in view but disabled.
    bool Want = Empty ? S.DisableNoScroll : true;
    if (Empty && S.DisableNoScroll)
        S.Enabled = false;
    if (Want == S.Shown)
        return;
    // ClientRect reads Shown, so it is set before the new layout. The size is reported last, when
    // the bars and the image already fit it.
    S.Shown = Want;
    FSurface->BarWidgets[Bar]->setVisible(Want);
    FrameChanged();
    ReportClientSize();
}

void TCustomControl::SyncBar(int32_t Bar)
{
    const BarState &S = FBars[Bar];
    QScrollBar *W = FSurface->BarWidgets[Bar];
    // The old value is put back rather than false, so a call made while the flag is already set
    // does not clear it early. While it is set, BarAction ignores the bar.
    bool Was = FSyncingBar;
    FSyncingBar = true;
    W->setRange(S.Min, MaxPos(S.Min, S.Max, S.Page));
    // The unsigned page is capped to fit an int and is at least 1, so that a page click moves the
    // bar even when no page was given.
    W->setPageStep(std::max<int>(1, static_cast<int>(std::min<uint32_t>(S.Page, 1u << 30))));
    // While the user drags, the thumb stays under the mouse; BarReleased syncs it to Pos
    // afterwards.
    if (!W->isSliderDown())
        W->setValue(S.Pos);
    W->setEnabled(S.Enabled);
    FSyncingBar = Was;
}

bool TCustomControl::SetScrollInfo(int32_t Bar, const TScrollInfo &Info, bool)
{
    if (Bar != SB_HORZ && Bar != SB_VERT)
        return false;
    BarState &S = FBars[Bar];
    if (Info.fMask & SIF_RANGE) {
        S.Min = Info.nMin;
        S.Max = Info.nMax;
    }
    if (Info.fMask & SIF_PAGE)
        S.Page = Info.nPage;
    if (Info.fMask & SIF_POS)
        S.Pos = Info.nPos;
    // Clamped after range and page are taken over, so the position fits the new limits: with 0 to
    // 99 and a page of 10, 95 becomes 90. MaxPos never falls below Min, as std::clamp requires.
    S.Pos = std::clamp(S.Pos, S.Min, MaxPos(S.Min, S.Max, S.Page));
    // Taken from each call anew: a call without the flag clears it.
    S.DisableNoScroll = (Info.fMask & SIF_DISABLENOSCROLL) != 0;
    if (Info.fMask & (SIF_RANGE | SIF_PAGE)) {
        // Enabled is set before RecomputeShown, which may take it back for an empty range.
        if (!S.DisableNoScroll)
            S.Enabled = true;
        RecomputeShown(Bar);
    }
    SyncBar(Bar);
    return true;
}

bool TCustomControl::GetScrollInfo(int32_t Bar, TScrollInfo &Info) const
{
    if (Bar != SB_HORZ && Bar != SB_VERT)
        return false;
    const BarState &S = FBars[Bar];
    // Only the fields named in the mask are written; the others keep the caller's values.
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = S.Min;
        Info.nMax = S.Max;
    }
    if (Info.fMask & SIF_PAGE)
        Info.nPage = S.Page;
    if (Info.fMask & SIF_POS)
        Info.nPos = S.Pos;
    if (Info.fMask & SIF_TRACKPOS)
        Info.nTrackPos = S.TrackPos;
    return true;
}

int32_t TCustomControl::SetScrollPos(int32_t Bar, int32_t Pos, bool)
{
    if (Bar != SB_HORZ && Bar != SB_VERT)
        return 0;
    BarState &S = FBars[Bar];
    int32_t Old = S.Pos;
    // Sets the position without sending a scroll message, so a scroll handler can call it without
    // calling itself again.
    S.Pos = std::clamp(Pos, S.Min, MaxPos(S.Min, S.Max, S.Page));
    SyncBar(Bar);
    return Old;
}

int32_t TCustomControl::GetScrollPos(int32_t Bar) const
{
    return (Bar == SB_HORZ || Bar == SB_VERT) ? FBars[Bar].Pos : 0;
}

void TCustomControl::SetScrollRange(int32_t Bar, int32_t Min, int32_t Max, bool Redraw)
{
    TScrollInfo Info;
    Info.fMask = SIF_RANGE;
    Info.nMin = Min;
    Info.nMax = Max;
    // Goes the full way, so the position is clamped and the bar may appear or vanish. The mask
    // lacks SIF_DISABLENOSCROLL, so an empty range hides the bar.
    SetScrollInfo(Bar, Info, Redraw);
}

void TCustomControl::GetScrollRange(int32_t Bar, int32_t *Min, int32_t *Max) const
{
    TScrollInfo Info;
    Info.fMask = SIF_RANGE;
    GetScrollInfo(Bar, Info);
    if (Min)
        *Min = Info.nMin;
    if (Max)
        *Max = Info.nMax;
}

void TCustomControl::ShowScrollBar(int32_t Bar, bool Show)
{
    bool Changed = false;
    for (int32_t B : {SB_HORZ, SB_VERT}) {
        if (Bar != B && Bar != SB_BOTH)
            continue;
        if (FBars[B].Shown == Show)
            continue;
        FBars[B].Shown = Show;
        FSurface->BarWidgets[B]->setVisible(Show);
        Changed = true;
    }
    // The layout is done once, after both bars have their new state.
    if (Changed) {
        FrameChanged();
        ReportClientSize();
    }
}

bool TCustomControl::EnableScrollBar(int32_t Bar, uint32_t Arrows)
{
    for (int32_t B : {SB_HORZ, SB_VERT}) {
        if (Bar != B && Bar != SB_BOTH)
            continue;
        // A bar is switched as a whole: any value other than ESB_DISABLE_BOTH enables it.
        FBars[B].Enabled = Arrows != ESB_DISABLE_BOTH;
        SyncBar(B);
    }
    return true;
}

void TCustomControl::SendScroll(int32_t Bar, int32_t Code, int32_t Pos)
{
    // The code goes in the low word and the position in the high one, so only 16 bits of the
    // position survive: 70000 arrives as 4464. For long ranges GetScrollInfo with SIF_TRACKPOS
    // gives the full value.
    intptr_t W = (Code & 0xFFFF) | (static_cast<intptr_t>(Pos & 0xFFFF) << 16);
    Perform(Bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, W, 0);
}

void TCustomControl::BarAction(int32_t Bar, int Action)
{
    // The change comes from our own code setting the bar, not from the user.
    if (FSyncingBar)
        return;
    QScrollBar *W = FSurface->BarWidgets[Bar];
    BarState &S = FBars[Bar];
    int32_t Code = -1;
    switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd:
        Code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        Code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        Code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        Code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        Code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        Code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        Code = SB_THUMBTRACK;
        break;
    default:
        return;
    }
    // Lets the release of the mouse button send SB_ENDSCROLL.
    FBarGesture[Bar] = true;
    if (Code == SB_THUMBTRACK) {
        // Pos stays as it is during a drag: a control that wants to follow the thumb sets the
        // position in its handler.
        S.TrackPos = W->sliderPosition();
        SendScroll(Bar, Code, S.TrackPos);
        return;
    }
    // The control owns the position: the bar does not move by itself.
    FSyncingBar = true;
    // Qt signals an action after moving the slider position but before taking it as the value, so
    // setting it back here cancels the step. The call itself triggers SliderMove, which the flag
    // keeps from going out as SB_THUMBTRACK.
    W->setSliderPosition(S.Pos);
    FSyncingBar = false;
    SendScroll(Bar, Code, S.Pos);
}

void TCustomControl::BarReleased(int32_t Bar)
{
    BarState &S = FBars[Bar];
    S.TrackPos = FSurface->BarWidgets[Bar]->sliderPosition();
    // The final position is sent before SB_ENDSCROLL, and the sync comes last: if the handler did
    // not take the new position, the thumb returns to the old one.
    SendScroll(Bar, SB_THUMBPOSITION, S.TrackPos);
    FBarGesture[Bar] = false;
    SendScroll(Bar, SB_ENDSCROLL, S.Pos);
    SyncBar(Bar);
}

// ---- Timers ----

uint32_t TCustomControl::SetTimer(uint32_t IDEvent, uint32_t Elapse)
{
    HandleNeeded();
    // Setting an ID that is already running replaces its timer.
    KillTimer(IDEvent);
    // A Qt timer of 0 would fire on every turn of the event loop, so the shortest interval is 1
    // ms.
    int QtId = FWidget->startTimer(static_cast<int>(std::max<uint32_t>(Elapse, 1)));
    if (QtId == 0)
        return 0;
    // The two maps mirror each other: Qt's events are looked up by Qt's number, KillTimer by the
    // control's own.
    FTimersByQt[QtId] = IDEvent;
    FTimersById[IDEvent] = QtId;
    return IDEvent;
}

bool TCustomControl::KillTimer(uint32_t IDEvent)
{
    auto It = FTimersById.find(IDEvent);
    if (It == FTimersById.end())
        return false;
    FWidget->killTimer(It->second);
    // The Qt number is read from the entry before that entry is erased.
    FTimersByQt.erase(It->second);
    FTimersById.erase(It);
    return true;
}

bool TCustomControl::TimerRunning(uint32_t IDEvent) const
{
    return FTimersById.count(IDEvent) != 0;
}

// ---- Messages ----

void TCustomControl::WndProc(TMessage &Message)
{
    // Each message handled here is unpacked into a typed record, passed to its handler, and the
    // record's Result is copied back for the sender.
    switch (Message.Msg) {
    case WM_PAINT: {
        TWMPaint M{Message.Msg, 0};
        WMPaint(M);
        Message.Result = M.Result;
        return;
    }
    case WM_ERASEBKGND: {
        TWMEraseBkgnd M{Message.Msg, 0};
        WMEraseBkgnd(M);
        Message.Result = M.Result;
        return;
    }
    case WM_TIMER: {
        TWMTimer M{Message.Msg, static_cast<uint32_t>(Message.WParam), 0};
        WMTimer(M);
        Message.Result = M.Result;
        return;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // Both halves are read back as signed 16-bit values, so a position of -5 survives the
        // packing in SendScroll.
        TWMScroll M{Message.Msg, static_cast<int16_t>(Message.WParam & 0xFFFF),
                    static_cast<int16_t>((Message.WParam >> 16) & 0xFFFF), 0};
        if (Message.Msg == WM_HSCROLL)
            WMHScroll(M);
        else
            WMVScroll(M);
        Message.Result = M.Result;
        return;
    }
    case WM_COPY:
    case WM_CUT:
    case WM_PASTE: {
        TWMNoParams M{Message.Msg, 0};
        if (Message.Msg == WM_COPY)
            WMCopy(M);
        else if (Message.Msg == WM_CUT)
            WMCut(M);
        else
            WMPaste(M);
        Message.Result = M.Result;
        return;
    }
    case WM_SETREDRAW: {
        TWMSetRedraw M{Message.Msg, Message.WParam != 0, 0};
        WMSetRedraw(M);
        Message.Result = M.Result;
        return;
    }
    default:
        TWinControl::WndProc(Message);
        return;
    }
}

// By default timer, scroll and clipboard messages do nothing and leave Result at 0.
void TCustomControl::WMTimer(TWMTimer &) {}
void TCustomControl::WMHScroll(TWMScroll &) {}
void TCustomControl::WMVScroll(TWMScroll &) {}
void TCustomControl::WMCopy(TWMCopy &) {}
void TCustomControl::WMCut(TWMCut &) {}
void TCustomControl::WMPaste(TWMPaste &) {}

void TCustomControl::WMSetRedraw(TWMSetRedraw &Message)
{
    FRedraw = Message.Redraw;
    // While redraw is off, paint events leave the invalid region alone, so what gathered meanwhile
    // is asked for now.
    if (FRedraw && !FSurface->Invalid.isEmpty())
        FWidget->update();
}

void TCustomControl::CMShowingChanged(TMessage &Message)
{
    TWinControl::CMShowingChanged(Message);
    // Update does nothing while the control is hidden, so anything invalidated in that time is
    // asked for once it shows.
    if (Showing() && !FSurface->Invalid.isEmpty())
        FWidget->update();
}

bool TCustomControl::HandleWidgetEvent(TWidgetEvent &Handed)
{
    QEvent *Event = Handed.Event;
    switch (Event->type()) {
    case QEvent::Paint: {
        // The image is brought up to date first, so the copy below shows the new pixels in the
        // same event.
        if (HandleAllocated() && FRedraw && !FSurface->Invalid.isEmpty())
            DispatchPaint();
        QPainter P(FWidget);
        const QRegion &Region = static_cast<QPaintEvent *>(Event)->region();
        P.setClipRegion(Region);
        // Read after the paint, whose handlers may have shown or hidden a scroll bar.
        QRect C = ToQRect(ClientBounds());
        // The image covers the client area: the frame is drawn only where
        // the paint reaches past it.
        if (!C.contains(Region.boundingRect()))
            Surface::PaintFrame(*this, P);
        P.drawImage(C.topLeft(), FSurface->Image);
        // The caret shows over the image, never in it.
        QRect At;
        QImage Caret = CaretPatch(*this, FSurface->Image, At);
        if (!Caret.isNull())
            P.drawImage(C.topLeft() + At.topLeft(), Caret);
        P.end();
        // A paint the control declined is asked for again.
        if (HandleAllocated() && FRedraw && !FSurface->Invalid.isEmpty())
            SchedulePaint();
        return true;
    }
    case QEvent::Timer: {
        auto It = FTimersByQt.find(static_cast<QTimerEvent *>(Event)->timerId());
        // Not a timer set through SetTimer, or one already killed: the event is reported as not
        // handled.
        if (It == FTimersByQt.end())
            return false;
        Perform(WM_TIMER, It->second);
        return true;
    }
    default:
        return TWinControl::HandleWidgetEvent(Handed);
    }
}
