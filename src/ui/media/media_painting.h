#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace zelko::media {

// The grey broken-picture mark, `size` pixels square, centred on `centre`.
void paintBrokenPicture(QPainter &painter, const QPointF &centre, qreal size, const QColor &color);
// The busy spinner: an arc of stroke 2 in a `size` square, turned by `angle` degrees.
void paintSpinner(QPainter &painter, const QPointF &centre, qreal size, int angle);
// The play mark over a video preview: a circle 40 across, black at alpha 51
// with a white border 2, holding a white play arrow of size 24.
void paintPlayMark(QPainter &painter, const QPointF &centre);
// A white cross of `size` on a round button `diameter` across in `fill`,
// with an optional white ring.
void paintCloseMark(QPainter &painter, const QPointF &centre, qreal diameter, const QColor &fill, bool ring);

} // namespace zelko::media
