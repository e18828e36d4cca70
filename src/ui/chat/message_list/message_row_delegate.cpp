/*
 * Measures and paints the rows of the message list. Row height, painting and hit testing go
 * through the same geometry() and textLayout(), so they agree on where things are. Heights are
 * cached by message ID for one width, laid-out texts by ID and text width; model changes and new
 * facts clear what they make stale. Painting reads only what is already there: a missing quote or
 * file state is reported to a handler through the event loop, and pictures that arrive later raise
 * picturesChanged.
 */
#include "ui/chat/message_list/message_row_delegate.h"

#include "common/time_utils.h"
#include "im/message_summary.h"
#include "im/member_name.h"
#include "im/records/custom_payloads.h"
#include "ui/chat/message_list/message_element_painter.h"
#include "ui/chat/message_list/message_list_model.h"
#include "ui/chat/message_list/preview_pictures.h"
#include "ui/components/head_view.h"
#include "ui/media/avatar_cache.h"
#include "ui/special_text/chat_special_text_span_builder.h"
#include "ui/special_text/peer_text.h"
#include "ui/special_text/special_text_layout.h"
#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace zelko {

namespace {

// Each layout is inserted at the default cost of 1, so this is the number of texts kept. The cache
// drops the least recently used one beyond that.
constexpr int kTextCacheEntries = 160;
const QColor kTimeColor = theme::messageCaption();
const QColor kTint = theme::selectedRowTint();

// ID and width together, such as "m1@320", so the same text laid out at two widths has two
// entries.
QString keyOf(const QString &msgID, int width)
{
    return msgID + u'@' + QString::number(width);
}

} // namespace

MessageRowDelegate::MessageRowDelegate(MessageListModel &model, Services services, QObject *parent)
    : QStyledItemDelegate(parent), m_model(model), m_services(services)
{
    m_texts.setMaxCost(kTextCacheEntries);
    m_previews = new PreviewPictures(services.media, this);
    connect(m_previews, &PreviewPictures::ready, this, &MessageRowDelegate::picturesChanged);
    if (services.avatars)
        connect(services.avatars, &AvatarCache::avatarReady, this, &MessageRowDelegate::picturesChanged);
    connect(&m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &top, const QModelIndex &bottom) { forget(top.row(), bottom.row()); });
    // Connected to the signal before the removal, because forget() reads the IDs from the rows,
    // which are gone afterwards.
    connect(&m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { forget(first, last); });
    connect(&m_model, &QAbstractItemModel::modelReset, this, &MessageRowDelegate::forgetAll);
}

MessageRowDelegate::~MessageRowDelegate() = default;

// Facts such as multiSelect change the text width and with it the heights, so both caches are
// emptied. The comparison first keeps them when the same facts are set again.
void MessageRowDelegate::setFacts(const MessageRowGeometry::Facts &facts)
{
    if (facts == m_facts)
        return;
    m_facts = facts;
    forgetAll();
}

// Zero, also the result of a negative width, means that no row width is set.
void MessageRowDelegate::setRowWidth(int width)
{
    m_rowWidth = std::max(0, width);
}

// The set row width is an upper limit. With 600 set, a rectangle of 620 gives 600, one of 500
// gives 500 and an empty one 600; with nothing set, an empty one gives 400. Applying it twice
// changes nothing, which matters because sizeHint, geometry and textLayout each pass their width
// through it.
int MessageRowDelegate::layoutWidth(int rectWidth) const
{
    if (m_rowWidth <= 0)
        return rectWidth > 0 ? rectWidth : 400;
    return rectWidth > 0 ? std::min(rectWidth, m_rowWidth) : m_rowWidth;
}

// Clamps the range to the rows that exist, so a signal with -1 or a row past the end reads nothing
// out of bounds.
void MessageRowDelegate::forget(int first, int last)
{
    for (int row = std::max(0, first); row <= last && row < m_model.rowCount(); ++row) {
        const QString &id = m_model.messageAt(row).message.msgID;
        m_heights.remove(id);
        // Laid-out texts stay valid: a message's text never changes under its ID.
    }
}

