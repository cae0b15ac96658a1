#include "platform/vcl/Resources.h"
#include "platform/vcl/private/QtBridge.h"

#include "platform/vcl/TBitmap.h"

#include <QCursor>
#include <QFile>
#include <QImage>
#include <QPixmap>

// The compiled pictures live in a static library: naming their start-up
// routine keeps the linker from dropping them. (Outside any namespace, where
// the routine is.)
static void EnsurePictures()
{
    static const bool Done = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)Done;
}

namespace {

QString PathOf(const AnsiString &Name)
{
    EnsurePictures();
    return QStringLiteral(":/pictures/") + QString::fromStdString(Name) + QStringLiteral(".png");
}

} // namespace

bool LoadBitmapResource(TBitmap &Bitmap, const AnsiString &Name)
{
    QImage Image(PathOf(Name));
    if (Image.isNull())
        return false;
    QtBridge::SetImage(Bitmap, Image);
    return true;
}

bool LoadCursorResource(TCursor Number, const AnsiString &Name, int32_t HotX, int32_t HotY)
{
    const QString Path = PathOf(Name);
    if (!QFile::exists(Path))
        return false;
    // Decoded when first shown; the pictures are compiled in, so one that
    // exists now still does then.
    QtBridge::SetCursorMaker(Number, [Path, HotX, HotY] {
        QPixmap Picture(Path);
        return Picture.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(Picture, HotX, HotY);
    });
    return true;
}
