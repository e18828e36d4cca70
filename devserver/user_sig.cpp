/*
 * Issues and checks signed login strings without keeping a record of them: the payload carries
 * user and expiry, and the MAC binds both to the key. The MAC covers the base64url text rather
 * than the JSON behind it, so the claims are decoded only after the digest matches. Both functions
 * need the same key.
 */
#include "user_sig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

namespace zelko::devserver {

namespace {
QByteArray mac(const QByteArray &payload, const QByteArray &key)
{
    return QMessageAuthenticationCode::hash(payload, key, QCryptographicHash::Sha256).toHex();
}
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
} // namespace

QString issueUserSig(const QString &imUserId, qint64 expiresAtSecs, const QByteArray &key)
{
    const QByteArray payload = QJsonDocument(QJsonObject{{QStringLiteral("uid"), imUserId},
                                                         {QStringLiteral("exp"), expiresAtSecs}})
                                   .toJson(QJsonDocument::Compact)
                                   .toBase64(kBase64);
    return QString::fromLatin1(payload + '.' + mac(payload, key));
}

UserSigCheck verifyUserSig(const QString &sig, const QString &imUserId, qint64 nowSecs, const QByteArray &key)
{
    const QByteArray raw = sig.toLatin1();
    const qsizetype dot = raw.indexOf('.');
    // Catches a missing dot (-1) and an empty payload (0) alike; oversized input stops here,
    // before any hashing.
    if (dot <= 0 || sig.size() > 4096)
        return UserSigCheck::Malformed;
    const QByteArray payload = raw.left(dot);
    const QByteArray given = raw.mid(dot + 1);
    // Constant-time comparison of the two hex digests.
    const QByteArray expected = mac(payload, key);
    // The loop below indexes both arrays by the expected length, so unequal sizes must leave
    // first.
    if (given.size() != expected.size())
        return UserSigCheck::BadSignature;
    char diff = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        diff |= char(given[i] ^ expected[i]);
    if (diff != 0)
        return UserSigCheck::BadSignature;
    const auto decoded = QByteArray::fromBase64Encoding(payload, kBase64);
    if (!decoded)
        return UserSigCheck::Malformed;
    const QJsonObject claims = QJsonDocument::fromJson(*decoded).object();
    // A payload that is not a JSON object gives empty claims and ends here too.
    if (!claims.value(QStringLiteral("uid")).isString() || !claims.value(QStringLiteral("exp")).isDouble())
        return UserSigCheck::Malformed;
    if (claims.value(QStringLiteral("uid")).toString() != imUserId)
        return UserSigCheck::WrongUser;
    // The expiry second itself is already too late: with exp 1000, 999 passes and 1000 is Expired.
    if (qint64(claims.value(QStringLiteral("exp")).toDouble()) <= nowSecs)
        return UserSigCheck::Expired;
    return UserSigCheck::Valid;
}

} // namespace zelko::devserver
