/*
 * Keeps a list of pictures of one size, which callers name by index. A picture comes from a
 * caller's bitmap through Add, or by icon name through AddStock, which prefers the desktop's icon
 * theme and falls back on the drawings made here. Both paint into a fresh image of the list's size
 * and store it as a bitmap the list owns. SetSize empties the list, so it has to come before the
 * pictures are added.
 */
#include "platform/vcl/TImageList.h"
#include "platform/vcl/private/QtBridge.h"

#include "platform/vcl/TBitmap.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

// The layer's own pictures, drawn on a 16 by 16 grid.
void DrawStock(QPainter &P, const QString &Name)
{
    // Shapes drawn later cover earlier ones, so the order within each picture matters. A name that
    // matches no branch draws nothing and leaves the image as it was. Many edges lie on half units
    // so that, at 16 by 16, a line one unit wide fills one row of pixels instead of blurring over
    // two.
    P.setRenderHint(QPainter::Antialiasing, true);
    const QPen Outline(QColor(80, 80, 80), 1);
    // A sheet with its top right corner cut by 3 units; the two lines at the end draw the fold.
    auto Page = [&](QRectF R) {
        QPainterPath Path;
        Path.moveTo(R.left(), R.top());
        Path.lineTo(R.right() - 3, R.top());
        Path.lineTo(R.right(), R.top() + 3);
        Path.lineTo(R.right(), R.bottom());
        Path.lineTo(R.left(), R.bottom());
        Path.closeSubpath();
        P.setPen(Outline);
        P.setBrush(Qt::white);
        P.drawPath(Path);
        P.drawLine(QPointF(R.right() - 3, R.top()), QPointF(R.right() - 3, R.top() + 3));
        P.drawLine(QPointF(R.right() - 3, R.top() + 3), QPointF(R.right(), R.top() + 3));
    };
    if (Name == "document-new") {
        Page(QRectF(3.5, 1.5, 10, 13));
        P.setPen(QPen(QColor(230, 160, 0), 1.5));
        P.drawLine(QPointF(6, 9), QPointF(11, 9));
        P.drawLine(QPointF(8.5, 6.5), QPointF(8.5, 11.5));
    } else if (Name == "document-open") {
        P.setPen(QPen(QColor(150, 100, 20), 1));
        P.setBrush(QColor(235, 190, 90));
        P.drawRect(QRectF(1.5, 4.5, 13, 9));
        P.drawRect(QRectF(1.5, 3.0, 5, 1.5));
        P.setBrush(QColor(250, 215, 125));
        QPainterPath Flap;
        Flap.moveTo(3.5, 7.5);
        Flap.lineTo(15.0, 7.5);
        Flap.lineTo(13.5, 13.5);
        Flap.lineTo(1.5, 13.5);
        Flap.closeSubpath();
        P.drawPath(Flap);
    } else if (Name == "document-save" || Name == "document-save-as") {
        P.setPen(QPen(QColor(30, 60, 120), 1));
        P.setBrush(QColor(60, 110, 190));
        P.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        P.setBrush(Qt::white);
        P.drawRect(QRectF(4.5, 1.5, 7, 5));
        P.setBrush(QColor(200, 200, 200));
        P.drawRect(QRectF(4.5, 9.5, 7, 5));
        // Both save icons share the disk; this one gets a green bar on top.
        if (Name == "document-save-as") {
            P.setPen(QPen(QColor(0, 140, 60), 2));
            P.drawLine(QPointF(9, 12), QPointF(15, 12));
        }
    } else if (Name == "document-print") {
        P.setPen(Outline);
        P.setBrush(Qt::white);
        P.drawRect(QRectF(4.5, 1.5, 7, 5));
        P.setBrush(QColor(150, 150, 150));
        P.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
        P.setBrush(Qt::white);
        P.drawRect(QRectF(4.5, 10.5, 7, 4));
        P.setPen(QPen(QColor(0, 160, 0), 1));
        P.drawPoint(QPointF(12.5, 8.5));
    } else if (Name == "media-playback-start") {
        QPainterPath Play;
        Play.moveTo(4, 2);
        Play.lineTo(14, 8);
        Play.lineTo(4, 14);
        Play.closeSubpath();
        P.setPen(QPen(QColor(20, 110, 30), 1));
        P.setBrush(QColor(50, 170, 60));
        P.drawPath(Play);
    } else if (Name == "preferences-system") {
        QPainterPath Gear;
        const double Pi = 3.14159265358979;
        for (int I = 0; I < 16; ++I) {
            // Sixteen points, 22.5 degrees apart, go round the centre in pairs: points 0 and 1 at
            // radius 7, 2 and 3 at radius 5, then 7 again, which makes four teeth.
            const double A = I * Pi / 8;
            const double R = (I / 2) % 2 == 0 ? 7.0 : 5.0;
            const QPointF At(8 + R * std::cos(A), 8 + R * std::sin(A));
            if (I == 0)
                Gear.moveTo(At);
            else
                Gear.lineTo(At);
        }
        Gear.closeSubpath();
        // The circle lies in the same path as the outline, so the path's odd-even fill leaves it
        // as a hole.
        Gear.addEllipse(QPointF(8, 8), 2.2, 2.2);
        P.setPen(QPen(QColor(60, 60, 60), 1));
        P.setBrush(QColor(140, 140, 150));
        P.drawPath(Gear);
    } else if (Name == "help-contents" || Name == "help-browser") {
        P.setPen(QPen(QColor(20, 60, 140), 1));
        P.setBrush(QColor(50, 110, 200));
        P.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        // The question mark is drawn, not written: a bold face would be
        // loaded for this one glyph as the program starts.
        QPainterPath Hook;
        Hook.moveTo(5.7, 6.2);
        Hook.cubicTo(5.7, 3.4, 10.3, 3.4, 10.3, 5.9);
        Hook.cubicTo(10.3, 7.6, 8.0, 7.7, 8.0, 9.5);
        P.setPen(QPen(Qt::white, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        P.setBrush(Qt::NoBrush);
        P.drawPath(Hook);
        P.setPen(Qt::NoPen);
        P.setBrush(Qt::white);
        P.drawEllipse(QPointF(8.0, 12.0), 1.1, 1.1);
    } else if (Name == "edit-copy") {
        Page(QRectF(1.5, 1.5, 8, 10));
        // Overlaps the first sheet and hides its lower right part.
        Page(QRectF(6.5, 4.5, 8, 10));
    }
}

} // namespace

TImageList::TImageList(TComponent *AOwner) : TComponent(AOwner) {}

TImageList::~TImageList() = default;

void TImageList::SetSize(int32_t AWidth, int32_t AHeight)
{
    // A negative size counts as 0. The list is emptied even when the size stays the same, and
    // pointers obtained from Image are then no longer valid.
    FWidth = AWidth > 0 ? AWidth : 0;
    FHeight = AHeight > 0 ? AHeight : 0;
    Clear();
}

int32_t TImageList::Add(const TBitmap *Source)
{
    auto Copy = std::make_unique<TBitmap>(FWidth, FHeight);
    QImage Pixels(FWidth, FHeight, QImage::Format_ARGB32);
    // White stays wherever the source does not reach: a smaller source leaves it at the right and
    // bottom, a null one gives a blank entry that still takes an index. A larger source is
    // cropped, not scaled.
    Pixels.fill(Qt::white);
    if (Source) {
        QPainter P(&Pixels);
        P.drawImage(0, 0, QtBridge::Image(*Source));
    }
    QtBridge::SetImage(*Copy, Pixels);
    FImages.push_back(std::move(Copy));
    return Count() - 1;
}

int32_t TImageList::AddStock(const AnsiString &IconName, bool Disabled, bool *Themed)
{
    const QString Name = QString::fromStdString(IconName);
    QImage Pixels(FWidth, FHeight, QImage::Format_ARGB32);
    Pixels.fill(Qt::transparent);
    // An empty name is not looked up in the theme and ends as a transparent picture.
    const bool FromTheme = !Name.isEmpty() && QIcon::hasThemeIcon(Name);
    if (FromTheme) {
        const QPixmap Picture = QIcon::fromTheme(Name).pixmap(
            QSize(FWidth, FHeight), Disabled ? QIcon::Disabled : QIcon::Normal);
        QPainter P(&Pixels);
        // Drawn to fill the whole cell, since a theme may return a pixmap smaller than the size
        // asked for.
        P.drawPixmap(QRect(0, 0, FWidth, FHeight), Picture);
    } else {
        {
            // The inner block ends the painter before the loop below reads and changes the pixels.
            QPainter P(&Pixels);
            // Maps the 16 unit grid onto the list's size: a width of 24 scales by 1.5.
            P.scale(FWidth / 16.0, FHeight / 16.0);
            DrawStock(P, Name);
        }
        if (Disabled) {
            // Grey and faint, as the window system draws a disabled icon.
            for (int Y = 0; Y < Pixels.height(); ++Y)
                for (int X = 0; X < Pixels.width(); ++X) {
                    const QRgb C = Pixels.pixel(X, Y);
                    // Pulls the grey two thirds of the way to 200, so black becomes 133 and white
                    // 218. Halving the alpha turns 255 into 127 and keeps clear pixels clear.
                    const int G = (qGray(C) + 2 * 200) / 3;
                    Pixels.setPixel(X, Y, qRgba(G, G, G, qAlpha(C) / 2));
                }
        }
    }
    // Themed may be null. It is set to false for the built-in drawings, and also when the name
    // matched none of them.
    if (Themed)
        *Themed = FromTheme;
    auto Copy = std::make_unique<TBitmap>(FWidth, FHeight);
    QtBridge::SetImage(*Copy, Pixels);
    FImages.push_back(std::move(Copy));
    return Count() - 1;
}

const TBitmap *TImageList::Image(int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    // The list keeps ownership; the bitmap lives until Clear, SetSize or the end of the list, and
    // adding more pictures does not move it.
    return FImages[static_cast<size_t>(Index)].get();
}

void TImageList::Clear() { FImages.clear(); }
