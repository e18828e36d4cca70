/*
 * Makes and checks password hashes, login tokens and random codes. hashPassword() packs scheme,
 * iteration count, salt and derived key into one '$'-separated string, and verifyPassword()
 * repeats the derivation with the stored count and salt, so hashes made with another count still
 * verify. Random values come from the operating system's generator. Tokens are random enough for
 * one unsalted SHA-256, which gives the same result each time and so can serve as a lookup key.
 */
#include "credentials.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>

namespace zelko::devserver {

namespace {

// Enough to make guessing slow, few enough that tests logging in often stay quick.
constexpr int kIterations = 100000;
constexpr int kSaltBytes = 16;
// verifyPassword() refuses a stored key of another size, so changing this invalidates existing
// hashes.
constexpr int kHashBytes = 32;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = char(random->bounded(256));
    return bytes;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    QByteArray key(kHashBytes, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                                     reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                                     iterations, EVP_sha256(), kHashBytes,
                                     reinterpret_cast<unsigned char *>(key.data()));
    return ok == 1 ? key : QByteArray();
}

} // namespace

QString hashPassword(const QString &password)
{
    const QByteArray salt = randomBytes(kSaltBytes);
    return QStringList{kScheme, QString::number(kIterations), QString::fromLatin1(salt.toHex()),
                       QString::fromLatin1(derive(password, salt, kIterations).toHex())}
        .join(QLatin1Char('$'));
}

bool verifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // An account without a password stores an empty string, which splits into one part and fails
    // here.
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // PBKDF2 needs at least one round; the upper bound keeps a damaged row from tying up the
    // thread for long.
    if (!ok || iterations < 1 || iterations > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    if (salt.isEmpty() || expected.size() != kHashBytes)
        return false;
    const QByteArray derived = derive(password, salt, iterations);
    return !derived.isEmpty() && constantTimeEqual(derived, expected);
}

// Does the work of one check and drops the result, so a caller without a hash to compare can take
// about as long as one with. The reference is built once, so the first call costs two derivations.
void spendPasswordCheckTime(const QString &password)
{
    static const QString reference = hashPassword(QStringLiteral("no account has this password"));
    verifyPassword(password, reference);
}

QString newToken()
{
    return QString::fromLatin1(randomBytes(32).toHex());
}

QString tokenHash(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString randomDigits(int count)
{
    QString digits;
    digits.reserve(count);
    for (int i = 0; i < count; ++i)
        digits += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    return digits;
}

QString randomCode(int count)
{
    // 32 characters, leaving out I, O, 0 and 1, which are easily misread.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString code;
    code.reserve(count);
    for (int i = 0; i < count; ++i)
        code += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return code;
}

bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered from each byte with no early exit, so the time taken does not
    // depend on where the first one is.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace zelko::devserver
