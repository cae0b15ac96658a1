// The custom-control base: window creation on first show, the client area
// inside border and scroll bars, the layer's invalid region and paint
// cycle, pixel scrolling, scroll-bar gestures, keys, mouse and timers.
#include "platform/vcl/TCustomControl.h"
#include "platform/vcl/private/QtBridge.h"
#include "platform/vcl/private/TControlWidget.h"

#include "platform/vcl/Clock.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/VirtualKeys.h"
#include "platform/vcl/testing/SimulatedInput.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A control that records the messages and hooks it receives and paints
// each paint in one colour.
class Recorder : public TCustomControl
{
public:
    explicit Recorder(TComponent *Owner = nullptr) : TCustomControl(Owner)
    {
        // The tests below take their expected sizes and regions from this 200 by 100.
        SetBounds(0, 0, 200, 100);
    }

    std::vector<std::string> Log;
    // Style and ExStyle are read in CreateParams, so a test has to set them before the window is
    // made. Later changes have no effect on a window that exists.
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
    // Read each time the control is asked which keys it wants, so a test can change it while the
    // window is up.
    intptr_t DlgCode = 0;
    bool DeclinePaint = false;
    bool ConsumeKeys = false;
    QColor PaintColour = Qt::red;
    QRegion LastPaintRegion;
    int Paints = 0;
    int Creates = 0;

