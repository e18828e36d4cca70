#pragma once

#include <QByteArray>
#include <QString>

namespace zelko::devserver {

// Password hashes: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>", a
// random 16-byte salt per hash. verifyPassword compares in constant time and
// accepts hashes made with another iteration count.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);
// Takes as long as a password check, for logins that have nothing to check
// against, so the answer time does not tell which phones have accounts.
void spendPasswordCheckTime(const QString &password);

// Login tokens: 32 random bytes as hex. Only tokenHash() is stored.
QString newToken();
QString tokenHash(const QString &token);

// `count` random decimal digits (SMS codes, user numbers).
QString randomDigits(int count);
// `count` random characters from the upper-case letters and digits (invite codes).
QString randomCode(int count);

// Compares without an early exit, so the time does not tell how much matched.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b);

} // namespace zelko::devserver
