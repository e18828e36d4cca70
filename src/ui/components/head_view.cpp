/*
 * Draws an avatar by falling through a list of choices: the face picture, the grid of group
 * members, the plain group picture, or nothing for a person. Pictures and member lists are asked
 * of the AvatarCache at each paint, and the widget repaints on the cache's signals, so a picture
 * missing at first appears later. The cache is held by reference and must outlive the widget.
 */
#include "ui/components/head_view.h"

#include "ui/components/group_avatar_grid.h"
#include "ui/media/avatar_cache.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace zelko {

HeadView::HeadView(AvatarCache &avatars, QString faceUrl, qreal size, QString groupID, std::function<void()> onTap,
                   QWidget *parent)
    : QWidget(parent), m_avatars(avatars), m_faceUrl(std::move(faceUrl)), m_size(size), m_groupID(std::move(groupID)),
      m_onTap(std::move(onTap))
{
    setFixedSize(sizeHint());
    setAccessibleName(tr("头像"));
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
    // The URL is not compared, because the picture may belong to a member in the grid, whose URLs
    // the widget does not keep.
    connect(&m_avatars, &AvatarCache::avatarReady, this, [this](const QString &) { update(); });
    connect(&m_avatars, &AvatarCache::groupHeadsReady, this, [this](const QString &id) {
        if (id == m_groupID)
            update();
    });
}

QSize HeadView::sizeHint() const
{
    return QSize(qCeil(m_size), qCeil(m_size));
}

void HeadView::paintGroupPicture(QPainter &painter, const QRectF &rect)
{
    // An empty URL list makes the grid draw its group icon.
    GroupAvatarGrid::paint(painter, rect, {}, {});
}

void HeadView::paint(QPainter &painter, const QRectF &rect, const QString &faceUrl, const QString &groupID,
                     AvatarCache &avatars)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A face URL whose picture is still null falls through: a person then shows nothing and a
    // group shows the plain group picture, since members are looked up only without a face URL.
    if (!faceUrl.isEmpty()) {
        const QPixmap picture = avatars.avatar(faceUrl, qRound(rect.width() * dpr));
        if (!picture.isNull()) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            clip.addRoundedRect(rect, rect.width() / 10, rect.width() / 10);
            painter.setClipPath(clip);
            painter.drawPixmap(rect, picture, QRectF(picture.rect()));
            painter.restore();
            return;
        }
    }
    if (groupID.isEmpty())
        return; // a person without a picture: nothing
    // A group's member faces are fetched only when it has no face URL of its own.
    const std::optional<QStringList> members = faceUrl.isEmpty() ? avatars.groupHeads(groupID) : std::nullopt;
    // No answer and an empty member list are treated alike and end in the plain group picture.
    if (members && !members->isEmpty()) {
        GroupAvatarGrid::paint(painter, rect, *members,
                               [&avatars](const QString &url, int edge) { return avatars.avatar(url, edge); });
        return;
    }
    paintGroupPicture(painter, rect);
}

void HeadView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, m_size, m_size), m_faceUrl, m_groupID, m_avatars);
}

void HeadView::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the widget cancels the tap. Other buttons, and widgets without an action,
    // go to the base class.
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onTap();
    else
        QWidget::mouseReleaseEvent(event);
}

} // namespace zelko
