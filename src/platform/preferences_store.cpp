#include "platform/preferences_store.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace zelko {

namespace {
// QSettings treats "/" in a key as a group separator and INI keys as
// case-insensitive on some platforms; keys are stored percent-encoded so
// every key the services use (user IDs, group IDs) round-trips exactly.
QString storedKey(const QString &key)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(key));
}
} // namespace

QString PreferencesStore::defaultPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir + QStringLiteral("/preferences.ini");
}

PreferencesStore::PreferencesStore(const QString &filePath)
    : m_settings(filePath, QSettings::IniFormat)
{
}

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    const QVariant v = m_settings.value(storedKey(key));
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const
{
    const QVariant v = m_settings.value(storedKey(key));
    if (!v.isValid())
        return std::nullopt;
    return v.toBool();
}

void PreferencesStore::setString(const QString &key, const QString &value)
{
    m_settings.setValue(storedKey(key), value);
    m_settings.sync();
}

void PreferencesStore::setBool(const QString &key, bool value)
{
    m_settings.setValue(storedKey(key), value);
    m_settings.sync();
}

void PreferencesStore::remove(const QString &key)
{
    m_settings.remove(storedKey(key));
    m_settings.sync();
}

bool PreferencesStore::contains(const QString &key) const
{
    return m_settings.contains(storedKey(key));
}

} // namespace zelko
