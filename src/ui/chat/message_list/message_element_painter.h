#pragma once

#include "im/records/im_types.h"
#include "ui/chat/message_list/message_row_geometry.h"
#include "ui/media/media_source.h"

#include <QImage>
#include <optional>

class QPainter;

namespace zelko {

class AvatarCache;

// Draws the elements of one message row into the boxes of its geometry:
// bubbles, previews, cards, the quote line and the check box. Peer texts are
// drawn as plain strings (elided where a card has one line for them).
struct MessageElementPainter
{
    QPainter &painter;
    const MessageRowGeometry &g;
    const ImMessage &message;
    const QString &selfUserId;

    // The action text of a file card in download state `state`.
    static QString fileActionText(std::optional<int> state);
    // The picture a preview shows: the thumbnail's web address, or the own
    // local file of a message this device sent; nothing else.
    static MediaSource previewSourceOf(const ImMessage &message, const SentFileStore *sent);
    static void paintCheckBox(QPainter &painter, const QRect &box, bool checked);
    // The abstract lines a merged card shows (at most three), emoji codes
    // read as their names and safe to draw.
    static QStringList abstractsOf(const ImMergerElem &merged);

    void paintBubbleBackground() const;
    void paintPreview(const QImage &picture, bool failed) const;
    void paintFileCard(std::optional<int> state, int spinnerAngle) const;
    void paintSound() const;
    void paintNameCard(AvatarCache *avatars) const;
    void paintCall() const;
    void paintCustomText() const;
    void paintMerged() const;
    void paintQuote(const ImMessage &quoted) const;

private:
    void fillBubble(const QRectF &box, const QColor &color) const;
};

} // namespace zelko
