#pragma once

#include <QWidget>

#include <functional>

class QPainter;

namespace zelko {

class AvatarCache;

// The avatar of every list and card: the picture at the face URL (rounded
// corners, radius size / 10); for a group without a picture the grid of its
// members' faces, or else the packaged group picture; for a person without a
// picture nothing. Painted rows draw it with `paint`; the widget is the same
// drawing, redrawn when the picture arrives, and runs its tap action on a click.
class HeadView : public QWidget
{
    Q_OBJECT
public:
    HeadView(AvatarCache &avatars, QString faceUrl, qreal size, QString groupID = {},
             std::function<void()> onTap = {}, QWidget *parent = nullptr);

    // Draws the avatar of `faceUrl` / `groupID` into the square `rect`.
    static void paint(QPainter &painter, const QRectF &rect, const QString &faceUrl, const QString &groupID,
                      AvatarCache &avatars);
    // The packaged group picture (a grey square with the group icon).
    static void paintGroupPicture(QPainter &painter, const QRectF &rect);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    AvatarCache &m_avatars;
    QString m_faceUrl;
    qreal m_size;
    QString m_groupID;
    std::function<void()> m_onTap;
};

} // namespace zelko