    using TCustomControl::ClientRect;

protected:
    void CreateParams(TCreateParams &Params) override
    {
        // The base fills in its values first and the test's styles are added to them. The class
        // style is replaced as a whole; CS_DBLCLKS asks for double-click messages.
        TCustomControl::CreateParams(Params);
        Params.Style |= Style;
        Params.ExStyle |= ExStyle;
        Params.WindowClassStyle = CS_DBLCLKS;
    }
    void CreateWnd() override
    {
        ++Creates;
        Log.push_back("CreateWnd");
        TCustomControl::CreateWnd();
    }
    void WMPaint(TWMPaint &Message) override
    {
        // Returning without the base call leaves the region invalid and Paint uncalled, as for a
        // control that puts its painting off.
        if (DeclinePaint) {
            Log.push_back("declined");
            return;
        }
        TCustomControl::WMPaint(Message);
    }
    void Paint() override
    {
        ++Paints;
        // Kept as a copy, because the tests look at it after the paint cycle has ended.
        LastPaintRegion = QtBridge::PaintRegion(*this);
        QPainter P(&QtBridge::WindowImage(*this));
        // Fills the rectangles of the region one by one and not their bounding box, so pixels that
        // were not invalid keep their old colour.
        for (const QRect &R : QtBridge::PaintRegion(*this))
            P.fillRect(R, PaintColour);
    }
    void WMSize(TWMSize &Message) override
    {
        Log.push_back("WMSize " + std::to_string(Message.Width) + "x" +
                      std::to_string(Message.Height));
        TCustomControl::WMSize(Message);
    }
    void WMHScroll(TWMScroll &Message) override
    {
        // Neither scroll handler moves the bar's position or calls the base. The gesture test
        // relies on this: the position stays at 40 whatever the bar asks for.
        Log.push_back("H " + std::to_string(Message.ScrollCode) + " " +
                      std::to_string(Message.Pos));
    }
    void WMVScroll(TWMScroll &Message) override
    {
        Log.push_back("V " + std::to_string(Message.ScrollCode) + " " +
                      std::to_string(Message.Pos));
    }
    void WMCancelMode(TWMCancelMode &) override { Log.push_back("cancel mode"); }
    void WMTimer(TWMTimer &Message) override
    {
        Log.push_back("timer " + std::to_string(Message.TimerID));
    }
    void WMGetDlgCode(TWMGetDlgCode &Message) override { Message.Result = DlgCode; }
    void KeyDown(uint16_t &Key, TShiftState Shift) override
    {
        // Logged before the key may be set to 0, so a consumed key still shows its code.
        Log.push_back("KeyDown " + std::to_string(Key) + " " + std::to_string(Shift.Bits()));
        if (ConsumeKeys)
            Key = 0;
    }
    void KeyPress(char &Key) override
    {
        // The cast keeps bytes above 127 positive: where char is signed, 0xC3 would otherwise be
        // logged as -61 and not as 195.
        Log.push_back("Char " + std::to_string(static_cast<uint8_t>(Key)));
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override
    {
        // The fields are button, shift bits and position. In the expected entries 1 is Shift, 4 is
        // Ctrl, 8 the left button held and 64 a double click.
        Log.push_back("Down " + std::to_string(Button) + " " + std::to_string(Shift.Bits()) + " " +
                      std::to_string(X) + "," + std::to_string(Y));
    }
    void MouseUp(TMouseButton Button, TShiftState, int X, int Y) override
    {
        Log.push_back("Up " + std::to_string(Button) + " " + std::to_string(X) + "," +
                      std::to_string(Y));
    }
    void DblClick() override { Log.push_back("DblClick"); }
    void CMShowingChanged(TMessage &Message) override
    {
        Log.push_back(std::string("Showing ") + (Showing() ? "1" : "0"));
        TCustomControl::CMShowingChanged(Message);
    }
};

// Runs the event loop at least once, even for 0 ms, and then goes on until Ms has passed. The 5 ms
// limit keeps a busy queue from holding one round for long.
void Pump(int Ms = 0)
{
    QElapsedTimer T;
    T.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    while (T.elapsed() < Ms);
}

// Matches a whole entry, not a part of one, so "timer 1" is not found in "timer 10".
bool Contains(const std::vector<std::string> &Log, const std::string &Entry)
{
    return std::find(Log.begin(), Log.end(), Entry) != Log.end();
}

TEST(CustomControlWindow, WindowIsCreatedOnceAtFirstShowAndReportsItsClientSize)
{
    Recorder C;
    EXPECT_FALSE(C.HandleAllocated());
    C.Invalidate(); // without a window this does nothing
    EXPECT_TRUE(QtBridge::Region(C.UpdateRegion()).isEmpty());
    C.Show();
    EXPECT_TRUE(C.HandleAllocated());
    EXPECT_EQ(C.Creates, 1);
    EXPECT_TRUE(Contains(C.Log, "WMSize 200x100"));
    EXPECT_TRUE(Contains(C.Log, "Showing 1"));
    // Hiding must keep the window, so the second Show finds it and CreateWnd is not run again.
    C.Hide();
    C.Show();
    EXPECT_EQ(C.Creates, 1);
}

TEST(CustomControlWindow, AnAbsurdSizeKeepsItsBoundsButNotAnImageOfThatSize)
{
    // A size read from a damaged stored form: the control keeps it, its
    // image stays within what a screen can show.
    Recorder C;
    // At four bytes a pixel an image of this size would need 2 to the power of 60 bytes, so the
    // image has to be limited apart from the bounds.
    C.SetBounds(0, 0, 1 << 30, 1 << 28);
    EXPECT_EQ(C.Width(), 1 << 30);
    EXPECT_EQ(C.ClientRect().Bottom, 1 << 28);
    const std::unique_ptr<TBitmap> Image = C.CopyWindowImage();
    ASSERT_NE(Image, nullptr);
    EXPECT_LE(Image->Width(), 8192);
    EXPECT_LE(Image->Height(), 8192);
    // The limit leaves nothing behind: at an ordinary size the image has the control's width
    // again.
    C.SetBounds(0, 0, 30, 20);
    EXPECT_EQ(C.CopyWindowImage()->Width(), 30);
}

struct FrameCase
{
    const char *Name;
    uint32_t Style;
    uint32_t ExStyle;
    // Thickness on one side, so the client area loses twice this in each direction.
    int Border;
    bool HBar;
    bool VBar;
};

TEST(CustomControlWindow, ClientAreaLiesInsideBorderAndScrollBars)
{
    // The width of the vertical bar also serves as the height of the horizontal one in the checks
    // below.
    const int Bar = GetSystemMetrics(SM_CXVSCROLL);
    const FrameCase Cases[] = {
        {"plain", 0, 0, 0, false, false},
        {"single border", WS_BORDER, 0, 1, false, false},
        {"client edge", 0, WS_EX_CLIENTEDGE, 2, false, false},
        {"vertical bar", WS_VSCROLL, 0, 0, false, true},
        {"both bars in a client edge", WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE, 2, true, true},
    };
    for (const FrameCase &K : Cases) {
        // A new control for each case, since the styles count only when the window is created.
        Recorder C;
        C.Style = K.Style;
        C.ExStyle = K.ExStyle;
        C.Show();
        // With both bars in a client edge the client area is 200 - 4 - Bar wide and 100 - 4 - Bar
        // high. A vertical bar takes from the width, a horizontal one from the height.
        EXPECT_EQ(C.ClientWidth(), 200 - 2 * K.Border - (K.VBar ? Bar : 0)) << K.Name;
        EXPECT_EQ(C.ClientHeight(), 100 - 2 * K.Border - (K.HBar ? Bar : 0)) << K.Name;
        EXPECT_EQ(QtBridge::WindowImage(C).size(), QSize(C.ClientWidth(), C.ClientHeight()))
            << K.Name;
        EXPECT_EQ(C.ScrollBarVisible(SB_VERT), K.VBar) << K.Name;
        // A press at client (0, 0) arrives there, whatever lies around it.
        C.Log.clear();
        // The event is in widget coordinates, which include the border. With a client edge, widget
        // (2, 2) has to arrive as client (0, 0).
        QPoint At(K.Border, K.Border);
        QMouseEvent Press(QEvent::MouseButtonPress, At, C.Widget()->mapToGlobal(At), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(C.Widget(), &Press);
        EXPECT_TRUE(Contains(C.Log, "Down 0 8 0,0")) << K.Name;
    }
}

TEST(CustomControlPaint, PaintCoversTheInvalidRegionAndTheScreenShowsTheImage)
{
    Recorder C;
    C.Show();
    // Gets the first full paint, in red, out of the way, so that what follows comes from the one
    // rectangle alone.
    C.Update();
    EXPECT_TRUE(QtBridge::Region(C.UpdateRegion()).isEmpty());
    C.Paints = 0;

    // Rect takes left, top, right and bottom, while QRegion takes a width and height: 10, 10, 30,
    // 20 is the region of 20 by 10 at (10, 10).
    TRect R = Rect(10, 10, 30, 20);
    C.PaintColour = Qt::blue;
    C.InvalidateRect(&R, false);
    EXPECT_EQ(QtBridge::Region(C.UpdateRegion()), QRegion(10, 10, 20, 10));
    C.Update();
    EXPECT_EQ(C.Paints, 1);
    EXPECT_EQ(C.LastPaintRegion, QRegion(10, 10, 20, 10));
    EXPECT_TRUE(QtBridge::Region(C.UpdateRegion()).isEmpty());
    EXPECT_EQ(QtBridge::WindowImage(C).pixelColor(15, 15), QColor(Qt::blue));
    // Still red from the first paint: the image keeps its pixels between paints, and only the
    // invalid part is drawn anew.
    EXPECT_EQ(QtBridge::WindowImage(C).pixelColor(5, 5), QColor(Qt::red));

    // The paint event copies the image out unchanged.
    QImage Screen = C.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(Screen.pixelColor(15, 15), QColor(Qt::blue));
    EXPECT_EQ(Screen.pixelColor(50, 50), QColor(Qt::red));
}

TEST(CustomControlPaint, InvertedLineIsDottedWhenThinABandWhenWideAndUndoneByItself)
{
    Recorder C;
    C.Show();
    C.Update();
    const QImage Before = QtBridge::WindowImage(C).copy();
    const QColor Red(Qt::red);
    // Inverting red (255, 0, 0) gives cyan (0, 255, 255).
    const QColor Inverted(Qt::cyan);

    C.InvertLine(10, 5, 20, 5, 1); // from 10 up to 20, every other pixel
    for (int X = 8; X < 22; ++X) {
        // Pixels 10, 12, 14, 16 and 18 are inverted. The end at 20 is not part of the line, and
        // the loop looks two pixels past either end.
        bool On = X >= 10 && X < 20 && (X - 10) % 2 == 0;
        EXPECT_EQ(QtBridge::WindowImage(C).pixelColor(X, 5), On ? Inverted : Red) << X;
    }
    // Inverting the same pixels twice restores them, so a line is removed by drawing it again with
    // the same arguments.
    C.InvertLine(10, 5, 20, 5, 1);
    EXPECT_EQ(QtBridge::WindowImage(C), Before);

    // The ends are given from bottom to top, yet row 30 stays red: the end with the larger
    // coordinate is left out, whichever is named first.
    C.InvertLine(50, 30, 50, 0, 3); // three pixels across, centred on 50
    for (int X = 47; X < 54; ++X)
        EXPECT_EQ(QtBridge::WindowImage(C).pixelColor(X, 10), X >= 49 && X <= 51 ? Inverted : Red)
            << X;
    EXPECT_EQ(QtBridge::WindowImage(C).pixelColor(50, 30), Red);
    C.InvertLine(50, 30, 50, 0, 3);
    EXPECT_EQ(QtBridge::WindowImage(C), Before);

    // Only the part on the image is drawn.
    C.InvertLine(190, 50, 400, 50, 2);
    // Column 199 is the last one of the 200 wide image, so the line must reach the edge although
    // it ends at 400.
    EXPECT_EQ(QtBridge::WindowImage(C).pixelColor(199, 50), Inverted);
    C.InvertLine(190, 50, 400, 50, 2);
    EXPECT_EQ(QtBridge::WindowImage(C), Before);
}

TEST(CustomControlPaint, ValidatedAreaIsNotPaintedAndADeclinedPaintStaysInvalid)
{
    Recorder C;
    C.Show();
    C.Update();
    // The whole 200 by 100 becomes invalid and the left half is then taken back, which leaves the
    // 100 by 100 at x = 100.
    C.Invalidate();
    TRect Left = Rect(0, 0, 100, 100);
    C.ValidateRect(&Left);
    EXPECT_EQ(QtBridge::Region(C.UpdateRegion()), QRegion(100, 0, 100, 100));

    C.DeclinePaint = true;
    C.Update();
    // Update ran the paint message, but the control declined it. The region must survive, or the
    // area would never be painted.
    EXPECT_FALSE(QtBridge::Region(C.UpdateRegion()).isEmpty());
    C.DeclinePaint = false;
    // Counting starts anew, so the paint found below must come from the event loop and not from an
    // earlier Update.
    C.Paints = 0;
    Pump(30); // asked for again without anyone invalidating
    EXPECT_GE(C.Paints, 1);
    EXPECT_TRUE(QtBridge::Region(C.UpdateRegion()).isEmpty());
}

TEST(CustomControlPaint, RedrawOffHoldsPaintingUntilTurnedOn)
{
    Recorder C;
    C.Show();
    C.Update();
    // The redraw message itself is what this test is about.
    C.Perform(WM_SETREDRAW, 0);
    // An area invalidated while redraw is off is not painted, but it is remembered: the single
    // paint at the end comes from this call.
    C.Invalidate();
    C.Paints = 0;
    // Both ways to a paint are tried, the direct Update and the event loop, and neither may get
    // through.
    C.Update();
    Pump(10);
    EXPECT_EQ(C.Paints, 0);
    C.Perform(WM_SETREDRAW, 1);
    C.Update();
    EXPECT_EQ(C.Paints, 1);
}

TEST(CustomControlPaint, ScrollingMovesPixelsAndInvalidatesWhatItUncovers)
{
    Recorder C;
    C.Show();
    C.Update();
    // A gradient so every pixel is told apart.
    QImage &Img = QtBridge::WindowImage(C);
    // Writing into the image directly invalidates nothing, so the region checked below comes from
    // the scroll alone. Coordinates up to 199 and 99 fit a colour channel as they are.
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            Img.setPixelColor(X, Y, QColor(X, Y, 7));
    QImage Before = Img.copy();
    TRect Area = Rect(20, 10, 200, 100);
    C.ScrollWindowEx(0, -5, &Area, &Area, SW_INVALIDATE);
    // Row 10 now shows old row 15 and row 94 old row 99. Rows 95 to 99 have no source inside the
    // area, so the loop stops before them.
    for (int Y = 10; Y < 95; ++Y)
        ASSERT_EQ(Img.pixel(50, Y), Before.pixel(50, Y + 5)) << Y;
    EXPECT_EQ(Img.pixel(10, 10), Before.pixel(10, 10)); // outside the area
    // The uncovered strip runs from x = 20 to 200 and from y = 95 to 100, which is 180 by 5.
    EXPECT_EQ(QtBridge::Region(C.UpdateRegion()), QRegion(20, 95, 180, 5));

    // An invalid part of the area moves with its pixels.
    C.ValidateRect(nullptr);
    TRect Cell = Rect(40, 40, 50, 50);
    C.InvalidateRect(&Cell, false);
    C.ScrollWindowEx(10, 0, &Area, &Area, SW_INVALIDATE);
    // The cell at 40 to 50 moves to 50 to 60, and the shift to the right uncovers the columns 20
    // to 30 over the area's height of 90.
    EXPECT_EQ(QtBridge::Region(C.UpdateRegion()),
              QRegion(50, 40, 10, 10).united(QRegion(20, 10, 10, 90)));
}

// A view over a tall picture: each pixel's colour tells its place in the
// picture, and a marked cell changes colour with each mark.
class PictureView : public TCustomControl
{
public:
    PictureView() : TCustomControl(nullptr) { SetBounds(0, 0, 200, 100); }
    using TCustomControl::ClientOffset;
    // The picture row shown at the top of the client area. It has to grow by the same amount as
    // the pixels move up, or newly painted rows would not join the old ones.
    int Offset = 0;
    int Mark = 0;
    // In client coordinates, so it does not scroll with the picture. Marked pixels that a scroll
    // has moved stay in the image as they are until that place is painted again.
    static constexpr QRect Cell{30, 40, 30, 10};

protected:
    void Paint() override
    {
        QImage &Img = QtBridge::WindowImage(*this);
        // QRect's bottom() and right() are the last row and column inside it, hence the <= in the
        // loops.
        for (const QRect &R : QtBridge::PaintRegion(*this))
            for (int Y = R.top(); Y <= R.bottom(); ++Y)
                for (int X = R.left(); X <= R.right(); ++X)
                    Img.setPixelColor(X, Y,
                                      Cell.contains(X, Y) ? QColor(255, 0, Mark * 40 % 256)
                                                          : QColor(X, (Y + Offset) % 256, 7));
    }
};

// The screen keeps showing the image when the pixels move: after scrolls,
// paints in between and a change still waiting to be shown as the pixels
// move past it.
TEST(CustomControlPaint, TheScreenShowsTheImageThroughScrolls)
{
    PictureView C;
    C.Show();
    Pump();
    for (int Step = 0; Step < 6; ++Step) {
        // On odd steps the cell is painted into the image just before the scroll, with no event
        // loop in between, so the change can still be waiting for the screen when the pixels move.
        if (Step % 2) {
            ++C.Mark;
            TRect Cell = Rect(30, 40, 60, 50);
            C.InvalidateRect(&Cell, false);
            C.Update();
        }
        // Raised before the scroll, so that whenever the uncovered seven rows are painted they
        // already use the new place in the picture.
        C.Offset += 7;
        C.ScrollWindowEx(0, -7, nullptr, nullptr, SW_INVALIDATE);
        // Steps 0 and 3 paint the uncovered strip at once; the others leave it to the event loop,
        // which covers both orders.
        if (Step % 3 == 0)
            C.Update();
        Pump();
    }
    QWidget *W = QtBridge::ScrollBarWidget(C, SB_VERT)->parentWidget();
    // Grabs what is really on the screen. Grabbing the widget would paint it afresh and hide stale
    // pixels.
    const QImage Screen = QGuiApplication::primaryScreen()->grabWindow(W->winId()).toImage();
    const QImage &Img = QtBridge::WindowImage(C);
    // The grab covers the whole window, so a client pixel is found in it by adding the client
    // area's offset.
    const TPoint Client = C.ClientOffset();
    ASSERT_FALSE(Screen.isNull());
    // Differences are counted and checked once, since a check for each pixel could report up to
    // 20000 failures.
    int Wrong = 0;
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            Wrong += Screen.pixel(X + Client.X, Y + Client.Y) != Img.pixel(X, Y);
    EXPECT_EQ(Wrong, 0);
}

// A bar over a long range moves its thumb a pixel only every few
// positions; whatever it skips, the screen shows the bar as it stands,
// through the ends of the range too.
TEST(CustomControlScrollBars, TheScreenShowsTheThumbWhereThePositionIs)
{
    PictureView C;
    C.Show();
    // A thousand positions on a bar at most 100 pixels high, so one pixel of thumb travel stands
    // for ten positions or more.
    C.SetScrollRange(SB_VERT, 0, 999, true);
    Pump();
    QScrollBar *Bar = QtBridge::ScrollBarWidget(C, SB_VERT);
    QWidget *W = Bar->parentWidget();
    // Small steps that may leave the thumb in place, long jumps, both ends of the range, and steps
    // back from the upper end.
    for (int Pos : {1, 2, 3, 5, 8, 13, 500, 501, 998, 999, 998, 1, 0}) {
        C.SetScrollPos(SB_VERT, Pos, true);
        Pump();
        const QImage Screen = QGuiApplication::primaryScreen()
                                  ->grabWindow(W->winId())
                                  .toImage()
                                  .copy(Bar->geometry())
                                  .convertToFormat(QImage::Format_RGB32);
        // grab() paints the bar anew from its present state, so any difference from the screen is
        // something that was not redrawn.
        const QImage Fresh = Bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(Screen, Fresh) << "position " << Pos;
    }
}

TEST(CustomControlScrollBars, RangeShowsAndHidesTheBarAndResizesTheClient)
{
    Recorder C;
    C.Show();
    C.Log.clear();
    int Bar = GetSystemMetrics(SM_CXVSCROLL);
    C.SetScrollRange(SB_VERT, 0, 127, true);
    EXPECT_TRUE(C.ScrollBarVisible(SB_VERT));
    EXPECT_EQ(C.ClientWidth(), 200 - Bar);
    EXPECT_TRUE(Contains(C.Log, "WMSize " + std::to_string(200 - Bar) + "x100"));
    // A range of 0 to 0 has nowhere to scroll, so the bar goes away and the client area gets its
    // width back.
    C.SetScrollRange(SB_VERT, 0, 0, true);
    EXPECT_FALSE(C.ScrollBarVisible(SB_VERT));
    EXPECT_EQ(C.ClientWidth(), 200);

    // A page bounds the position: the thumb covers the last page.
    TScrollInfo Info;
    // The mask names the fields that are to be taken over; the others in the structure are
    // ignored.
    Info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    Info.nMin = 0;
    Info.nMax = 99;
    Info.nPage = 10;
    Info.nPos = 95;
    C.SetScrollInfo(SB_HORZ, Info, true);
    // The highest position is nMax - nPage + 1 = 99 - 10 + 1 = 90, so the 95 asked for is cut to
    // 90.
    EXPECT_EQ(C.GetScrollPos(SB_HORZ), 90);
    // The call returns the position before the change, here 90, and the -3 is then raised to the
    // lower end, 0.
    EXPECT_EQ(C.SetScrollPos(SB_HORZ, -3, true), 90);
    EXPECT_EQ(C.GetScrollPos(SB_HORZ), 0);

    // A page larger than the range leaves nothing to scroll.
    Info.fMask = SIF_PAGE;
    // Only the page is set, so the range 0 to 99 remains, and a page of 200 covers all of it.
    Info.nPage = 200;
    C.SetScrollInfo(SB_HORZ, Info, true);
    EXPECT_FALSE(C.ScrollBarVisible(SB_HORZ));
    // Showing the bar by hand overrides the automatic hiding. Disabling both arrows then greys the
    // bar but does not hide it.
    C.ShowScrollBar(SB_HORZ, true);
    C.EnableScrollBar(SB_HORZ, ESB_DISABLE_BOTH);
    EXPECT_TRUE(C.ScrollBarVisible(SB_HORZ));
    EXPECT_FALSE(QtBridge::ScrollBarWidget(C, SB_HORZ)->isEnabled());
}

TEST(CustomControlScrollBars, GesturesBecomeScrollMessagesEndingWithEndScroll)
{
    Recorder C;
    C.Show();
    C.SetScrollRange(SB_VERT, 0, 127, true);
    C.SetScrollPos(SB_VERT, 40, true);
    QScrollBar *W = QtBridge::ScrollBarWidget(C, SB_VERT);
    C.Log.clear();

    // A click on the arrow: one line message, the bar stays where the
    // control put it, and the release ends the gesture.
    W->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Qt's own step would have moved the bar to 41. As the handler sets no new position, it has to
    // be back at 40.
    EXPECT_EQ(W->value(), 40);
    // The actions are triggered without a real mouse press, so this release is sent after each one
    // to end its gesture.
    QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &Release);
    W->triggerAction(QAbstractSlider::SliderPageStepSub);
    QApplication::sendEvent(W, &Release);
    W->triggerAction(QAbstractSlider::SliderToMaximum);
    QApplication::sendEvent(W, &Release);
    // The first number is the scroll code: 1 line down, 2 page up, 7 bottom and 8 end of scroll.
    // The second is the position, 40 throughout.
    const std::vector<std::string> Clicks = {"V 1 40", "V 8 40", "V 2 40",
                                             "V 8 40", "V 7 40", "V 8 40"};
    EXPECT_EQ(C.Log, Clicks);

    // A thumb drag tracks, then gives the final position and ends.
    C.Log.clear();
    W->setSliderDown(true);
    W->setSliderPosition(70);
    W->setSliderDown(false);
    // Code 5 tracks the thumb and 4 gives its final place, both with the dragged 70. The closing 8
    // carries the control's own position again, which is still 40.
    const std::vector<std::string> Drag = {"V 5 70", "V 4 70", "V 8 40"};
    EXPECT_EQ(C.Log, Drag);
    EXPECT_EQ(W->value(), 40); // the control never moved its position
}

// sendEvent delivers at once, so the log is complete when this returns. Recorder notes no key
// releases, so the expected lists hold presses and characters only.
void SendKey(QWidget *W, int Key, Qt::KeyboardModifiers Mods, const QString &Text)
{
    QKeyEvent Press(QEvent::KeyPress, Key, Mods, Text);
    QApplication::sendEvent(W, &Press);
    QKeyEvent Release(QEvent::KeyRelease, Key, Mods, Text);
    QApplication::sendEvent(W, &Release);
}

TEST(CustomControlKeys, KeysArriveAsVirtualKeysAndCharactersByteByByte)
{
    Recorder C;
    C.Show();
    // The control asks for arrow keys but not for Tab, which is why the tab case below expects an
    // empty log.
    C.DlgCode = DLGC_WANTARROWS;
    struct Case
    {
        const char *Name;
        int Key;
        Qt::KeyboardModifiers Mods;
        QString Text;
        bool Consume;
        std::vector<std::string> Expect;
    };
    // A character arrives as its UTF-8 bytes, one KeyPress for each: C3 A9 gives 195 and 169, here
    // without a KeyDown. Setting Key to 0 in KeyDown does not hold the character back.
    const Case Cases[] = {
        {"letter", Qt::Key_A, Qt::NoModifier, "a", false, {"KeyDown 65 0", "Char 97"}},
        {"shifted letter", Qt::Key_A, Qt::ShiftModifier, "A", false, {"KeyDown 65 1", "Char 65"}},
        {"two-byte character",
         Qt::Key_Eacute,
         Qt::NoModifier,
         QString::fromUtf8("\xC3\xA9"),
         false,
         {"Char 195", "Char 169"}},
        {"taken key still makes its character",
         Qt::Key_A,
         Qt::NoModifier,
         "a",
         true,
         {"KeyDown 65 0", "Char 97"}},
        {"wanted arrow", Qt::Key_Down, Qt::ControlModifier, "", false, {"KeyDown 40 4"}},
        {"unwanted tab", Qt::Key_Tab, Qt::NoModifier, "\t", false, {}},
        {"return without a form that uses it",
         Qt::Key_Return,
         Qt::NoModifier,
         "\r",
         false,
         {"KeyDown 13 0", "Char 13"}},
        {"escape without a form that uses it",
         Qt::Key_Escape,
         Qt::NoModifier,
         "\x1b",
         false,
         {"KeyDown 27 0", "Char 27"}},
    };
    for (const Case &K : Cases) {
        C.Log.clear();
        C.ConsumeKeys = K.Consume;
        SendKey(C.Widget(), K.Key, K.Mods, K.Text);
        EXPECT_EQ(C.Log, K.Expect) << K.Name;
    }
    // With these flags the Tab that was kept from the control above now arrives as a key and as a
    // character.
    C.DlgCode = DLGC_WANTTAB | DLGC_WANTALLKEYS;
    C.ConsumeKeys = false;
    C.Log.clear();
    SendKey(C.Widget(), Qt::Key_Tab, Qt::NoModifier, "\t");
    const std::vector<std::string> Tab = {"KeyDown 9 0", "Char 9"};
    EXPECT_EQ(C.Log, Tab);
}

// A window holding controls that takes the keys its buttons use.
class KeyForm : public TWinControl
{
public:
    KeyForm() : TWinControl(nullptr) { SetBounds(0, 0, 300, 200); }
    std::vector<uint16_t> Uses;
    std::vector<std::string> Log;

protected:
    void CMDialogKey(TCMDialogKey &Message) override
    {
        // A key that is not in Uses leaves Result alone, which tells the sender that the form did
        // not take it, so the key goes on to the control.
        for (uint16_t Key : Uses)
            if (Key == Message.CharCode) {
                Log.push_back("form " + std::to_string(Key));
                // Marks the key as taken. The control then gets neither the KeyDown nor the
                // character.
                Message.Result = 1;
            }
    }
};

TEST(CustomControlKeys, EnterAndEscapeGoToTheFormOnlyWhenItUsesThem)
{
    struct Case
    {
        const char *Name;
        std::vector<uint16_t> Uses;
        intptr_t DlgCode;
        std::vector<std::string> Control;
        std::vector<std::string> Form;
    };
    const Case Cases[] = {
        {"form uses both", {VK_RETURN, VK_ESCAPE}, 0, {}, {"form 13", "form 27"}},
        {"form uses escape only", {VK_ESCAPE}, 0, {"KeyDown 13 0", "Char 13"}, {"form 27"}},
        {"form uses neither", {}, 0, {"KeyDown 13 0", "Char 13", "KeyDown 27 0", "Char 27"}, {}},
        {"control wants all keys",
         {VK_RETURN, VK_ESCAPE},
         DLGC_WANTALLKEYS,
         {"KeyDown 13 0", "Char 13", "KeyDown 27 0", "Char 27"},
         {}},
    };
    for (const Case &K : Cases) {
        KeyForm Form;
        Form.Uses = K.Uses;
        Recorder C;
        C.SetParent(&Form);
        C.DlgCode = K.DlgCode;
        Form.Show();
        // Removes what showing the form logged in the control. The form's log needs no clearing,
        // as only dialog keys write to it.
        C.Log.clear();
        SendKey(C.Widget(), Qt::Key_Return, Qt::NoModifier, "\r");
        SendKey(C.Widget(), Qt::Key_Escape, Qt::NoModifier, "\x1b");
        EXPECT_EQ(C.Log, K.Control) << K.Name;
        EXPECT_EQ(Form.Log, K.Form) << K.Name;
        // Takes the control off the form while both still exist, so that neither is destroyed with
        // the other attached.
        C.SetParent(nullptr);
    }
}

// A Tab that a control does not want moves the focus to the next control,
// or with Shift to the one before, once: from a control on the window and
// from one inside another control, whose parents hear the key no more.
TEST(CustomControlKeys, AnUnwantedTabMovesTheFocusOneControl)
{
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 420, 120);
    Recorder Before, Outer, Inner, After;
    // The three controls stand side by side at 10, 110 and 210, each 90 wide, so none covers
    // another.
    int32_t Left = 10;
    for (Recorder *C : {&Before, &Outer, &After}) {
        C->SetParent(&Form);
        C->SetBounds(Left, 10, 90, 90);
        Left += 100;
    }
    // Inner lies inside Outer, so a Tab it does not want could also travel up to Outer and move
    // the focus a second time.
    Inner.SetParent(&Outer);
    Inner.SetBounds(10, 10, 60, 60);
    for (Recorder *C : {&Before, &Outer, &Inner, &After})
        C->SetTabStop(true);
    Form.Show();
    // Qt gives keyboard focus only within the active window, so without activation the checks
    // below would mean nothing.
    ASSERT_TRUE(SimulatedInput::ActivateAndWait(&Form));
    struct FocusCount : QObject
    {
        int Gained = 0;
        bool eventFilter(QObject *Watched, QEvent *Event) override
        {
            // The filter sits on the application and sees the events of every object. Window
            // objects get focus events too, so only widgets are counted, or one move could count
            // twice.
            if (Event->type() == QEvent::FocusIn && Watched->isWidgetType())
                ++Gained;
            // False lets the event go on to its receiver; the filter only counts.
            return false;
        }
    } Count;
    // Going back from the first control and forward from the last has no neighbour on that side,
    // yet the focus must still move, and only once.
    for (Recorder *From : {&Before, &Inner, &After})
        for (const bool Back : {false, true}) {
            const std::string Name = std::string(From == &Before  ? "first control"
                                                 : From == &Inner ? "control inside another"
                                                                  : "last control") +
                                     (Back ? ", Shift+Tab" : ", Tab");
            From->SetFocus();
            Pump();
            ASSERT_TRUE(From->Widget()->hasFocus()) << Name;
            // Installed after the starting focus has settled, so that SetFocus above is not
            // counted as a move.
            qApp->installEventFilter(&Count);
            Count.Gained = 0;
            // Qt reports Shift+Tab as a key of its own, Key_Backtab, and not as Key_Tab with a
            // modifier.
            if (Back)
                SendKey(From->Widget(), Qt::Key_Backtab, Qt::ShiftModifier, "");
            else
                SendKey(From->Widget(), Qt::Key_Tab, Qt::NoModifier, "\t");
            Pump();
            qApp->removeEventFilter(&Count);
            EXPECT_EQ(Count.Gained, 1) << Name;
            EXPECT_FALSE(From->Widget()->hasFocus()) << Name;
        }
}

