/*
 * Paints the content of one message element, such as a picture, file card, voice message, call,
 * name card, merged history or quote, into boxes already worked out in the geometry `g`. Own
 * messages are laid out towards the right, the others towards the left, and g.own picks side and
 * colours. Many methods leave pen, brush and font changed on the shared painter, so each sets what
 * it needs before it draws or measures. Text is cut to a line by drawElided, which relies on the
 * font set just before. Data missing from a message yields an emptier element, not a failure.
 */
#include "ui/chat/message_list/message_element_painter.h"

#include "common/emoji_manager.h"
#include "common/file_size_text.h"
#include "im/message_summary.h"
#include "im/member_name.h"
#include "im/records/custom_payloads.h"
#include "ui/components/head_view.h"
#include "ui/media/media_painting.h"
#include "ui/special_text/peer_text.h"
#include "ui/theme/palette.h"

#include <QPainter>
#include <QPainterPath>

namespace zelko {

namespace {

using G = MessageRowGeometry;

const QColor kOwnBubble = theme::ownBubble();
const QColor kOtherBubble = theme::otherBubble();
const QColor kOtherText = theme::otherMessageText();
const QColor kCard = theme::messageCard();
const QColor kMuted = theme::messageCaption();
const QColor kGrey = theme::messageCardGrey();
const QColor kDivider = theme::messageCardRule();
// Characters of a peer's text read for a line that is elided anyway.
constexpr qsizetype kQuoteChars = 500;

// Measures with the painter's present font, so the font must be set before the call.
void drawElided(QPainter &painter, const QRect &box, int flags, const QString &text)
{
    painter.drawText(box, flags, painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
}

// A document with a folded corner and a blue band: the file icon.
void paintFileIcon(QPainter &painter, const QRectF &box)
{
    // In the 60-pixel box of a file card the fold is 16.8 wide, and the page, inset by 6 on both
    // sides, is 48 wide.
    const qreal fold = box.width() * 0.28;
    QPainterPath page;
    page.moveTo(box.left() + 6, box.top());
    page.lineTo(box.right() - 6 - fold, box.top());
    page.lineTo(box.right() - 6, box.top() + fold);
    page.lineTo(box.right() - 6, box.bottom());
    page.lineTo(box.left() + 6, box.bottom());
    page.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::fileIconPage());
    painter.drawPath(page);
    painter.setBrush(theme::fileIconFold());
    QPainterPath corner;
    // Fills the cut corner with a triangle whose long side is the slanted edge of the page.
    corner.moveTo(box.right() - 6 - fold, box.top());
    corner.lineTo(box.right() - 6 - fold, box.top() + fold);
    corner.lineTo(box.right() - 6, box.top() + fold);
    corner.closeSubpath();
    painter.drawPath(corner);
    painter.setBrush(theme::onAccent());
    // Three text lines at 45, 60 and 75 % of the height: 27, 36 and 45 in a box 60 high.
    for (int i = 0; i < 3; ++i)
        painter.drawRoundedRect(QRectF(box.left() + 14, box.top() + box.height() * (0.45 + 0.15 * i), box.width() - 34, 3), 1.5, 1.5);
}

// Three arcs growing to the right (mirrored when `mirror`).
void paintWave(QPainter &painter, const QRectF &box, const QColor &color, bool mirror)
{
    painter.save();
    if (mirror) {
        // Together these map x to 2 * centre - x, a flip about the box's own middle: with the
        // centre at 108, 100 becomes 116. The restore below keeps the flip off the text drawn
        // next.
        painter.translate(box.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QPointF origin(box.left() + 2, box.center().y());
    for (int i = 1; i <= 3; ++i) {
        const qreal r = 4.0 * i;
        // Angles are in sixteenths of a degree: from -45 to +45, opening to the right. The radii
        // 4, 8 and 12 start 2 inside the box, so the largest ends at 14 of 16.
        painter.drawArc(QRectF(origin.x() - r, origin.y() - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
    painter.restore();
}

// A handset, or a camera for a video call.
void paintCallIcon(QPainter &painter, const QRectF &box, const QColor &color, bool video, bool mirror)
{
    painter.save();
    if (mirror) {
        painter.translate(box.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (video) {
        // In a 20-pixel box the body is 12.4 wide and the lens runs from its tip at 13.2 to the
        // right edge, leaving a narrow gap between them.
        painter.drawRoundedRect(QRectF(box.left(), box.top() + 5, box.width() * 0.62, box.height() - 10), 2, 2);
        QPolygonF lens;
        lens << QPointF(box.left() + box.width() * 0.66, box.center().y())
             << QPointF(box.right(), box.top() + 5) << QPointF(box.right(), box.bottom() - 5);
        painter.drawPolygon(lens);
    } else {
        QPen pen(color, 4, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Runs counter-clockwise from 200 to 340 degrees, the lower part of the circle. The inset
        // of 2 is half the pen's width and keeps the stroke in the box.
        painter.drawArc(box.adjusted(2, 2, -2, -2), 200 * 16, 140 * 16);
    }
    painter.restore();
}

} // namespace

// No state and any value not listed offer the download; 0 and 2 offer the folder. State 3 must
// stay in step with paintFileCard, which adds the spinner for it.
QString MessageElementPainter::fileActionText(std::optional<int> state)
{
    if (!state)
        return QStringLiteral("点击下载");
    switch (*state) {
    case 0:
    case 2:
        return QStringLiteral("打开目录");
    case 3:
        return QStringLiteral("下载中");
    default:
        return QStringLiteral("点击下载");
    }
}

MediaSource MessageElementPainter::previewSourceOf(const ImMessage &message, const SentFileStore *sent)
{
    // A video is settled first and uses whatever pictureOf finds for it; the thumbnail rule below
    // is for images.
    if (message.videoElem)
        return MediaSource::pictureOf(message, sent);
    if (!message.imageElem)
        return {};
    // The sender's own copy while it is there, else the thumbnail variant.
    MediaSource own = MediaSource::pictureOf(message, sent);
    // pictureOf may answer with another kind of source; that answer is dropped here in favour of
    // the thumbnail.
    if (own.kind == MediaSource::Kind::OwnLocalFile)
        return own;
    const std::optional<ImImage> thumb = message.imageElem->image(ImImageType::Thumb);
    // Without a thumbnail the source stays empty; the caller gets no larger variant in its place.
    return thumb ? MediaSource::fromUrl(thumb->url) : MediaSource{};
}

void MessageElementPainter::paintCheckBox(QPainter &painter, const QRect &box, bool checked)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kOwnBubble);
        painter.drawRoundedRect(QRectF(box), 4, 4);
        painter.setPen(QPen(theme::onAccent(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QRectF r(box);
        // The tick is given in shares of the box, so it scales: in a 20-pixel box it goes (5,
        // 10.4), (8.6, 14), (15.2, 6.4).
        const QPointF tick[] = {{r.left() + r.width() * 0.25, r.top() + r.height() * 0.52},
                                {r.left() + r.width() * 0.43, r.top() + r.height() * 0.70},
                                {r.left() + r.width() * 0.76, r.top() + r.height() * 0.32}};
        painter.drawPolyline(tick, 3);
    } else {
        painter.setPen(QPen(theme::selectBoxOutline(), 1.5));
        painter.setBrush(theme::cardSurface());
        // Inset by half the pen's width, so the outline stays inside the box and both states look
        // equally large.
        painter.drawRoundedRect(QRectF(box).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
    painter.restore();
}

void MessageElementPainter::fillBubble(const QRectF &box, const QColor &color) const
{
    // Radius 12, except 4 at the top corner on the avatar's side.
    constexpr qreal r = 12;
    constexpr qreal small = 4;
    // Own messages have the avatar on the right, so their small corner is the top right one. A box
    // from 0 to 200 then has a straight top edge from 12 to 196.
    const qreal tl = g.own ? r : small;
    const qreal tr = g.own ? small : r;
    QPainterPath path;
    path.moveTo(box.left() + tl, box.top());
    path.lineTo(box.right() - tr, box.top());
    // The path goes clockwise, and each arc turns by -90 degrees inside a square of twice its
    // radius. Start angle and square must match the end of the line before, or arcTo adds a stray
    // connecting line.
    path.arcTo(QRectF(box.right() - 2 * tr, box.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(box.right(), box.bottom() - r);
    path.arcTo(QRectF(box.right() - 2 * r, box.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(box.left() + r, box.bottom());
    path.arcTo(QRectF(box.left(), box.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    path.lineTo(box.left(), box.top() + tl);
    path.arcTo(QRectF(box.left(), box.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
}

// Fills the element's box in the sender's colour, for content that is drawn on top by other code;
// the bubble must therefore come first.
void MessageElementPainter::paintBubbleBackground() const
{
    fillBubble(g.element_, g.own ? kOwnBubble : kOtherBubble);
}

void MessageElementPainter::paintPreview(const QImage &picture, bool failed) const
{
    const QRectF box(g.element_);
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    painter.save();
    painter.setClipPath(clip);
    // A picture still on its way shows the plain box; the broken mark appears only once loading
    // has failed.
    if (picture.isNull()) {
        painter.fillRect(box, theme::messagePictureBox());
        if (failed)
            media::paintBrokenPicture(painter, box.center(), 40, theme::messageBrokenMark());
    } else {
        // Cover the box, centred.
        const QSizeF scaled = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                                 scaled.width(), scaled.height()),
                          picture);
    }
    // Lifts the rounded clip before the play mark is drawn. The mark is painted for a video
    // whether or not its picture has arrived.
    painter.restore();
    if (g.element == G::Element::Video)
        media::paintPlayMark(painter, box.center());
}

void MessageElementPainter::paintFileCard(std::optional<int> state, int spinnerAngle) const
{
    const QRect box = g.element_;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCard);
    painter.drawRoundedRect(QRectF(box), 4, 4);
    paintFileIcon(painter, QRectF(box.left() + 12, box.top() + 12, 60, 60));
    // A message without file data draws the card with an empty file, so the layout holds.
    const ImFileElem file = message.fileElem.value_or(ImFileElem{});
    const int textLeft = box.left() + 12 + 60 + 10;
    const QRect textBox(textLeft, box.top() + 12, box.right() - 12 - textLeft, 60);
    painter.setFont(G::font(13));
    painter.setPen(kOtherText);
    // The two lines share the 60-pixel text box: the name takes 8 to 30 and the size 32 to 54, 22
    // each.
    drawElided(painter, textBox.adjusted(0, 8, 0, -30), Qt::AlignLeft | Qt::AlignVCenter, PeerText::safeName(file.fileName));
    painter.setFont(G::font(12));
    painter.setPen(kGrey);
    drawElided(painter, textBox.adjusted(0, 32, 0, -6), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("文件大小: ") + calculateFileSize(file.fileSize));
    painter.fillRect(QRect(box.left() + 12, g.fileAction.top(), box.width() - 24, 1), kDivider);
    // Starts one pixel lower to stay clear of the rule just drawn.
    QRect action = g.fileAction.adjusted(12, 1, -12, 0);
    // An empty optional is not equal to 3, so an unknown state shows no spinner.
    if (state == 3) {
        media::paintSpinner(painter, QPointF(action.left() + 10, action.center().y()), 20, spinnerAngle);
        // Makes room for the spinner, which is centred 10 from the left edge.
        action.setLeft(action.left() + 26);
    }
    painter.setFont(G::font(12));
    painter.setPen(kMuted);
    painter.drawText(action, Qt::AlignLeft | Qt::AlignVCenter, fileActionText(state));
}

void MessageElementPainter::paintSound() const
{
    const QRect box = g.element_;
    fillBubble(box, g.own ? kOwnBubble : kOtherBubble);
    const QColor ink = g.own ? theme::onAccent() : kOtherText;
    // A missing or negative length reads as 0s.
    const int duration = message.soundElem ? std::max(0, message.soundElem->duration) : 0;
    const QString text = QString::number(duration) + u's';
    painter.setFont(G::font(14));
    painter.setPen(ink);
    // Measured after the font is set; both layouts below need the width to place the text exactly.
    const int textWidth = painter.fontMetrics().horizontalAdvance(text);
    const QRect inner = box.adjusted(G::kBubblePadX, 0, -G::kBubblePadX, 0);
    if (g.own) {
        // Text first, then the wave, both at the right end (towards the avatar).
        const QRect wave(inner.right() - 16, inner.center().y() - 8, 16, 16);
        paintWave(painter, wave, ink, true);
        painter.setPen(ink);
        // The text ends 6 before the wave: with the wave at 183 and a text 30 wide it starts at
        // 147.
        painter.drawText(QRect(wave.left() - 6 - textWidth, inner.top(), textWidth, inner.height()),
                         Qt::AlignVCenter, text);
    } else {
        const QRect wave(inner.left(), inner.center().y() - 8, 16, 16);
        paintWave(painter, wave, ink, false);
        painter.setPen(ink);
        // right() is the last pixel inside the wave, so adding 7 leaves a gap of 6.
        painter.drawText(QRect(wave.right() + 7, inner.top(), textWidth, inner.height()), Qt::AlignVCenter, text);
    }
}

void MessageElementPainter::paintNameCard(AvatarCache *avatars) const
{
    const QRect box = g.element_;
    fillBubble(box, kCard);
    // Data that cannot be read as a card gives no value; the head is then left out and the name is
    // empty, while rule and caption are still drawn.
    const std::optional<ContactCard> card = ContactCard::fromData(message.customElem ? message.customElem->data : QString());
    const QRect face(box.left() + 12, box.top() + 12, G::kAvatar, G::kAvatar);
    // The cache may be null, in which case the card is painted without a head.
    if (avatars && card)
        HeadView::paint(painter, face, card->faceUrl, {}, *avatars);
    painter.setFont(G::font(14));
    painter.setPen(kOtherText);
    drawElided(painter, QRect(face.right() + 10, face.top(), box.right() - 12 - face.right() - 10, face.height()),
               Qt::AlignLeft | Qt::AlignVCenter, card ? PeerText::safeName(card->nickName) : QString());
    painter.fillRect(QRect(box.left() + 12, face.bottom() + 12, box.width() - 24, 1), kDivider);
    painter.setFont(G::font(12));
    painter.setPen(kMuted);
    // Starts on the pixel row below the rule, which lies at face.bottom() + 12.
    painter.drawText(QRect(box.left() + 12, face.bottom() + 13, box.width() - 24, 28), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("个人名片"));
}

void MessageElementPainter::paintCall() const
{
    const QRect box = g.element_;
    fillBubble(box, g.own ? kOwnBubble : kOtherBubble);
    const QColor ink = g.own ? theme::onAccent() : kOtherText;
    const std::optional<CallRecord> call = CallRecord::fromData(message.customElem ? message.customElem->data : QString());
    // Only a readable record that says video counts as one; anything else is shown as a voice
    // call.
    const bool video = call && call->isVideo;
    const QString text = video ? QStringLiteral("视频通话") : QStringLiteral("语音通话");
    const QRect inner = box.adjusted(G::kBubblePadX, 0, -G::kBubblePadX, 0);
    painter.setFont(G::font(14));
    const int textWidth = painter.fontMetrics().horizontalAdvance(text);
    QRect icon(inner.left(), inner.center().y() - 10, 20, 20);
    QRect label(icon.right() + 7, inner.top(), textWidth, inner.height());
    if (g.own) {
        label = QRect(inner.left(), inner.top(), textWidth, inner.height());
        // Own calls swap the order to text, then icon: a text 56 wide from 100 ends at 155 and
        // puts the icon at 162. The icon is flipped to match.
        icon.moveLeft(label.right() + 7);
    }
    paintCallIcon(painter, icon, ink, video, g.own);
    painter.setPen(ink);
    painter.drawText(label, Qt::AlignVCenter, text);
}

void MessageElementPainter::paintCustomText() const
{
    // Joins the data and the description with three spaces; without a custom element just those
    // spaces remain.
    const QString text = (message.customElem ? message.customElem->data : QString()) + QStringLiteral("   ")
                         + (message.customElem ? message.customElem->desc : QString());
    painter.setFont(G::font(14));
    painter.setPen(kOtherText);
    // The limit applies to the joined text, so long data can push the description out. It is drawn
    // without a bubble and wraps at word ends.
    painter.drawText(g.element_, Qt::AlignHCenter | Qt::TextWordWrap, text.left(G::kLineTextLimit));
}

void MessageElementPainter::paintMerged() const
{
    const QRect box = g.element_;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCard);
    painter.drawRoundedRect(QRectF(box), 4, 4);
    const ImMergerElem merged = message.mergerElem.value_or(ImMergerElem{});
    const QRect inner = box.adjusted(12, 10, -12, 0);
    painter.setFont(G::font(13));
    painter.setPen(theme::mergedTitle());
    // Each height is read while its own font is set: the title at 13 here, the lines at 12 below.
    const int titleHeight = painter.fontMetrics().height();
    drawElided(painter, QRect(inner.left(), inner.top(), inner.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               PeerText::safeName(merged.title));
    painter.setFont(G::font(12));
    painter.setPen(kMuted);
    const int lineHeight = painter.fontMetrics().height();
    int y = inner.top() + titleHeight + 4;
    const QStringList abstracts = abstractsOf(merged);
    for (const QString &line : abstracts) {
        drawElided(painter, QRect(inner.left(), y, inner.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    // Counted from the bottom edge, so the caption keeps its place however many lines the history
    // has.
    const int divider = box.bottom() - 28;
    painter.fillRect(QRect(inner.left(), divider, inner.width(), 1), kDivider);
    painter.drawText(QRect(inner.left(), divider + 1, inner.width(), 28), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("聊天记录"));
}

QStringList MessageElementPainter::abstractsOf(const ImMergerElem &merged)
{
    // As in the conversation summaries: emoji codes read as their names.
    QStringList lines;
    // At most three lines. The minimum is needed because first() must not be asked for more than
    // the list holds. Each line is cut before the emoji codes are replaced, which bounds the work
    // on a long text.
    for (const QString &line : merged.abstractList.first(std::min<qsizetype>(3, merged.abstractList.size())))
        lines.append(PeerText::safeName(EmojiManager::createLocalizedStringFromEmojiCodes(line.left(kQuoteChars))));
    return lines;
}

void MessageElementPainter::paintQuote(const ImMessage &quoted) const
{
    const QRect box = g.quote;
    painter.setFont(G::font(12));
    // The summary's start is enough for one elided line, however long the quoted text.
    const QString summary = messageToText(quoted).left(kQuoteChars).simplified();
    const QString text = PeerText::safeName(getName(quoted)) + QStringLiteral(": ") + PeerText::isolated(summary);
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width() - 8);
    // The strip is as wide as the shown text plus 8, not as the whole box: a text 50 wide in a box
    // of 200 gives 58. For own messages this keeps a short quote and its bar at the right edge.
    const int width = painter.fontMetrics().horizontalAdvance(shown) + 8;
    // The bar on the side facing the avatar.
    const QRect line = g.own ? QRect(box.right() - width, box.top(), width, box.height())
                             : QRect(box.left(), box.top(), width, box.height());
    painter.fillRect(g.own ? QRect(line.right() - 1, line.top(), 2, line.height())
                           : QRect(line.left(), line.top(), 2, line.height()),
                     theme::quoteLine());
    painter.setPen(kMuted);
    // Keeps the 8 spare pixels on the side of the bar, so the text does not touch it.
    painter.drawText(g.own ? line.adjusted(0, 0, -8, 0) : line.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     shown);
}

} // namespace zelko
