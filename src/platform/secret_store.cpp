#include "platform/secret_store.h"

#include "common/logging.h"
#include "platform/preferences_store.h"

#include <QCryptographicHash>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <dpapi.h>
#else
#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <chrono>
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
// A keychain that does not answer (no daemon behind the bus name, a prompt
// nobody can see) counts as unreachable after this long.
constexpr std::chrono::milliseconds kKeychainTimeout{5000};

// Runs a started-by-us keychain job and waits for it; nothing when it timed out.
template <typename Job>
QCoro::Task<std::optional<QKeychain::Error>> runJob(Job *job)
{
    job->setAutoDelete(true);
    auto finished = qCoro(job, &QKeychain::Job::finished, kKeychainTimeout);
    job->start();
    const auto done = co_await std::move(finished);
    if (!done)
        co_return std::nullopt;
    co_return (*done)->error();
}

bool backendUnreachable(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
           error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser ||
           error == QKeychain::OtherError;
}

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
        auto *job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(scopedKey(key));
        QPointer<SecretStore> self(this);
        // The job deletes itself after `finished`: copy the text in the same turn.
        std::optional<QString> text;
        const auto copy = QObject::connect(job, &QKeychain::Job::finished, job, [&text, job] {
            if (job->error() == QKeychain::NoError)
                text = job->textData();
        });
        const auto error = co_await runJob(job);
        QObject::disconnect(copy); // a late answer after a time-out must not touch this frame
        if (!self)
            co_return std::nullopt;
        if (!error) {
            fallBackToSession(QStringLiteral("time-out"));
        } else if (*error == QKeychain::NoError) {
            co_return text;
        } else if (*error == QKeychain::EntryNotFound) {
            co_return std::nullopt;
        } else if (backendUnreachable(*error)) {
            fallBackToSession(QStringLiteral("read failed"));
        }
    }
    co_return m_session.contains(key) ? std::optional(m_session.value(key)) : std::nullopt;
}

QCoro::Task<void> SecretStore::write(QString key, QString value)
{
    if (!m_sessionOnly) {
        auto *job = new QKeychain::WritePasswordJob(kService);
        job->setKey(scopedKey(key));
        job->setTextData(value);
        QPointer<SecretStore> self(this);
        const auto error = co_await runJob(job);
        if (!self)
            co_return;
        if (error && *error == QKeychain::NoError) {
            m_session.remove(key);
            co_return;
        }
        fallBackToSession(error ? QStringLiteral("write failed") : QStringLiteral("time-out"));
    }
    m_session.insert(key, value);
}

QCoro::Task<void> SecretStore::remove(QString key)
{
    m_session.remove(key);
    if (m_sessionOnly)
        co_return;
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(scopedKey(key));
    QPointer<SecretStore> self(this);
    const auto error = co_await runJob(job);
    if (self && !error)
        fallBackToSession(QStringLiteral("time-out"));
}

#endif

} // namespace zelko
