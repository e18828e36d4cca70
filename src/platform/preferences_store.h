#pragma once

#include <QSettings>
#include <QString>

#include <optional>

namespace zelko {

// The persistent preferences store: texts and booleans under string keys, in
// one INI file. Every write reaches the disk at once, so nothing needs saving
// when the window closes. Holds no secrets in the clear: credentials go
// through the secret storage of the account layer.
class PreferencesStore
{
public:
    // The store in the platform's per-user app-data folder.
    static QString defaultPath();

    explicit PreferencesStore(const QString &filePath = defaultPath());

    QString filePath() const { return m_settings.fileName(); }

    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void remove(const QString &key);
    bool contains(const QString &key) const;

private:
    mutable QSettings m_settings;
};

} // namespace zelko
