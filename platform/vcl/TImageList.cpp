#include "platform/vcl/TImageList.h"
#include "platform/vcl/private/QtBridge.h"

#include "platform/vcl/TBitmap.h"

#include <QImage>
#include <QPainter>

TImageList::TImageList(TComponent *AOwner) : TComponent(AOwner) {}

TImageList::~TImageList() = default;

void TImageList::SetSize(int32_t AWidth, int32_t AHeight)
{
    FWidth = AWidth > 0 ? AWidth : 0;
    FHeight = AHeight > 0 ? AHeight : 0;
    Clear();
}

int32_t TImageList::Add(const TBitmap *Source)
{
    auto Copy = std::make_unique<TBitmap>(FWidth, FHeight);
    QImage Pixels(FWidth, FHeight, QImage::Format_ARGB32);
    Pixels.fill(Qt::white);
    if (Source) {
        QPainter P(&Pixels);
        P.drawImage(0, 0, QtBridge::Image(*Source));
    }
    QtBridge::SetImage(*Copy, Pixels);
    FImages.push_back(std::move(Copy));
    return Count() - 1;
}

const TBitmap *TImageList::Image(int32_t Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FImages[static_cast<size_t>(Index)].get();
}

void TImageList::Clear() { FImages.clear(); }
