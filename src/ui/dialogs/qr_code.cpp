#include "ui/dialogs/qr_code.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace zelko {

std::optional<QrCode> QrCode::encode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0: the smallest that holds the data. Bytes, so a NUL or any
    // other byte in the text is kept.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> symbol(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          QR_ECLEVEL_L),
        &QRcode_free);
    if (!symbol)
        return std::nullopt;
    QrCode code;
    code.m_width = symbol->width;
    code.m_modules.resize(qsizetype(symbol->width) * symbol->width);
    for (qsizetype i = 0; i < code.m_modules.size(); ++i)
        code.m_modules[i] = char(symbol->data[i] & 1); // bit 0: dark module
    return code;
}

bool QrCode::isDark(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_width)
        return false;
    return m_modules.at(qsizetype(y) * m_width + x) != 0;
}

QImage QrCode::render(int side) const
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (m_width == 0)
        return image;
    QPainter painter(&image);
    // Module edges on whole pixels: module i covers [i*side/width, (i+1)*side/width).
    const auto edge = [&](int i) { return int(qint64(i) * side / m_width); };
    for (int y = 0; y < m_width; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (isDark(x, y))
                painter.fillRect(QRect(QPoint(edge(x), edge(y)), QPoint(edge(x + 1) - 1, edge(y + 1) - 1)), Qt::black);
        }
    }
    return image;
}

} // namespace zelko
