#pragma once

#include <QStyledItemDelegate>

namespace zelko {

class AvatarCache;
class ConversationListView;

// Paints one conversation row (70 high): the avatar with its unread badge and
// online dot, the name and time, the second line (folder member name, mention
// tags, summary, muted icon), on the row's background colour as its list view
// fades it (open, hot, pinned, plain). Every text is drawn as plain text.
class ConversationRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 70;
    static constexpr int kAvatarSize = 40;

    ConversationRowDelegate(AvatarCache &avatars, ConversationListView &view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Draws a row into `rect` (also the drag card's picture).
    void paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index, const QColor &background) const;

private:
    AvatarCache &m_avatars;
    ConversationListView &m_view;
};

} // namespace zelko
