/*
 * Stores credentials under string keys through one of two back ends chosen at compile time: DPAPI
 * blobs in the preferences store on Windows, the keychain behind the transport module elsewhere.
 * Both share m_session, which holds values that could not be persisted and which read() consults
 * first, and m_keychainFailing, which is set by failures and cleared only by a successful write.
 * Keychain calls suspend the coroutine, so each one is followed by a check that the store still
 * exists before its members are used.
 */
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
    // The flag makes the call fail instead of showing a prompt. The const_cast above only
    // satisfies the structure's type, as the input is not modified.
    if (!CryptProtectData(&in, L"zelko", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    // The system allocates the output buffer and the caller must release it with LocalFree, so the
    // bytes are copied out first.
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
    // The decrypted bytes are wiped before the buffer goes back to the heap.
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
    // The absolute path is hashed, so a relative and a full path to the same file give the same
    // scope. The first 16 hex digits (64 bits) are kept. Changing this derivation, or moving the
    // file, leaves existing keychain entries under a scope that is no longer looked up.
    const QString file = QFileInfo(preferences.filePath()).absoluteFilePath();
    m_scope = QString::fromLatin1(
        QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

SecretStore::~SecretStore() = default;

QString SecretStore::scopedKey(const QString &key) const
{
    // Used for keychain entries only. On Windows the plain key is enough, since the values lie
    // inside the preferences file itself.
    return m_scope + QLatin1Char('/') + key;
}

void SecretStore::keychainFailed(const QString &reason)
{
    // Logged only when the state changes, so a run of failures gives one warning.
    if (!m_keychainFailing)
        qCWarning(lcPlatform).noquote()
            << "the keychain did not answer (" + reason + "): credentials are kept for this session until it does";
    m_keychainFailing = true;
}

void SecretStore::keychainAnswered()
{
    if (m_keychainFailing)
        qCInfo(lcPlatform) << "the keychain answers again: credentials are stored at rest";
    m_keychainFailing = false;
}

#ifdef Q_OS_WIN

QCoro::Task<std::optional<QString>> SecretStore::read(QString key)
{
    // A value this session could not encrypt is the newest one.
    if (m_session.contains(key))
        co_return m_session.value(key);
    const auto stored = m_preferences.getString(key);
    // A value without the marker is treated as absent rather than returned as it stands.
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
    // The session copy goes once the blob is stored. If it stayed, read() would keep returning it
    // in place of the newer value.
    if (const auto blob = protect(value.toUtf8())) {
        m_preferences.setString(key, kProtectedPrefix + QString::fromLatin1(blob->toBase64()));
        m_session.remove(key);
        keychainAnswered();
        co_return;
    }
    keychainFailed(QStringLiteral("DPAPI refused to encrypt"));
    // The earlier blob must go as well, or the next start would read an outdated credential,
    // because m_session does not outlive the process.
    m_preferences.remove(key);
    m_session.insert(key, value);
}

QCoro::Task<void> SecretStore::remove(QString key)
{
    m_session.remove(key);
    m_preferences.remove(key);
    co_return;
}

#else

namespace {

QString failureOf(transport::KeychainAnswer::Status status)
{
    using Status = transport::KeychainAnswer::Status;
    switch (status) {
    case Status::TimedOut:
        return QStringLiteral("time-out");
    case Status::Unreachable:
        return QStringLiteral("unreachable");
    default:
        return QStringLiteral("failed");
    }
}

} // namespace

// The key is taken by value so that the coroutine owns it across the suspension, when a caller's
// string might already be gone.
QCoro::Task<std::optional<QString>> SecretStore::read(QString key)
{
    // A value this session could not store is the newest one; and while the
    // keychain is failing, nothing waits on it (the next write tries it again).
    if (m_session.contains(key) || m_keychainFailing)
        co_return m_session.contains(key) ? std::optional(m_session.value(key)) : std::nullopt;
    // The store can be destroyed while the answer is pending. The QPointer then turns null, and
    // the coroutine ends without touching a member.
    QPointer<SecretStore> self(this);
    const transport::KeychainAnswer answer = co_await transport::module().readSecret(kService, scopedKey(key));
    if (!self)
        co_return std::nullopt;
    using Status = transport::KeychainAnswer::Status;
    if (answer.status == Status::Ok)
        co_return answer.text;
    // Only these two statuses mark the keychain as failing. Any other answer but Ok just yields
    // nothing and leaves the state as it was.
    if (answer.status == Status::TimedOut || answer.status == Status::Unreachable)
        keychainFailed(failureOf(answer.status));
    co_return std::nullopt;
}

QCoro::Task<void> SecretStore::write(QString key, QString value)
{
    QPointer<SecretStore> self(this);
    const transport::KeychainAnswer answer = co_await transport::module().writeSecret(kService, scopedKey(key), value);
    if (!self)
        co_return;
    // Stricter than read(): every status other than Ok counts as a failure here, because the value
    // has not been stored. This is also the only place on this branch that clears the failing
    // state.
    if (answer.status == transport::KeychainAnswer::Status::Ok) {
        m_session.remove(key);
        keychainAnswered();
        co_return;
    }
    keychainFailed(failureOf(answer.status));
    m_session.insert(key, value);
}

QCoro::Task<void> SecretStore::remove(QString key)
{
    // Dropped before the keychain is asked, so a read() during the wait does not return the
    // removed value from memory.
    m_session.remove(key);
    // The keychain is always asked, so that a removed credential cannot come
    // back at the next start; while it is failing, nobody waits for it.
    auto removal = _removeFromKeychain(key);
    // QCoro runs a task from the moment it is called, so the request is already under way here.
    // Without the co_await the task object is let go and the removal finishes on its own.
    if (!m_keychainFailing)
        co_await std::move(removal);
}

QCoro::Task<void> SecretStore::_removeFromKeychain(QString key)
{
    QPointer<SecretStore> self(this);
    const transport::KeychainAnswer answer = co_await transport::module().removeSecret(kService, scopedKey(key));
    if (!self)
        co_return;
    using Status = transport::KeychainAnswer::Status;
    // A successful removal does not clear the failing state; that is left to write().
    if (answer.status == Status::TimedOut || answer.status == Status::Unreachable)
        keychainFailed(failureOf(answer.status));
}

#endif

} // namespace zelko
