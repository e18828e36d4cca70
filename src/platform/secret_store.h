#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace zelko {

class PreferencesStore;

// Credentials at rest, encrypted by the operating system for the current user.
//
// - Windows: DPAPI (user scope); the protected blob is kept in the preferences
//   store under the secret's key, so only this user on this machine can read it.
// - Elsewhere: the desktop keychain (Secret Service / KWallet through
//   QtKeychain); nothing is written to the preferences store.
//
// When no keychain is reachable the secrets are kept in memory for this session
// only (one warning is logged): they are never written in the clear, so the
// next start finds nothing and the user signs in again.
//
// Secrets are scoped by the preferences file, so two stores (the app's and a
// test's) never see each other's values.
class SecretStore : public QObject
{
    Q_OBJECT
public:
    explicit SecretStore(PreferencesStore &preferences, QObject *parent = nullptr);
    ~SecretStore() override;

    // The secret under `key`, or nothing when none is stored (or it cannot be decrypted).
    QCoro::Task<std::optional<QString>> read(QString key);
    // Completes once the secret is stored (persisted, or held for the session).
    QCoro::Task<void> write(QString key, QString value);
    QCoro::Task<void> remove(QString key);

    // False once the keychain proved unreachable: secrets then last for this session only.
    bool persistent() const { return !m_sessionOnly; }

private:
    QString scopedKey(const QString &key) const;
    void fallBackToSession(const QString &reason);

    PreferencesStore &m_preferences;
    QString m_scope;
    bool m_sessionOnly = false;
    QHash<QString, QString> m_session;
};

} // namespace zelko
