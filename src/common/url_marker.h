#pragma once

#include <QRegularExpression>
#include <QString>

namespace zelko {

// Links inside message text. Before a text message is drawn, each link is
// wrapped in a pair of markers; the special-text reader (text_runs.h)
// turns each marked run back into a link.
class UrlMarker
{
public:
    // "!@TURL#*&$", written before and after each link.
    static const QString &marker();

    // The link pattern: http:// and https:// in any letter case, and the words
    // www, wap, ftp and file followed by any character, then the URL characters.
    static const QRegularExpression &urlPattern();

    // The text with every non-overlapping match of urlPattern() wrapped in markers.
    static QString markUrls(const QString &text);
};

} // namespace zelko
