/*
 * Turns one message row into rectangles at a given width, so that drawing and hit testing can
 * share one result. The compute function first asks lineTextOf whether the row is a centred line,
 * and returns early if so. Otherwise elementOf picks the kind of body, a switch sizes it, and a
 * running y coordinate stacks name, element and quote beside the avatar. Nothing is stored between
 * calls; text layout is delegated to the caller's callback, which must use the width from
 * textWidthFor.
 */
#include "ui/chat/message_list/message_row_geometry.h"

#include "common/url_marker.h"
#include "im/records/custom_payloads.h"
#include "ui/chat/message_list/message_texts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QJsonDocument>

#include <algorithm>

namespace zelko {

namespace {

using G = MessageRowGeometry;

constexpr int kRowPadY = 8;
constexpr int kSeparatorPad = 12;
constexpr int kNameGap = 4;
constexpr int kQuoteGap = 6;
constexpr int kFarSide = 60; // room left on the side away from the avatar

bool isOwn(const ImMessage &message, const QString &self)
{
    // A message without a sender counts as the user's own.
    return message.sender.isEmpty() || message.sender == self;
}

// The element of a message body, by type and payload.
G::Element elementOf(const ImMessage &message)
{
    switch (message.elemType) {
    case ImElemType::Text:
        return G::Element::Text;
    case ImElemType::Image: {
        const std::optional<ImImage> thumb = message.imageElem ? message.imageElem->image(ImImageType::Thumb)
                                                               : std::nullopt;
        // Only a thumbnail with a URL and positive dimensions counts as a picture; compute relies
        // on this when it dereferences the image element and its thumbnail unchecked.
        if (!thumb || thumb->url.isEmpty() || thumb->width <= 0 || thumb->height <= 0)
            return G::Element::None;
        return G::Element::Image;
    }
    case ImElemType::Video:
        // The null check here lets compute read the snapshot size without one.
        return message.videoElem ? G::Element::Video : G::Element::None;
    case ImElemType::File:
        return G::Element::File;
    case ImElemType::Sound:
        return G::Element::Sound;
    case ImElemType::Merger:
        return G::Element::Merged;
    case ImElemType::Custom: {
        const QString data = message.customElem ? message.customElem->data : QString();
        switch (customPayloadKind(data)) {
        case CustomPayloadKind::ContactCard:
            return G::Element::NameCard;
        case CustomPayloadKind::CallRecord:
            return G::Element::Call;
        default:
            return G::Element::CustomText;
        }
    }
    default:
        return G::Element::None;
    }
}

bool isJson(const QString &data)
{
    QJsonParseError error;
    QJsonDocument::fromJson(data.toUtf8(), &error);
    return error.error == QJsonParseError::NoError;
}

int lineHeight(int pixelSize)
{
    return QFontMetrics(G::font(pixelSize)).height();
}

} // namespace

QFont MessageRowGeometry::font(int pixelSize)
{
    // Sized in pixels, like the layout constants; text has to be drawn with the same font it was
    // measured with, or it will not fit its box.
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    return font;
}

QString MessageRowGeometry::markedTextOf(const ImMessage &message, qsizetype limit)
{
    // Room past the limit for a link that starts before it.
    constexpr qsizetype kLinkRoom = 2048;
    const QString text = message.textElem ? message.textElem->text : QString();
    // The cut comes before the marking, so a huge text is never scanned whole when a limit is
    // given: limit 100 passes on at most 2148 characters. The result is not trimmed back to the
    // limit.
    return UrlMarker::markUrls(limit < 0 ? text : text.left(limit + kLinkRoom));
}

// The order matters: a revoked message shows its notice whatever its type, so its former content
// is never reached. Group tips without a record give an empty string rather than no value, which
// keeps the row a centred line. Empty custom data falls through to a body.
std::optional<QString> MessageRowGeometry::lineTextOf(const ImMessage &message, const QString &selfUserId, bool group)
{
    const QString customData = message.customElem ? message.customElem->data : QString();
    if (isRevoked(message))
        return MessageTexts::revoked(message, isOwn(message, selfUserId), group);
    if (message.elemType == ImElemType::GroupTips)
        return message.groupTipsElem ? MessageTexts::groupTips(*message.groupTipsElem, selfUserId) : QString();
    if (message.elemType == ImElemType::Custom && !customData.isEmpty() && !isJson(customData)) {
        // A raw payload may be huge: only its first characters are shown.
        return customData.size() > kLineTextLimit ? customData.left(kLineTextLimit) + u'…' : customData;
    }
    return std::nullopt;
}

int MessageRowGeometry::textWidthFor(int rowWidth, bool multiSelect)
{
    // Must subtract the same parts as columnMax in compute. A 600 wide row leaves 600 - 32 - 40 -
    // 10 - 60 = 458 for the column and 434 for the text; multi-select takes 28 more. Wide rows
    // stop at 520 - 24 = 496.
    const int column = rowWidth - 2 * kSidePadding - kAvatar - kGap - kFarSide - (multiSelect ? kCheckBox + kGap : 0);
    return std::max(kAvatar, std::min(column, kMaxBubbleWidth) - 2 * kBubblePadX);
}

int MessageRowGeometry::soundWidth(int duration, int maxWidth)
{
    // A peer declares the duration: whatever it says, the bubble fits the list.
    const qint64 wanted = 80 + 3 * qint64(std::max(duration, 0));
    // Ten seconds give 110 pixels, zero or negative ones 80. The 64-bit product cannot overflow,
    // and the upper bound is kept at 80 or more so that the clamp range stays valid.
    return int(std::clamp<qint64>(wanted, 0, std::max(maxWidth, 80)));
}

QSize MessageRowGeometry::previewSize(int width, int height)
{
    // A 600 × 800 picture becomes 150 × 200; a 1920 × 1080 one would be 356 wide and is held at
    // 300.
    const qreal ratio = height < 1 ? 1.0 : qreal(width) / qreal(height);
    return {qRound(std::min(kPreviewHeight * ratio, qreal(kMaxPreviewWidth))), kPreviewHeight};
}

MessageRowGeometry MessageRowGeometry::compute(const MessageData &row, const Facts &facts, int width,
                                               const std::function<QSize(int maxWidth)> &textSize)
{
    G g;
    const ImMessage &message = row.message;
    g.own = isOwn(message, facts.selfUserId);
    int y = 0;
    if (row.showTime) {
        const int h = lineHeight(12) + 2 * kSeparatorPad;
        g.separator = QRect(0, 0, width, h);
        y = h;
    }

    // Centred lines first.
    const QString customData = message.customElem ? message.customElem->data : QString();
    if (std::optional<QString> lineText = lineTextOf(message, facts.selfUserId, facts.group)) {
        g.kind = Kind::Line;
        const QRect box(kSidePadding, y + kRowPadY, std::max(0, width - 2 * kSidePadding), 0);
        const QFontMetrics metrics(font(12));
        g.lineText = std::move(*lineText);
        // The box is made 10000 high so that wrapping is limited by width alone. An empty text is
        // measured as a space, so the row still gets the height of a line.
        const QRect needed = metrics.boundingRect(box.adjusted(0, 0, 0, 10000), Qt::AlignHCenter | Qt::TextWordWrap,
                                                  g.lineText.isEmpty() ? QStringLiteral(" ") : g.lineText);
        g.line = QRect(box.left(), box.top(), box.width(), needed.height());
        // QRect::bottom() is the last row inside the rectangle, hence the + 1.
        g.height = g.line.bottom() + 1 + kRowPadY;
        return g;
    }

    g.kind = Kind::Body;
    g.element = elementOf(message);
    int left = kSidePadding;
    const int right = width - kSidePadding;
    const int top = y + kRowPadY;
    if (facts.multiSelect) {
        g.checkBox = QRect(left, top + (kAvatar - kCheckBox) / 2, kCheckBox, kCheckBox);
        left += kCheckBox + kGap;
    }
    // The height stays 0 until the element and quote are placed, and is filled in at the end.
    g.content = QRect(left, top, std::max(0, right - left), 0);
    const int columnMax = std::max(kAvatar, right - left - kAvatar - kGap - kFarSide);
    g.avatar = g.own ? QRect(right - kAvatar, top, kAvatar, kAvatar) : QRect(left, top, kAvatar, kAvatar);
    // Own rows are laid out leftwards from this edge, so each rectangle subtracts its width. At
    // width 600 it is 534, and a 200 wide bubble starts at 334; another person's bubble starts at
    // 66.
    const int columnLeft = g.own ? right - kAvatar - kGap : left + kAvatar + kGap; // own: the right edge
    int columnY = top;
    if (!g.own && facts.group) {
        const int h = lineHeight(12);
        g.name = QRect(columnLeft, columnY, columnMax, h);
        columnY += h + kNameGap;
    }

    QSize size;
    switch (g.element) {
    case Element::Text: {
        // Without a callback the default QSize has height -1; taking at least one line height
        // keeps the bubble from collapsing, also for an empty text.
        const QSize text = textSize ? textSize(textWidthFor(width, facts.multiSelect)) : QSize();
        size = QSize(text.width() + 2 * kBubblePadX, std::max(text.height(), lineHeight(14)) + 2 * kBubblePadY);
        break;
    }
    case Element::Image: {
        const ImImage thumb = *message.imageElem->image(ImImageType::Thumb);
        size = previewSize(thumb.width, thumb.height);
        break;
    }
    case Element::Video:
        size = previewSize(message.videoElem->snapshotWidth, message.videoElem->snapshotHeight);
        break;
    case Element::File:
        // The last 32 pixels are the action row that fileAction covers below.
        size = QSize(kFileCardWidth, 12 + 60 + 12 + 1 + 32);
        break;
    case Element::Sound:
        size = QSize(soundWidth(message.soundElem ? message.soundElem->duration : 0, columnMax), kSoundHeight);
        break;
    case Element::NameCard:
        size = QSize(kNameCardWidth, 12 + kAvatar + 12 + 1 + 28);
        break;
    case Element::Call:
        size = QSize(2 * kBubblePadX + 20 + 6 + QFontMetrics(font(14)).horizontalAdvance(QStringLiteral("语音通话")),
                     kSoundHeight);
        break;
    case Element::CustomText: {
        // Only the measured part is cut to the limit, which bounds the cost of wrapping a long
        // payload.
        const QString text = customData + QStringLiteral("   ") + (message.customElem ? message.customElem->desc : QString());
        const QRect needed = QFontMetrics(font(14)).boundingRect(QRect(0, 0, columnMax, 10000),
                                                                 Qt::AlignHCenter | Qt::TextWordWrap,
                                                                 text.left(kLineTextLimit));
        size = QSize(std::min(columnMax, needed.width() + 2), needed.height());
        break;
    }
    case Element::Merged: {
        // At most three summary lines add height; a missing record adds none.
        const int lines = message.mergerElem ? int(std::min<qsizetype>(3, message.mergerElem->abstractList.size())) : 0;
        size = QSize(kMergedWidth, 10 + lineHeight(13) + 4 + lines * lineHeight(12) + 8 + 1 + 28);
        break;
    }
    case Element::None:
        size = QSize(0, 0);
        break;
    }
    // Fixed-width cards shrink too: in a 300 wide row the column is 158, so a 260 file card
    // becomes 158 wide. The height was settled before and does not change.
    size.setWidth(std::min(size.width(), std::max(columnMax, kAvatar)));
    g.element_ = g.own ? QRect(columnLeft - size.width(), columnY, size.width(), size.height())
                       : QRect(columnLeft, columnY, size.width(), size.height());
    if (g.element == Element::Text)
        g.textBox = g.element_.adjusted(kBubblePadX, kBubblePadY, -kBubblePadX, -kBubblePadY);
    if (g.element == Element::File)
        g.fileAction = QRect(g.element_.left(), g.element_.bottom() - 31, g.element_.width(), 32);
    columnY += size.height();

    if (row.quotedMessage) {
        const int h = lineHeight(12);
        columnY += kQuoteGap;
        // The quote spans the full column, however narrow the bubble above it is.
        g.quote = g.own ? QRect(columnLeft - columnMax, columnY, columnMax, h) : QRect(columnLeft, columnY, columnMax, h);
        columnY += h;
    }
    // A short element never makes the row lower than its avatar: without a separator the least
    // height is 8 + 40 + 8 = 56.
    const int bottom = std::max(columnY, top + kAvatar);
    g.content.setHeight(bottom - top);
    g.height = bottom + kRowPadY;
    return g;
}

} // namespace zelko
