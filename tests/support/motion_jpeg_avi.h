/*
 * Builds a whole AVI file in memory from nested length-prefixed chunks and writes it out in one
 * go. The frames are encoded first, because the headers need the size of the largest one; the
 * frame data and its index are then built side by side.
 */
#pragma once

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

// Writes a Motion-JPEG AVI of `frames` frames (solid colours) of the given
// size: the simplest video format the platform's decoders read.
inline bool writeMotionJpegAvi(const QString &path, QSize size, int frames, int fps = 10)
{
    QList<QByteArray> jpegs;
    for (int i = 0; i < frames; ++i) {
        QImage image(size, QImage::Format_RGB32);
        // The hue moves 40 degrees a frame, so frame 9 (360 % 360 = 0) has the colour of frame 0
        // again.
        image.fill(QColor::fromHsv((i * 40) % 360, 200, 220));
        QPainter(&image).fillRect(0, 0, size.width() / 2, size.height() / 2, Qt::black);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPG", 90))
            return false;
        jpegs << buffer.data();
    }

    auto u32 = [](quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; };
    auto u16 = [](quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; };
    // The length leaves out the padding byte that keeps chunks on even offsets: 5 bytes of data
    // are stored as length 5 followed by 6 bytes.
    auto chunk = [&](const QByteArray &id, QByteArray data) {
        const quint32 length = quint32(data.size());
        if (data.size() % 2)
            data.append('\0');
        return id + u32(length) + data;
    };
    auto list = [&](const QByteArray &type, const QByteArray &data) { return chunk("LIST", type + data); };
    const quint32 w = quint32(size.width()), h = quint32(size.height());
    quint32 largest = 0;
    for (const QByteArray &jpeg : jpegs)
        largest = qMax(largest, quint32(jpeg.size()));

    // Microseconds per frame come first: 10 fps gives 100000. `fps` must not be 0.
    const QByteArray avih = u32(1000000 / fps) + u32(0) + u32(0) + u32(0x10) + u32(quint32(frames)) + u32(0)
        + u32(1) + u32(largest) + u32(w) + u32(h) + QByteArray(16, 0);
    const QByteArray strh = QByteArray("vidsMJPG") + u32(0) + u16(0) + u16(0) + u32(0) + u32(1) + u32(quint32(fps))
        + u32(0) + u32(quint32(frames)) + u32(largest) + u32(0xFFFFFFFF) + u32(0)
        + u16(0) + u16(0) + u16(quint16(w)) + u16(quint16(h));
    const QByteArray strf = u32(40) + u32(w) + u32(h) + u16(1) + u16(24) + QByteArray("MJPG") + u32(w * h * 3)
        + u32(0) + u32(0) + u32(0) + u32(0);
    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));

    QByteArray movi = "movi";
    QByteArray index;
    for (const QByteArray &jpeg : jpegs) {
        // Offsets count from the "movi" tag, so the entry must be made before the frame is
        // appended. The first frame is at 4; after a 101-byte JPEG the next is at 4 + 8 + 102 =
        // 114.
        index += QByteArray("00dc") + u32(0x10) + u32(quint32(movi.size())) + u32(quint32(jpeg.size()));
        movi += chunk("00dc", jpeg);
    }
    const QByteArray riff = chunk("RIFF", QByteArray("AVI ") + hdrl + chunk("LIST", movi) + chunk("idx1", index));

    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(riff) == riff.size();
}
