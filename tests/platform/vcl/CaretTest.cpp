// The caret: one for the program, inverted over its window's image as the
// window is shown and never drawn into that image; hiding nests; a bitmap
// gives its shape; a second window's caret replaces the first one's.
#include "platform/vcl/Caret.h"
#include "platform/vcl/TBitmap.h"
#include "platform/vcl/TCanvas.h"
#include "platform/vcl/TCustomControl.h"
#include "platform/vcl/private/QtBridge.h"
#include "platform/vcl/private/TControlWidget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A control painted white all over.
class White : public TCustomControl
{
public:
    White() : TCustomControl(nullptr) { SetBounds(0, 0, 40, 30); }

protected:
    void Paint() override
    {
        QPainter P(&QtBridge::WindowImage(*this));
        P.fillRect(QRect(0, 0, Width(), Height()), Qt::white);
    }
};

// The pixels of a picture that are not white.
int DarkPixels(const TBitmap &B, TRect *Bounds = nullptr)
{
    int N = 0;
    TRect R{B.Width(), B.Height(), 0, 0};
    for (int32_t Y = 0; Y < B.Height(); ++Y)
        for (int32_t X = 0; X < B.Width(); ++X)
            if (B.Pixel(X, Y) != clWhite) {
                ++N;
                R = Rect(std::min(R.Left, X), std::min(R.Top, Y), std::max(R.Right, X + 1),
                         std::max(R.Bottom, Y + 1));
            }
    if (Bounds)
        *Bounds = R;
    return N;
}

struct CaretGone
{
    ~CaretGone() { DestroyCaret(); }
};

} // namespace

TEST(Caret, ShowsOverTheImageAndNeverInIt)
{
    CaretGone Gone;
    White W;
    W.Show();
    W.Update();
    ASSERT_TRUE(CreateCaret(&W, nullptr, 2, 10));
    ASSERT_TRUE(SetCaretPos(5, 3));
    // A new caret starts hidden.
    EXPECT_EQ(ShownCaretRect(&W), TRect{});
    ASSERT_TRUE(ShowCaret(&W));
    EXPECT_EQ(ShownCaretRect(&W), Rect(5, 3, 7, 13));

    TRect Dark;
    EXPECT_EQ(DarkPixels(*W.CopyWindowImage()), 0);
    EXPECT_EQ(DarkPixels(*W.CopyShownImage(), &Dark), 20);
    EXPECT_EQ(Dark, Rect(5, 3, 7, 13));
    // The window's paint shows it too, where the client area lies.
    QImage Screen = W.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(Screen.pixelColor(6, 12), QColor(Qt::black));
    EXPECT_EQ(Screen.pixelColor(7, 12), QColor(Qt::white));

    // Drawing over the caret's place leaves nothing behind when it moves.
    W.Invalidate();
    W.Update();
    SetCaretPos(20, 0);
    EXPECT_EQ(DarkPixels(*W.CopyShownImage(), &Dark), 20);
    EXPECT_EQ(Dark, Rect(20, 0, 22, 10));

    // Hiding nests.
    HideCaret(&W);
    HideCaret(&W);
    ShowCaret(&W);
    EXPECT_EQ(ShownCaretRect(&W), TRect{});
    ShowCaret(&W);
    EXPECT_EQ(ShownCaretRect(&W), Rect(20, 0, 22, 10));
    // A hidden window shows no caret.
    W.Hide();
    EXPECT_EQ(ShownCaretRect(&W), TRect{});
    W.Show();
    EXPECT_TRUE(DestroyCaret());
    EXPECT_FALSE(DestroyCaret());
    EXPECT_EQ(DarkPixels(*W.CopyShownImage()), 0);
}

TEST(Caret, OneForTheProgramAndGoneWithItsWindow)
{
    CaretGone Gone;
    White A;
    auto B = std::make_unique<White>();
    A.Show();
    B->Show();
    CreateCaret(&A, nullptr, 1, 8);
    ShowCaret(&A);
    CreateCaret(B.get(), nullptr, 0, 8);
    EXPECT_EQ(CaretOwner(), B.get());
    EXPECT_EQ(ShownCaretRect(&A), TRect{});
    // Only the owner shows or hides it.
    EXPECT_FALSE(ShowCaret(&A));
    EXPECT_TRUE(ShowCaret(B.get()));
    EXPECT_EQ(ShownCaretRect(B.get()), Rect(0, 0, 1, 8));
    EXPECT_EQ(DarkPixels(*A.CopyShownImage()), 0);
    B.reset();
    EXPECT_EQ(CaretOwner(), nullptr);
    EXPECT_FALSE(SetCaretPos(1, 1));
}

// A bitmap caret inverts where its pixels are not black.
TEST(Caret, ABitmapGivesItsShape)
{
    CaretGone Gone;
    White W;
    W.Show();
    W.Update();
    {
        TBitmap Shape(3, 4);
        Shape.Canvas()->Brush()->SetColor(clBlack);
        Shape.Canvas()->FillRect(Rect(0, 0, 3, 4));
        Shape.Canvas()->SetPixel(0, 3, clWhite);
        Shape.Canvas()->SetPixel(2, 0, clWhite);
        CreateCaret(&W, &Shape, 1, 1);
    }
    SetCaretPos(10, 10);
    ShowCaret(nullptr);
    EXPECT_EQ(ShownCaretRect(&W), Rect(10, 10, 13, 14));
    auto Shown = W.CopyShownImage();
    EXPECT_EQ(DarkPixels(*Shown), 2);
    EXPECT_EQ(Shown->Pixel(10, 13), clBlack);
    EXPECT_EQ(Shown->Pixel(12, 10), clBlack);
}
