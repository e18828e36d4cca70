// Renders the product logo (an SVG drawn for this project) at build time to
// the pictures the client ships: "zelko.rgba" at 160 × 160 and "zelko@2x.rgba"
// at 320 × 320 for high-density screens, as raw premultiplied RGBA bytes (row
// by row, 4 bytes a pixel, in R, G, B, A order on every machine). The client
// shows them without parsing or decoding anything on start: an SVG costs a
// parse and a draw, and a PNG makes Qt scan every image-format plugin first.
//
// Usage: zelko_logo_renderer INPUT_SVG OUTPUT_DIR

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: zelko_logo_renderer INPUT_SVG OUTPUT_DIR\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    for (const auto &[size, name] : {std::pair{160, "zelko.rgba"}, std::pair{320, "zelko@2x.rgba"}}) {
        QImage image(size, size, QImage::Format_RGBA8888_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString path = out.filePath(QString::fromLatin1(name));
        QFile file(path);
        const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        if (image.bytesPerLine() != size * 4 || !file.open(QIODevice::WriteOnly) || file.write(pixels) != pixels.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
