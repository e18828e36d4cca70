#pragma once

#include <QList>
#include <QString>

namespace zelko {

// One run of a message text as the message views and the composer draw it.
struct SpecialTextSpan
{
    enum class Kind {
        Plain, // text drawn as it is
        Link,  // a marked URL: drawn as a link, clicked -> content
        Emoji, // an emoji code: drawn as the picture of content
    };

    Kind kind = Kind::Plain;
    // What the run stands for in the text: the plain text, the marked link
    // with both markers (deleted as a whole in an editable field) or the code.
    QString text;
    // Link: the URL. Emoji: the picture's asset path.
    QString content;

    bool operator==(const SpecialTextSpan &) const = default;
};

// Reads a (URL-marked) message text from left to right into runs: a marker
// "!@TURL#*&$" opens a link that the next marker closes; "[TUIEmoji_" opens an
// emoji that the next "]" closes. A marked run whose content is not a URL, a
// code outside the emoji table, and a run that is never closed, stay plain
// text. The message views and the composer both read text this way, so a
// code shows as a picture in the composer exactly when it does once sent.
class SpecialTextReader
{
public:
    static QList<SpecialTextSpan> read(const QString &text);
};

} // namespace zelko
