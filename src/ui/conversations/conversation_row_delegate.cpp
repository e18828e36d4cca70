/*
 * Paints one conversation row: background, bottom line, avatar with online dot and unread badge,
 * then two lines of text. paint asks the view for what varies with interaction (dragged or not,
 * the colour at this moment of a fade), while paintRow takes its content from the model's roles
 * and never consults the view. Space for the items at the right edge is set aside first; the text
 * runs then fill the rest from left to right, each drawRun giving the x where the next one starts.
 */
#include "ui/conversations/conversation_row_delegate.h"

#include "ui/conversations/conversation_list_model.h"
#include "ui/conversations/conversation_list_view.h"
#include "ui/components/list_icons.h"
#include "ui/components/head_view.h"
#include "ui/special_text/peer_text.h"
#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace zelko {

namespace {

const QColor kNameColour = theme::rowName();
const QColor kTimeColour = theme::rowTime();
const QColor kSummaryColour = theme::rowSummary();
const QColor kMentionColour = theme::rowMention();
const QColor kBorderColour = theme::rowOutline();
const QColor kBadgeColour = theme::unreadBadge();
const QColor kOnlineColour = theme::onlineDot();

QFont sized(const QFont &base, int pixels)
{
    QFont font = base;
    font.setPixelSize(pixels);
    return font;
}

// Characters of a name or summary read for a line that is elided anyway.
constexpr qsizetype kRunChars = 500;

// Draws `text` from `x` on the baseline band `band`, at most `maxWidth` wide
// (elided, and made safe to draw: a peer's text cannot reorder itself or the
// runs after it); returns the x after it.
int drawRun(QPainter &painter, int x, const QRect &band, const QString &text, const QColor &colour, int maxWidth)
{
    // Returning x unchanged lets callers chain runs without checking for empty text or a full
    // line; a negative width is harmless too.
    if (text.isEmpty() || maxWidth <= 0)
        return x;
    const QFontMetrics metrics(painter.font());
    // The text is cut first, so a huge message costs little, and cleaned before it is measured, so
    // the width belongs to the text really drawn.
    const QString shown = metrics.elidedText(PeerText::safeName(text.left(kRunChars)), Qt::ElideRight, maxWidth);
    painter.setPen(colour);
    // Short text takes only its own width: from x 80 with 100 allowed, text 40 wide returns 120,
    // and longer text returns at most 180.
    const int width = qMin(maxWidth, metrics.horizontalAdvance(shown));
    painter.drawText(QRect(x, band.top(), width, band.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     shown);
    return x + width;
}

} // namespace

// The view is also the QObject parent, so it deletes the delegate.
ConversationRowDelegate::ConversationRowDelegate(AvatarCache &avatars, ConversationListView &view)
    : QStyledItemDelegate(&view), m_avatars(avatars), m_view(view)
{
}

QSize ConversationRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}

void ConversationRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QString id = index.data(ConversationListModel::ConversationIdRole).toString();
    painter->save();
    // The opacity is set between save and restore, so it fades this whole row but not the next
    // one.
    if (m_view.isDragged(id))
        painter->setOpacity(0.3); // the row left in place while it is dragged
    paintRow(*painter, option.rect, index, m_view.backgroundOf(id, index.data(ConversationListModel::PinnedRole).toBool()));
    painter->restore();
}

