#pragma once
// Small images drawn as text for pixel-by-pixel comparisons: one character
// per pixel, rows separated by '|'. A legend maps characters to colours.
#include <QImage>
#include <map>
#include <string>

#include "platform/vcl/TColor.h"

using Legend = std::map<char, TColor>;

inline const Legend &DefaultLegend()
{
    static const Legend L{
        {'.', clWhite},           {'#', clBlack}, {'r', clRed},     {'g', clLime},   {'b', clBlue},
        {'y', clYellow},          {'c', clAqua},  {'m', clFuchsia}, {'s', clSilver}, {'d', clGray},
        {'l', RGB(223, 223, 223)}};
    return L;
}

inline QImage MakeImage(int W, int H, TColor Fill = clWhite)
{
    QImage Image(W, H, QImage::Format_RGB32);
    Image.fill(ColorToPixel(Fill));
    return Image;
}

// The picture of Image; a pixel not in the legend shows as '?'.
inline std::string Picture(const QImage &Image, const Legend &L = DefaultLegend())
{
    std::string S;
    for (int Y = 0; Y < Image.height(); ++Y) {
        if (Y > 0)
            S += '|';
        for (int X = 0; X < Image.width(); ++X) {
            const TColor C = PixelToColor(Image.pixel(X, Y));
            char Ch = '?';
            for (const auto &[K, V] : L)
                if (V == C)
                    Ch = K;
            S += Ch;
        }
    }
    return S;
}

// An image from a picture.
inline QImage FromPicture(const std::string &P, const Legend &L = DefaultLegend())
{
    int W = 0, H = 1;
    for (size_t I = 0, Run = 0; I <= P.size(); ++I, ++Run)
        if (I == P.size() || P[I] == '|') {
            W = static_cast<int>(Run);
            Run = static_cast<size_t>(-1);
            if (I < P.size())
                ++H;
        }
    QImage Image = MakeImage(W, H);
    int X = 0, Y = 0;
    for (const char C : P) {
        if (C == '|') {
            ++Y;
            X = 0;
            continue;
        }
        Image.setPixel(X++, Y, ColorToPixel(L.at(C)));
    }
    return Image;
}
