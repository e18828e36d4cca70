/*
 * Serves as the target of a QPainter and keeps just the text that reaches it, dropping shapes and
 * pictures. The painter gets its engine from the device, the engine remembers the latest pen it is
 * told of, and each text item is then stored with that pen's colour and its own font's underline
 * flag. Texts pile up in paint order over the device's life, so a row that is to be read alone
 * needs a fresh device.
 */
#pragma once

// A paint device that keeps the texts painted on it, each with the pen and
// font it was drawn in, so that a test can read what a row really drew.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QTextItem>

struct DrawnText
{
    QString text;
    QColor color;
    bool underline = false;
};

class DrawnTextRecorder : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QList<DrawnText> &texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 4000;
        // Agrees with 4000 pixels at 96 dpi: 4000 / 96 * 25.4 is about 1058 mm.
        case PdmWidthMM:
        case PdmHeightMM:
            return 1058;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    struct Engine : QPaintEngine
    {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            // The state carries a meaningful pen only when this flag is set; otherwise the pen
            // kept from before still applies to the texts that follow.
            if (state.state() & QPaintEngine::DirtyPen)
                pen = state.pen();
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawRects(const QRectF *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override
        {
            texts.append({item.text(), pen.color(), item.font().underline()});
        }
        Type type() const override { return User; }

        QPen pen;
        QList<DrawnText> texts;
    };
    // Mutable because paintEngine() is const but must hand out a non-const engine that painting
    // then changes.
    mutable Engine m_engine;
};
