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
// When the keychain does not take a secret (unreachable, locked, timed out)
// the secret is kept in memory for this session only (a warning is logged):
// it is never written in the clear, so the next start finds nothing and the
// user signs in again. One failure is not final: every write tries the
// keychain again, and a write that succeeds makes the store persistent anew.
// While the keychain is failing, reads are answered from memory without
// waiting on it again.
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

    // False while the keychain is failing (its last answer was a failure):
    // the secrets written meanwhile last for this session only.
    bool persistent() const { return !m_keychainFailing; }

private:
    QString scopedKey(const QString &key) const;
    void keychainFailed(const QString &reason);
    void keychainAnswered();
#ifndef Q_OS_WIN
    QCoro::Task<void> _removeFromKeychain(QString key);
#endif

    PreferencesStore &m_preferences;
    QString m_scope;
    bool m_keychainFailing = false;
    QHash<QString, QString> m_session;
};

} // namespace zelko
