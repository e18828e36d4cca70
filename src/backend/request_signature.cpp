/*
 * Joins name=value pairs with "&", appends the secret and gives the MD5 of the UTF-8 text as
 * lower-case hex. Both signatures share md5OfPairs and differ only in the pairs they feed it.
 */
#include "backend/request_signature.h"

#include <QCryptographicHash>
#include <QStringList>

namespace zelko::backend {

namespace {

// QMap orders its keys by UTF-16 code unit, which is the character-code order
// the backend uses ("App-Version" < "Authorization", upper case < "_" < lower case).
QString md5OfPairs(const QMap<QString, QString> &pairs, const QString &secret)
{
    // Pairs a=1 and b=2 with secret s give "a=1&b=2&signSecret=s"; values go in as they are,
    // without percent-encoding.
    QString text;
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        if (!text.isEmpty())
            text += QLatin1Char('&');
        text += it.key() + QLatin1Char('=') + it.value();
    }
    text += QStringLiteral("&signSecret=") + secret;
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace

const QStringList &signedHeaderNames()
{
    static const QStringList names = {QStringLiteral("App-Version"), QStringLiteral("Authorization"),
                                      QStringLiteral("Channel"), QStringLiteral("TimeStamp")};
    return names;
}

QString headerSignature(const QMap<QString, QString> &headers, const QString &secret)
{
    QMap<QString, QString> four;
    for (const QString &name : signedHeaderNames())
        four.insert(name, headers.value(name));
    return md5OfPairs(four, secret);
}

QString paramSignature(const QMap<QString, QString> &params, const QString &secret)
{
    // Without this return the secret alone would be hashed; the empty result tells signRequest to
    // add no parameter.
    if (params.isEmpty())
        return {};
    return md5OfPairs(params, secret);
}

} // namespace zelko::backend
