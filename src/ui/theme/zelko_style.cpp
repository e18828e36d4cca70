/*
 * Lays out, hit-tests and paints scroll bars as a bare thumb on a full-length track, sets the
 * character that hides passwords, and hands the rest to the base style. Layout, hit test and
 * painting take their rectangles from one shared computation on the style option, so a click
 * reaches what is seen. Nothing is kept between calls. A change of the geometry belongs in that
 * computation, or the three would disagree.
 */
#include "ui/theme/zelko_style.h"

#include "ui/theme/palette.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace zelko {

namespace {

// The thumb, the track before it and the track after it of a scroll bar whose
// whole rectangle is its track.
struct ScrollBarParts
{
    QRect thumb;
    QRect before;
    QRect after;
};

ScrollBarParts scrollBarParts(const QStyleOptionSlider &bar)
{
    const QRect track = bar.rect;
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const int length = horizontal ? track.width() : track.height();
    // Widened before the subtraction: a range from -2000000000 to 2000000000 would overflow an
    // int.
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int thumbLength = length;
    if (range > 0) {
        // With page 100, range 300 and a 200 px track the thumb is 100 * 200 / 400 = 50 px. A page
        // step of 0 counts as 1, which keeps the divisor positive.
        const qint64 page = qMax(1, bar.pageStep);
        thumbLength = int(page * length / (range + page));
        // On a track shorter than the minimum, say 10 px, the lower bound drops to 10 as well, so
        // the thumb fills the track and does not stick out.
        thumbLength = qBound(qMin(ZelkoStyle::kScrollBarThumbMin, length), thumbLength, length);
    }
    // The thumb travels over what it leaves free: 150 px in that example, so position 150 of 0 to
    // 300 gives an offset of 75. upsideDown measures from the other end.
    const int offset = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                       length - thumbLength, bar.upsideDown);
    ScrollBarParts parts;
    if (horizontal) {
        parts.thumb = QRect(track.left() + offset, track.top(), thumbLength, track.height());
        parts.before = QRect(track.left(), track.top(), offset, track.height());
        // QRect::right() is left + width - 1. On a track from 0 to 199 a thumb at 75, 50 px wide,
        // ends at 124, so this part starts at 125 and is 199 - 124 = 75 px wide.
        parts.after = QRect(parts.thumb.right() + 1, track.top(), track.right() - parts.thumb.right(), track.height());
    } else {
        parts.thumb = QRect(track.left(), track.top() + offset, track.width(), thumbLength);
        parts.before = QRect(track.left(), track.top(), track.width(), offset);
        parts.after = QRect(track.left(), parts.thumb.bottom() + 1, track.width(), track.bottom() - parts.thumb.bottom());
    }
    return parts;
}

} // namespace

ZelkoStyle::ZelkoStyle(QStyle *base) : QProxyStyle(base)
{
}

int ZelkoStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return kScrollBarExtent;
    case PM_ScrollBarSliderMin:
        return kScrollBarThumbMin;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ZelkoStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return kPasswordCharacter;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect ZelkoStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                 const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const ScrollBarParts parts = scrollBarParts(*bar);
    switch (subControl) {
    case SC_ScrollBarSlider:
        return parts.thumb;
    case SC_ScrollBarSubPage:
        return parts.before;
    case SC_ScrollBarAddPage:
        return parts.after;
    case SC_ScrollBarGroove:
        return bar->rect;
    default: // no arrow buttons, no first/last buttons
        return {};
    }
}

QStyle::SubControl ZelkoStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                                     const QPoint &position, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::hitTestComplexControl(control, option, position, widget);
    const ScrollBarParts parts = scrollBarParts(*bar);
    if (parts.thumb.contains(position))
        return SC_ScrollBarSlider;
    if (parts.before.contains(position))
        return SC_ScrollBarSubPage;
    if (parts.after.contains(position))
        return SC_ScrollBarAddPage;
    // The three parts tile the track, so this is left for points outside it.
    return SC_None;
}

void ZelkoStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // A transparent track; only the thumb is drawn, and only when there is
    // something to scroll.
    if (bar->maximum <= bar->minimum)
        return;
    const QRect thumb = scrollBarParts(*bar).thumb;
    // The pen, brush and render hint set here must not leak into what is painted next with this
    // painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(theme::scrollThumb());
    painter->drawRoundedRect(QRectF(thumb), 3, 3);
    painter->restore();
}

} // namespace zelko
