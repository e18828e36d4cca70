#include "platform/secret_store.h"

#include "common/logging.h"
#include "platform/preferences_store.h"

#include <QCryptographicHash>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <dpapi.h>
#else
#include "transport/transport.h"
#endif

namespace zelko {

namespace {

#ifdef Q_OS_WIN

// DPAPI blobs live in the preferences store under this marker, so a value
// written in the clear by an older build is never mistaken for one.
const QString kProtectedPrefix = QStringLiteral("dpapi:");

std::optional<QByteArray> protect(const QByteArray &plain)
{
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE *>(const_cast<char *>(plain.constData()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"zelko", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    QByteArray blob(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return blob;
}

std::optional<QByteArray> unprotect(const QByteArray &blob)
{
    DATA_BLOB in{DWORD(blob.size()), reinterpret_cast<BYTE *>(const_cast<char *>(blob.constData()))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    QByteArray plain(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

#else

const QString kService = QStringLiteral("zelko");

#endif

} // namespace

SecretStore::SecretStore(PreferencesStore &preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences)
{
    const QString file = QFileInfo(preferences.filePath()).absoluteFilePath();
    m_scope = QString::fromLatin1(
        QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

SecretStore::~SecretStore() = default;

QString SecretStore::scopedKey(const QString &key) const
{
    return m_scope + QLatin1Char('/') + key;
}

void SecretStore::fallBackToSession(const QString &reason)
{
    if (m_sessionOnly)
        return;
    m_sessionOnly = true;
    qCWarning(lcPlatform).noquote()
        << "no keychain reachable (" + reason + "): credentials are kept for this session only";
}

#ifdef Q_OS_WIN

QCoro::Task<std::optional<QString>> SecretStore::read(QString key)
{
    if (m_sessionOnly)
        co_return m_session.contains(key) ? std::optional(m_session.value(key)) : std::nullopt;
    const auto stored = m_preferences.getString(key);
    if (!stored || !stored->startsWith(kProtectedPrefix))
        co_return std::nullopt;
    const auto plain = unprotect(QByteArray::fromBase64(stored->mid(kProtectedPrefix.size()).toLatin1()));
    if (!plain) {
        qCWarning(lcPlatform) << "a stored credential could not be decrypted; it is ignored";
        co_return std::nullopt;
    }
    co_return QString::fromUtf8(*plain);
}

QCoro::Task<void> SecretStore::write(QString key, QString value)
{
    if (!m_sessionOnly) {
        if (const auto blob = protect(value.toUtf8())) {
            m_preferences.setString(key, kProtectedPrefix + QString::fromLatin1(blob->toBase64()));
            co_return;
        }
        fallBackToSession(QStringLiteral("DPAPI refused to encrypt"));
        m_preferences.remove(key);
    }
    m_session.insert(key, value);
}

QCoro::Task<void> SecretStore::remove(QString key)
{
    m_session.remove(key);
    m_preferences.remove(key);
    co_return;
}

#else

QCoro::Task<std::optional<QString>> SecretStore::read(QString key)
{
    if (!m_sessionOnly) {
        QPointer<SecretStore> self(this);
        const transport::KeychainAnswer answer = co_await transport::module().readSecret(kService, scopedKey(key));
        if (!self)
            co_return std::nullopt;
        using Status = transport::KeychainAnswer::Status;
        if (answer.status == Status::Ok)
            co_return answer.text;
        if (answer.status == Status::NotFound)
            co_return std::nullopt;
        if (answer.status == Status::TimedOut)
            fallBackToSession(QStringLiteral("time-out"));
        else if (answer.status == Status::Unreachable)
            fallBackToSession(QStringLiteral("read failed"));
    }
    co_return m_session.contains(key) ? std::optional(m_session.value(key)) : std::nullopt;
}

QCoro::Task<void> SecretStore::write(QString key, QString value)
{
    if (!m_sessionOnly) {
        QPointer<SecretStore> self(this);
        const transport::KeychainAnswer answer =
            co_await transport::module().writeSecret(kService, scopedKey(key), value);
        if (!self)
            co_return;
        using Status = transport::KeychainAnswer::Status;
        if (answer.status == Status::Ok) {
            m_session.remove(key);
            co_return;
        }
        fallBackToSession(answer.status == Status::TimedOut ? QStringLiteral("time-out") : QStringLiteral("write failed"));
    }
    m_session.insert(key, value);
}

QCoro::Task<void> SecretStore::remove(QString key)
{
    m_session.remove(key);
    if (m_sessionOnly)
        co_return;
    QPointer<SecretStore> self(this);
    const transport::KeychainAnswer answer = co_await transport::module().removeSecret(kService, scopedKey(key));
    if (self && answer.status == transport::KeychainAnswer::Status::TimedOut)
        fallBackToSession(QStringLiteral("time-out"));
}

#endif

} // namespace zelko
