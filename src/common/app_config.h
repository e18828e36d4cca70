#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace zelko {

// Settings shared by the client and the stand-in. The defaults come from
// config/dev.yaml (compiled in as a resource); each can be overridden by its
// environment variable or by a "--name=value" command-line argument.
class AppConfig
{
public:
    static const QStringList &keys();

    // Loads the compiled-in defaults, then the environment, then `arguments`
    // (the program's argv; unrelated arguments are ignored).
    static AppConfig load(const QStringList &arguments = {});

    QString value(const QString &key) const { return m_values.value(key); }
    void set(const QString &key, const QString &value) { m_values.insert(key, value); }

    QString backendUrl() const { return value(QStringLiteral("backend_url")); }
    QString headerSignSecret() const { return value(QStringLiteral("header_sign_secret")); }
    QString paramSignSecret() const { return value(QStringLiteral("param_sign_secret")); }
    QString imUrl() const { return value(QStringLiteral("im_url")); }
    QString imAppId() const { return value(QStringLiteral("im_app_id")); }
    QString userSigKey() const { return value(QStringLiteral("user_sig_key")); }
    QString projectDir() const { return value(QStringLiteral("project_dir")); }
    QString brandName() const { return value(QStringLiteral("brand_name")); }
    QString brandSlogan() const { return value(QStringLiteral("brand_slogan")); }

    // "backend_url" -> "ZELKO_BACKEND_URL"
    static QString environmentName(const QString &key);

private:
    QHash<QString, QString> m_values;
};

} // namespace zelko