TEST(CustomControlMouse, SecondPressSoonAndNearIsADoubleClickByTheLayersClock)
{
    Recorder C;
    C.Show();
    // Sends plain presses and releases, never Qt's double-click event, so the layer has to find
    // the pair from time and distance by itself.
    auto Press = [&](int X, int Y) {
        QPoint P(X, Y);
        QMouseEvent Down(QEvent::MouseButtonPress, P, C.Widget()->mapToGlobal(P), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(C.Widget(), &Down);
        QMouseEvent Up(QEvent::MouseButtonRelease, P, C.Widget()->mapToGlobal(P), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(C.Widget(), &Up);
    };
    C.Log.clear();
    Clock::Set(1000);
    Press(10, 10);
    // Exactly the double-click time after the first press still counts, and so does a shift of 2
    // and 1 pixels.
    Clock::Set(1000 + GetDoubleClickTime());
    Press(12, 11);
    // DblClick comes before the second Down, whose shift bits are 72 = 8 + 64: the left button and
    // the double-click mark.
    const std::vector<std::string> Double = {"Down 0 8 10,10", "Up 0 10,10", "DblClick",
                                             "Down 0 72 12,11", "Up 0 12,11"};
    EXPECT_EQ(C.Log, Double);

    C.Log.clear();
    Clock::Set(5000);
    Press(10, 10);
    // One millisecond too late. The place is the same as before, so time alone decides here.
    Clock::Set(5000 + GetDoubleClickTime() + 1);
    Press(10, 10);
    EXPECT_FALSE(Contains(C.Log, "DblClick"));
    // The clock is shared, so a time left fixed here would reach into later tests.
    Clock::Release();
}

TEST(CustomControlTimers, TimerDeliversWMTimerUntilKilled)
{
    Recorder C;
    C.Show();
    EXPECT_EQ(C.SetTimer(1, 5), 1u);
    EXPECT_EQ(C.SetTimer(1, 5), 1u); // replaces, does not add
    QElapsedTimer T;
    T.start();
    // Waits for the first tick but gives up after two seconds, so a timer that never fires fails
    // the test and does not hang it.
    while (!Contains(C.Log, "timer 1") && T.elapsed() < 2000)
        Pump(5);
    EXPECT_TRUE(Contains(C.Log, "timer 1"));
    EXPECT_TRUE(C.KillTimer(1));
    // The timer is already gone, and the result says so.
    EXPECT_FALSE(C.KillTimer(1));
    C.Log.clear();
    // Six times the 5 ms interval, long enough for a timer still running to show itself.
    Pump(30);
    EXPECT_FALSE(Contains(C.Log, "timer 1"));
}

TEST(CustomControlMouse, AModalWindowCancelsTheFocusedControlsMouseMode)
{
    Recorder C;
    C.SetTabStop(true);
    C.Show();
    // The cancel goes to the control that has the focus, so it must really hold it before the
    // dialog opens.
    C.SetFocus();
    QApplication::processEvents();
    ASSERT_TRUE(C.Focused());
    C.Log.clear();
    QDialog Modal;
    Modal.setModal(true);
    // show() returns at once where exec() would wait for the dialog to close, so the test can go
    // on and read the log.
    Modal.show();
    QApplication::processEvents();
    EXPECT_TRUE(Contains(C.Log, "cancel mode"));
    Modal.hide();
}

} // namespace