void ConversationRowDelegate::paintRow(QPainter &painter, const QRect &rect, const QModelIndex &index,
                                       const QColor &background) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, background);
    // QRect::bottom() is the last pixel row inside the rectangle, so the line stays within the
    // row. It must follow the background fill, which would cover it.
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), kBorderColour);

    // Avatar with badge and online dot.
    const QRectF avatar(rect.left() + 12, rect.top() + (rect.height() - kAvatarSize) / 2.0, kAvatarSize, kAvatarSize);
    if (index.data(ConversationListModel::FolderRole).toBool()) {
        ListIcons::paintFolderAvatar(painter, avatar);
    } else {
        HeadView::paint(painter, avatar, index.data(ConversationListModel::FaceUrlRole).toString(),
                        index.data(ConversationListModel::GroupIdRole).toString(), m_avatars);
    }
    if (index.data(ConversationListModel::OnlineRole).toBool()) {
        // The 10-pixel dot starts 8.5 before the avatar's corner and so sticks out 1.5 to the
        // right and below.
        const QRectF dot(avatar.right() - 8.5, avatar.bottom() - 8.5, 10, 10);
        painter.setPen(QPen(theme::onAccent(), 1.5));
        painter.setBrush(kOnlineColour);
        painter.drawRoundedRect(dot, 5, 5);
    }
    const int unread = index.data(ConversationListModel::UnreadRole).toInt();
    if (unread > 0) {
        const QFont badgeFont = sized(painter.font(), 10);
        const QString count = QString::number(unread);
        // At least 16 wide, equal to the height, so a single digit sits in a circle. Text 6 wide
        // gives 16; text 18 wide gives a 26-wide pill. The count is not capped, and the badge
        // grows evenly to both sides of the avatar's right edge.
        const int width = qMax(16, QFontMetrics(badgeFont).horizontalAdvance(count) + 8);
        const QRectF badge(avatar.right() - width / 2.0, avatar.top() - 6, width, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBadgeColour);
        painter.drawRoundedRect(badge, 8, 8);
        painter.setFont(badgeFont);
        painter.setPen(theme::onAccent());
        painter.drawText(badge, Qt::AlignCenter, count);
    }

    // First line: name and time.
    const int textLeft = int(avatar.right()) + 12;
    const int right = rect.right() - 12;
    const QRect firstLine(textLeft, rect.top() + 14, right - textLeft, 20);
    painter.setFont(sized(painter.font(), 10));
    const QString time = index.data(ConversationListModel::TimeRole).toString();
    const int timeWidth = QFontMetrics(painter.font()).horizontalAdvance(time);
    painter.setPen(kTimeColour);
    painter.drawText(QRect(right - timeWidth, firstLine.top(), timeWidth, firstLine.height()),
                     Qt::AlignVCenter | Qt::AlignRight, time);
    painter.setFont(sized(painter.font(), 13));
    drawRun(painter, textLeft, firstLine, index.data(ConversationListModel::NameRole).toString(), kNameColour,
            firstLine.width() - timeWidth - 8);

    // Second line.
    const QRect secondLine(textLeft, rect.top() + 38, right - textLeft, 18);
    const bool muted = index.data(ConversationListModel::MutedRole).toBool();
    // A muted row gives up 18 pixels at the right: 14 for the icon drawn at the end and a gap of
    // 4.
    const int end = muted ? right - 18 : right;
    painter.setFont(sized(painter.font(), 12));
    int x = textLeft;
    const QString member = index.data(ConversationListModel::LatestMemberNameRole).toString();
    // The sender may use at most half of the line, so some of the message stays visible. The colon
    // is part of the elided run and disappears with a name that is too long.
    if (!member.isEmpty())
        x = drawRun(painter, x, secondLine, member + QStringLiteral(": "), kSummaryColour, (end - x) / 2);
    const int mention = index.data(ConversationListModel::MentionRole).toInt();
    // The value 3 draws both markers, this one first; 1 and 2 draw one each, and other values
    // none.
    if (mention == 1 || mention == 3)
        x = drawRun(painter, x, secondLine, QStringLiteral("[有人@我]"), kMentionColour, end - x);
    if (mention == 2 || mention == 3)
        x = drawRun(painter, x, secondLine, QStringLiteral("[@所有人]"), kMentionColour, end - x);
    QString summary = index.data(ConversationListModel::SummaryRole).toString();
    if (index.data(ConversationListModel::DraftRole).toBool()) {
        x = drawRun(painter, x, secondLine, ConversationRowText::kDraftMarker, theme::draftRed(), end - x);
        // The marker was just drawn in its own colour, so it is cut from the summary to avoid
        // showing it twice. The cut goes by length alone: the model must begin the summary with
        // the marker whenever DraftRole is set.
        summary.remove(0, ConversationRowText::kDraftMarker.size());
    }
    drawRun(painter, x, secondLine, summary, kSummaryColour, end - x);
    if (muted)
        ListIcons::paintNotificationsOff(painter, QRectF(right - 14, secondLine.center().y() - 7, 14, 14), kTimeColour);
    painter.restore();
}

} // namespace zelko
