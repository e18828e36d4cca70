/*
 * Builds the text of a flat JSON object whose values are all strings. object() passes each key and
 * value through quote(), and keeps the fields in list order, which QJsonObject would sort.
 */
#include "im/records/json_text.h"

namespace zelko::jsontext {

QString quote(const QString &value)
{
    QString out;
    // Exact when nothing needs escaping; escapes make the string grow.
    out.reserve(value.size() + 2);
    out += u'"';
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'"': out += u"\\\""; break;
        case u'\\': out += u"\\\\"; break;
        case u'\b': out += u"\\b"; break;
        case u'\f': out += u"\\f"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\t': out += u"\\t"; break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

// Duplicate keys are all written; an empty list gives {}.
QString object(const QList<QPair<QString, QString>> &fields, Spacing spacing)
{
    const QString colon = spacing == Spacing::Spaced ? QStringLiteral(": ") : QStringLiteral(":");
    const QString comma = spacing == Spacing::Spaced ? QStringLiteral(", ") : QStringLiteral(",");
    QString out(u'{');
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += comma;
        out += quote(fields[i].first) + colon + quote(fields[i].second);
    }
    out += u'}';
    return out;
}

} // namespace zelko::jsontext
