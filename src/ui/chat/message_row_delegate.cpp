/*
 * Draws a chat message as one row and reports the row's height, both from the model's roles for an
 * index. The two methods must agree on ShowTimeRole: sizeHint() reserves the strip for the time
 * separator and paint() takes the same height off the top. Within the line, painting narrows one
 * rectangle from both ends: time at the right, then the name at the left, then the summary in what
 * is left.
 */
#include "ui/chat/message_row_delegate.h"

#include "ui/chat/message_list_model.h"
#include "ui/theme/theme.h"

#include <QPainter>

namespace zelko {

namespace {

constexpr int kSidePadding = 16;
constexpr int kGap = 8;

} // namespace

QSize MessageRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A row with a separator asks for 32 + 26 = 58 pixels, a row without one for 32.
    const bool separator = index.data(MessageListModel::ShowTimeRole).toBool();
    return {option.rect.width(), kLineHeight + (separator ? kSeparatorHeight : 0)};
}

void MessageRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    QRect line = option.rect;
    QFont font = option.font;
    font.setPixelSize(13);
    painter->setFont(font);

    if (index.data(MessageListModel::ShowTimeRole).toBool()) {
        QRect separator = line;
        separator.setHeight(kSeparatorHeight);
        QFont small = font;
        small.setPixelSize(12);
        painter->setFont(small);
        painter->setPen(theme::subtitleColor());
        painter->drawText(separator, Qt::AlignCenter, index.data(MessageListModel::TimeRole).toString());
        painter->setFont(font);
        // Moving only the top edge keeps the bottom, so a 58-pixel row leaves 32 for the line. The
        // tint below then covers the message and not its separator.
        line.setTop(line.top() + kSeparatorHeight);
    }
    if (index.data(MessageListModel::HighlightRole).toBool())
        painter->fillRect(line, QColor(0xFF, 0xF1, 0xC2));

    const QFontMetrics metrics(font);
    QRect content = line.adjusted(kSidePadding, 0, -kSidePadding, 0);
    const QString time = index.data(MessageListModel::TimeRole).toString();
    const int timeWidth = metrics.horizontalAdvance(time);
    painter->setPen(theme::subtitleColor());
    painter->drawText(content, Qt::AlignRight | Qt::AlignVCenter, time);
    // The time's room is taken before the name is measured. In a row 400 wide with a time 40 wide,
    // content goes from 368 to 368 - 40 - 8 = 320, and the name may take 320 / 3 = 106.
    content.setRight(content.right() - timeWidth - kGap);

    const bool own = index.data(MessageListModel::OwnRole).toBool();
    QFont nameFont = font;
    nameFont.setBold(true);
    const QFontMetrics nameMetrics(nameFont);
    const QString name =
        nameMetrics.elidedText(index.data(MessageListModel::SenderRole).toString() + QStringLiteral(":"),
                               Qt::ElideRight, content.width() / 3);
    painter->setFont(nameFont);
    painter->setPen(own ? theme::brandBlue() : QColor(0x33, 0x33, 0x33));
    // drawText with a plain QString never interprets markup.
    painter->drawText(content, Qt::AlignLeft | Qt::AlignVCenter, name);
    // Advances by the elided name, so a short name leaves more room for the summary.
    content.setLeft(content.left() + nameMetrics.horizontalAdvance(name) + kGap);

    painter->setFont(font);
    painter->setPen(theme::textColor());
    // simplified() turns line breaks and runs of spaces into single spaces, which keeps a
    // multi-line message on its one line.
    const QString summary = metrics.elidedText(
        index.data(MessageListModel::SummaryRole).toString().simplified(), Qt::ElideRight, content.width());
    painter->drawText(content, Qt::AlignLeft | Qt::AlignVCenter, summary);
    painter->restore();
}

} // namespace zelko
