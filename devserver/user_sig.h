#pragma once

#include <QByteArray>
#include <QString>

namespace zelko::devserver {

// IM user signatures: issued by the backend half at login, verified by the IM
// half at IM login. Form: base64url({"uid":..,"exp":..}) "." hex(HMAC-SHA256)
// with the stand-in's user_sig_key. The key never leaves the stand-in.
QString issueUserSig(const QString &imUserId, qint64 expiresAtSecs, const QByteArray &key);

enum class UserSigCheck { Valid, Malformed, BadSignature, WrongUser, Expired };
UserSigCheck verifyUserSig(const QString &sig, const QString &imUserId, qint64 nowSecs, const QByteArray &key);

} // namespace zelko::devserver
