/*
 * Finds links with one shared regular expression and builds a copy of the text that has a marker
 * on both sides of each link.
 */
#include "common/url_marker.h"

namespace zelko {

const QString &UrlMarker::marker()
{
    static const QString text = QStringLiteral("!@TURL#*&$");
    return text;
}

const QRegularExpression &UrlMarker::urlPattern()
{
    // Case-sensitive and single-line: the letter cases are spelled out.
    static const QRegularExpression pattern(QStringLiteral(
        R"(([hH][tT]{2}[pP]:\/\/|[hH][tT]{2}[pP][sS]:\/\/|[wW]{3}.|[wW][aA][pP].|[fF][tT][pP].|[fF][iI][lL][eE].))"
        R"([-A-Za-z0-9+&@#/%?=~_|!:,.;]+[-A-Za-z0-9+&@#/%=~_|])"));
    return pattern;
}

QString UrlMarker::markUrls(const QString &text)
{
    QString result;
    qsizetype copied = 0;
    auto matches = urlPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).sliced(copied, match.capturedStart() - copied);
        result += marker();
        result += match.capturedView();
        result += marker();
        copied = match.capturedEnd();
    }
    // A match is never empty, so 0 here means that nothing matched and the text goes back as it
    // came.
    if (copied == 0)
        return text;
    result += QStringView(text).sliced(copied);
    return result;
}

} // namespace zelko