void MessageRowDelegate::forgetAll()
{
    m_heights.clear();
    m_texts.clear();
}

// Returns the cached layout of a row's text or builds it. The cache keeps ownership and may delete
// the layout on a later insert, so use the pointer at once and don't store it. A row without an ID
// is laid out anew on every call, which also replaces the layout of the previous such row of that
// width.
const SpecialTextLayout *MessageRowDelegate::textLayout(int row, int width) const
{
    const MessageData &data = m_model.messageAt(row);
    const int maxWidth = MessageRowGeometry::textWidthFor(layoutWidth(width), m_facts.multiSelect);
    const QString key = keyOf(data.message.msgID, maxWidth);
    if (!data.message.msgID.isEmpty()) {
        if (const SpecialTextLayout *cached = m_texts.object(key))
            return cached;
    }
    // Only the part a layout can show is read: a text of any length costs
    // the list the same.
    auto *layout = new SpecialTextLayout(
        ChatSpecialTextSpanBuilder::build(MessageRowGeometry::markedTextOf(data.message, SpecialTextLayout::kMaxChars)),
        MessageRowGeometry::font(14), maxWidth);
    // The cache owns it; a row without ID gets a slot under the empty key.
    m_texts.insert(key, layout);
    return layout;
}

// The text is measured through a callback, so it is laid out only if compute() asks for its size.
// The layout built here stays in the cache for paint() to draw.
MessageRowGeometry MessageRowDelegate::geometry(int row, int width) const
{
    width = layoutWidth(width);
    const MessageData &data = m_model.messageAt(row);
    return MessageRowGeometry::compute(data, m_facts, width, [&](int) {
        return textLayout(row, width)->size().toSize();
    });
}

QSize MessageRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = layoutWidth(option.rect.width());
    // The height cache holds one width only. Going from 600 to 500 empties it, since wrapped text
    // would have other heights.
    if (width != m_heightsWidth) {
        m_heights.clear();
        m_heightsWidth = width;
    }
    const QString &id = m_model.messageAt(index.row()).message.msgID;
    // Rows without an ID would share one entry and get each other's height, so theirs is worked
    // out each time.
    if (!id.isEmpty()) {
        if (const auto it = m_heights.constFind(id); it != m_heights.cend())
            return {width, *it};
    }
    const int height = geometry(index.row(), width).height;
    if (!id.isEmpty())
        m_heights.insert(id, height);
    return {width, height};
}

void MessageRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const MessageData &data = m_model.messageAt(row);
    const MessageRowGeometry g = geometry(row, option.rect.width());
    painter->save();
    // From here on everything is drawn in row coordinates, the ones the geometry uses. Each way
    // out must restore the painter, or the next row would be drawn shifted.
    painter->translate(option.rect.topLeft());
    painter->setRenderHint(QPainter::Antialiasing);

    if (!g.separator.isEmpty()) {
        painter->setFont(MessageRowGeometry::font(12));
        painter->setPen(kTimeColor);
        painter->drawText(g.separator, Qt::AlignCenter,
                          TimeUtils::formatKorvelStyle(QDateTime::fromSecsSinceEpoch(data.message.timestamp)));
    }
    // The tint leaves out the time separator: with a height of 100 and a separator of 30 it covers
    // y 30 to 100. It is painted before the contents so that they lie on top.
    if (index.data(MessageListModel::HighlightRole).toBool())
        painter->fillRect(QRect(0, g.separator.height(), option.rect.width(), g.height - g.separator.height()), kTint);

    if (g.kind == MessageRowGeometry::Kind::Line) {
        painter->setFont(MessageRowGeometry::font(12));
        painter->setPen(theme::systemText());
        // A plain QString: markup in a peer's text shows literally.
        painter->drawText(g.line, Qt::AlignHCenter | Qt::TextWordWrap, g.lineText);
        painter->restore();
        // A Line row ends here, without avatar, bubble or quote, and it never asks for lookups.
        return;
    }

    if (m_facts.multiSelect) {
        MessageElementPainter::paintCheckBox(*painter, g.checkBox, data.isSelected);
        if (data.isSelected)
            painter->fillRect(g.content, kTint);
    }
    if (m_services.avatars)
        HeadView::paint(*painter, g.avatar, data.message.faceUrl, {}, *m_services.avatars);
    if (!g.name.isEmpty()) {
        // The name is chosen by the peer, so it passes through safeName before it is painted;
        // without member info it stays empty.
        const QString name = data.message.groupMemberInfo ? PeerText::safeName(getName(*data.message.groupMemberInfo))
                                                          : QString();
        painter->setFont(MessageRowGeometry::font(12));
        painter->setPen(theme::systemText());
        painter->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(name, Qt::ElideRight, g.name.width()));
    }

    MessageElementPainter element{*painter, g, data.message, m_facts.selfUserId};
    switch (g.element) {
    case MessageRowGeometry::Element::Text: {
        element.paintBubbleBackground();
        // The ID must not be empty, or rows without one would match a selection that is empty too.
        // Unselected rows get the range 0 to 0.
        const bool selected = m_selection.msgID == data.message.msgID && !data.message.msgID.isEmpty();
        const SpecialTextLayout::Colors colors{g.own ? theme::onAccent() : theme::otherMessageText(),
                                               g.own ? theme::ownBubbleLink() : theme::bubbleLink(),
                                               g.own ? theme::ownSelection() : theme::otherSelection()};
        textLayout(row, option.rect.width())
            ->draw(*painter, g.textBox.topLeft(), colors, selected ? m_selection.anchor : 0,
                   selected ? m_selection.cursor : 0);
        break;
    }
    case MessageRowGeometry::Element::Image:
    case MessageRowGeometry::Element::Video: {
        const MediaSource source = MessageElementPainter::previewSourceOf(data.message, m_facts.sentFiles);
        // May come back empty while the picture is loading; ready then triggers a new paint. The
        // failed look is used only when there is no source or loading has failed.
        const QImage picture = m_previews->picture(source, g.element_.size());
        element.paintPreview(picture, source.isNone() || m_previews->hasFailed(source));
        break;
    }
    case MessageRowGeometry::Element::File:
        element.paintFileCard(data.fileState, m_spinnerAngle);
        break;
    case MessageRowGeometry::Element::Sound:
        element.paintSound();
        break;
    case MessageRowGeometry::Element::NameCard:
        element.paintNameCard(m_services.avatars);
        break;
    case MessageRowGeometry::Element::Call:
        element.paintCall();
        break;
    case MessageRowGeometry::Element::CustomText:
        element.paintCustomText();
        break;
    case MessageRowGeometry::Element::Merged:
        element.paintMerged();
        break;
    case MessageRowGeometry::Element::None:
        break;
    }
    if (data.quotedMessage)
        element.paintQuote(*data.quotedMessage);
    painter->restore();

    // Lookups the row needs are queued, never run from painting.
    const bool needsQuote = !data.quotedMessage && !data.message.cloudCustomData.isEmpty();
    const bool needsFileState = data.message.elemType == ImElemType::File && !data.fileState;
    // A row can be painted many times before the queued call runs, so m_posted lets only one call
    // per ID wait.
    if ((needsQuote || needsFileState) && m_rowShown && !m_posted.contains(data.message.msgID)) {
        m_posted.insert(data.message.msgID);
        QPointer<const MessageRowDelegate> self(this);
        QMetaObject::invokeMethod(
            const_cast<MessageRowDelegate *>(this),
            [self, data] {
                if (!self)
                    return;
                // Taken out before the handler runs, so a later paint can ask again if the row
                // still lacks something.
                self->m_posted.remove(data.message.msgID);
                self->m_rowShown(data);
            },
            Qt::QueuedConnection);
    }
}

// An estimate, not an exact count. The heights are charged by the table's capacity rather than its
// entries, with a flat 16 bytes per slot on top of key and value; the characters of the IDs are
// left out. The layouts report their own size.
qsizetype MessageRowDelegate::cacheBytes() const
{
    qsizetype bytes = m_heights.capacity() * qsizetype(sizeof(QString) + sizeof(int) + 16);
    for (const QString &key : m_texts.keys())
        bytes += m_texts.object(key)->memoryBytes();
    return bytes;
}

} // namespace zelko
