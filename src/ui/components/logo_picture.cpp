/*
 * Picks one of two raw pixel resources by screen density and wraps its bytes in an image.
 */
#include "ui/components/logo_picture.h"

#include <QByteArray>
#include <QResource>

namespace zelko {

QImage logoPicture(qreal devicePixelRatio)
{
    constexpr int kSide = 160;
    const bool dense = devicePixelRatio > 1.0;
    const int side = dense ? 2 * kSide : kSide;
    // An uncompressed resource: the bytes stay in the program's data.
    const QByteArray pixels =
        QResource(dense ? QStringLiteral(":/assets/zelko@2x.rgba") : QStringLiteral(":/assets/zelko.rgba"))
            .uncompressedData();
    // A missing resource gives no bytes and is caught here too; the small picture needs exactly
    // 160 × 160 × 4 = 102400 bytes.
    if (pixels.size() != qsizetype(side) * side * 4)
        return {};
    return QImage(reinterpret_cast<const uchar *>(pixels.constData()), side, side,
                  QImage::Format_RGBA8888_Premultiplied);
}

} // namespace zelko
