#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace zelko {

// A QR Code symbol (ISO/IEC 18004) made by libqrencode from a text's UTF-8
// bytes: the smallest version that holds them, error correction level L.
class QrCode
{
public:
    // None when the text does not fit in any version (or encoding fails).
    static std::optional<QrCode> encode(const QString &text);

    int width() const { return m_width; } // modules per side
    bool isDark(int x, int y) const;

    // The symbol at `side` × `side` pixels: square black modules on a
    // transparent background, without quiet zone.
    QImage render(int side) const;

private:
    int m_width = 0;
    QByteArray m_modules; // row by row, one byte per module: 1 dark, 0 light
};

} // namespace zelko
