/*
 * Composes member pictures into one rounded square. paint() filters the URLs with shownUrls(),
 * then draws a group icon for none, one full-size picture for a single URL, or the tiles that
 * layout() places for two to nine. Pictures come from the TileSource callback at paint time, and a
 * null one is replaced by a person icon. The widget holds only the URLs, size and callback and
 * calls the same static paint().
 */
#include "ui/components/group_avatar_grid.h"

#include "ui/theme/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace zelko {

QStringList GroupAvatarGrid::shownUrls(const QStringList &avatarUrls)
{
    QStringList urls;
    for (const QString &url : avatarUrls) {
        // Empty URLs are skipped before counting, so they never use up one of the nine places.
        // Order and duplicates are kept.
        if (url.isEmpty())
            continue;
        urls.append(url);
        if (urls.size() == 9)
            break;
    }
    return urls;
}

QList<GroupAvatarGrid::Tile> GroupAvatarGrid::layout(const QStringList &urls, qreal size)
{
    const int n = int(urls.size());
    QList<Tile> tiles;
    if (n < 2)
        return tiles;
    const int columns = n <= 4 ? 2 : 3;
    // Gaps are taken off before dividing: size 47 with three columns gives (47 - 2) / 3 = 15 per
    // tile and a step of 16, so the tiles start at 0, 16 and 32.
    const qreal edge = (size - (columns - 1) * kSpacing) / columns;
    const qreal step = edge + kSpacing;
    if (n == 2) {
        const qreal top = (size - edge) / 2;
        tiles.append({QRectF(0, top, edge, edge), urls[0]});
        tiles.append({QRectF(step, top, edge, edge), urls[1]});
        return tiles;
    }
    // Three tiles form a pyramid: one centred on top, two below.
    if (n == 3) {
        tiles.append({QRectF((size - edge) / 2, 0, edge, edge), urls[0]});
        tiles.append({QRectF(0, step, edge, edge), urls[1]});
        tiles.append({QRectF(step, step, edge, edge), urls[2]});
        return tiles;
    }
    // Rows that do not fill the height are centred. Five URLs at size 47 make two rows of 15, 31
    // high with the gap, so top is (47 - 31) / 2 = 8.
    const int rows = n <= 4 ? 2 : (n <= 6 ? 2 : 3);
    const qreal top = (size - (rows * edge + (rows - 1) * kSpacing)) / 2;
    for (int i = 0; i < rows * columns; ++i) {
        const QRectF rect((i % columns) * step, top + (i / columns) * step, edge, edge);
        // The grid is always filled: with five URLs the sixth cell gets an empty URL, which
        // paint() draws as a blank tile.
        tiles.append({rect, i < n ? urls[i] : QString()});
    }
    return tiles;
}

void GroupAvatarGrid::paintPersonIcon(QPainter &painter, const QPointF &centre, qreal height, bool group)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::onAccent());
    auto person = [&](QPointF c, qreal h) {
        const qreal head = h * 0.42;
        painter.drawEllipse(QRectF(c.x() - head / 2, c.y() - h / 2, head, head));
        QPainterPath body;
        const QRectF shoulders(c.x() - h * 0.38, c.y() - h / 2 + head * 1.08, h * 0.76, h * 0.9);
        body.moveTo(shoulders.left(), c.y() + h / 2);
        // Starting at the left (180 degrees) and sweeping -180 goes clockwise over the top, so
        // only the ellipse's upper half forms the shoulders.
        body.arcTo(shoulders, 180, -180);
        body.closeSubpath();
        painter.drawPath(body);
    };
    if (group) {
        // Two people at 0.8 of the height are shifted 0.22 of it to either side, so they overlap
        // into one white shape.
        person(centre + QPointF(height * 0.22, 0), height * 0.8);
        person(centre - QPointF(height * 0.22, 0), height * 0.8);
    } else {
        person(centre, height);
    }
    painter.restore();
}

void GroupAvatarGrid::paint(QPainter &painter, const QRectF &rect, const QStringList &avatarUrls,
                            const TileSource &tiles)
{
    const QStringList urls = shownUrls(avatarUrls);
    const qreal size = rect.width();
    QPainterPath clip;
    clip.addRoundedRect(rect, kBorderRadius, kBorderRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // This replaces any clip the caller had set, until restore() brings it back.
    painter.setClipPath(clip);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    auto drawTile = [&](const QRectF &tile, const QString &url) {
        if (url.isEmpty()) {
            painter.fillRect(tile, theme::cardSurface());
            return;
        }
        // The edge is asked for in device pixels: a tile 20 wide on a screen with ratio 2 requests
        // 40, which keeps the picture sharp.
        const QPixmap picture = tiles ? tiles(url, qRound(tile.width() * dpr)) : QPixmap();
        if (picture.isNull()) {
            painter.fillRect(tile, theme::emptyAvatarTile());
            paintPersonIcon(painter, tile.center(), tile.height() * 0.55, false);
        } else {
            painter.drawPixmap(tile, picture, QRectF(picture.rect()));
        }
    };
    if (urls.isEmpty()) {
        painter.fillRect(rect, theme::emptyGroupAvatar());
        paintPersonIcon(painter, rect.center(), size * 0.55, true);
    } else if (urls.size() == 1) {
        drawTile(rect, urls.first());
    } else {
        // The background is painted first and shows through the one-unit gaps between the tiles.
        painter.fillRect(rect, theme::groupAvatarGaps());
        // layout() works from the origin, so each tile is moved to the rectangle's corner here.
        for (const Tile &tile : layout(urls, size))
            drawTile(tile.rect.translated(rect.topLeft()), tile.url);
    }
    painter.restore();
}

GroupAvatarGrid::GroupAvatarGrid(QStringList avatarUrls, qreal size, TileSource tiles, QWidget *parent)
    : QWidget(parent), m_urls(std::move(avatarUrls)), m_size(size), m_tiles(std::move(tiles))
{
    setFixedSize(sizeHint());
    setAccessibleName(tr("群头像"));
}

QSize GroupAvatarGrid::sizeHint() const
{
    // Rounded up so that a fractional size is not cut off: 36.5 gives a 37-pixel widget.
    return QSize(qCeil(m_size), qCeil(m_size));
}

void GroupAvatarGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, m_size, m_size), m_urls, m_tiles);
}

} // namespace zelko
