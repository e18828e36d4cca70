#pragma once

#include "im/records/message_rows.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace zelko {

class SentFileStore;

// What the row of a message shows and where, at one row width. Computed from
// the row alone (plus the text size of a text bubble, given by the caller,
// who caches the laid-out text), so painting and hit tests agree.
struct MessageRowGeometry
{
    // The facts every row of the open conversation shares.
    struct Facts
    {
        QString selfUserId; // the signed-in user's chat_id
        bool group = false;
        bool multiSelect = false;
        const SentFileStore *sentFiles = nullptr; // the only local files rows may show
        bool operator==(const Facts &) const = default;
    };

    enum class Kind {
        Line, // a centred line: revoke notice, group tips, custom data that is no JSON
        Body, // avatar, name, element and quote
    };
    enum class Element { None, Text, Image, Video, File, Sound, NameCard, Call, CustomText, Merged };

    static constexpr int kSidePadding = 16;
    static constexpr int kAvatar = 40;
    static constexpr int kGap = 10;
    static constexpr int kCheckBox = 18;
    static constexpr int kBubblePadX = 12;
    static constexpr int kBubblePadY = 9;
    static constexpr int kMaxBubbleWidth = 520;
    static constexpr int kFileCardWidth = 260;
    static constexpr int kNameCardWidth = 240;
    static constexpr int kMergedWidth = 260;
    static constexpr int kSoundHeight = 40;
    static constexpr int kLineTextLimit = 2000; // characters of a centred line shown
    static constexpr int kPreviewHeight = 200;
    static constexpr int kMaxPreviewWidth = 300;

    Kind kind = Kind::Body;
    Element element = Element::None;
    bool own = false;
    QString lineText; // Kind::Line

    int height = 0;
    QRect separator; // the time separator (empty without one)
    QRect line;      // Kind::Line: the text box
    QRect checkBox;  // multi-select only
    QRect content;   // the area tinted when selected
    QRect avatar;
    QRect name;      // the group display name of another person's message
    QRect element_;  // the bubble, card or picture
    QRect textBox;   // Text: where the laid-out text sits (inside the bubble)
    QRect quote;     // the reply quote line
    QRect fileAction; // File: the action row

    // The application font at `pixelSize`.
    static QFont font(int pixelSize);

    // The text a text bubble lays out: the message's text with its links
    // marked; with a `limit`, only about its first `limit` characters (enough
    // for any link that starts before the limit to be found whole).
    static QString markedTextOf(const ImMessage &message, qsizetype limit = -1);
    // The text of a centred line (revoke notice, group tips, custom data that
    // is no JSON); none for a message drawn as a body.
    static std::optional<QString> lineTextOf(const ImMessage &message, const QString &selfUserId, bool group);
    // The widest a text's layout may be in a row of `rowWidth`.
    static int textWidthFor(int rowWidth, bool multiSelect);
    // The width of a voice bubble of `duration` seconds, never wider than `maxWidth`.
    static int soundWidth(int duration, int maxWidth);
    // The preview box of a picture (or a video's snapshot) `width` × `height`:
    // 200 high and 200 × (width ÷ height) wide (ratio 1 when the height is
    // below 1), no wider than 300.
    static QSize previewSize(int width, int height);

    // `textSize(maxWidth)` lays out the text of a text message.
    static MessageRowGeometry compute(const MessageData &row, const Facts &facts, int width,
                                      const std::function<QSize(int maxWidth)> &textSize);
};

} // namespace zelko
