#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPainter;

namespace zelko {

// The composed avatar of a group: up to nine member avatars in a 2- or
// 3-column grid on a light grey square with rounded corners. Drawing is a
// static function so that painted list rows use it directly; the widget is
// the same drawing for layouts.
class GroupAvatarGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kBorderRadius = 6;
    static constexpr qreal kSpacing = 1;

    // The picture of one member URL at the given tile edge (device pixels),
    // or a null pixmap while it cannot be shown.
    using TileSource = std::function<QPixmap(const QString &url, int edge)>;

    // One tile of the grid: where it goes and which URL it shows ("" = a white tile).
    struct Tile
    {
        QRectF rect;
        QString url;
    };

    // The non-empty URLs, at most the first nine.
    static QStringList shownUrls(const QStringList &avatarUrls);
    // The tiles for `urls` (already filtered) in a square of side `size`
    // placed at the origin; empty for fewer than two URLs.
    static QList<Tile> layout(const QStringList &urls, qreal size);
    // Draws the grid of `avatarUrls` into `rect` (a square).
    static void paint(QPainter &painter, const QRectF &rect, const QStringList &avatarUrls, const TileSource &tiles);
    // A white person (or, with `group`, two people) icon of the given height centred at `centre`.
    static void paintPersonIcon(QPainter &painter, const QPointF &centre, qreal height, bool group);

    GroupAvatarGrid(QStringList avatarUrls, qreal size, TileSource tiles, QWidget *parent = nullptr);

    QStringList avatarUrls() const { return m_urls; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_urls;
    qreal m_size;
    TileSource m_tiles;
};

} // namespace zelko
