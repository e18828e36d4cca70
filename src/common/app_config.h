#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace zelko {

// The client's settings, shared with the stand-in (which adds settings of its
// own on top). The defaults come from config/dev.yaml (compiled in as a
// resource); each can be overridden by its environment variable or on the
// command line as "--name=value" or "--name value".
class AppConfig
{
public:
    static const QStringList &keys();

    // Loads the compiled-in defaults, then the environment, then `arguments`
    // (the program's argv, program name first; options of other names are
    // left to the program's own parser, which refuses unknown ones).
    static AppConfig load(const QStringList &arguments = {});

    QString value(const QString &key) const { return m_values.value(key); }
    void set(const QString &key, const QString &value) { m_values.insert(key, value); }

    QString backendUrl() const { return value(QStringLiteral("backend_url")); }
    QString headerSignSecret() const { return value(QStringLiteral("header_sign_secret")); }
    QString paramSignSecret() const { return value(QStringLiteral("param_sign_secret")); }
    QString imUrl() const { return value(QStringLiteral("im_url")); }
    QString imAppId() const { return value(QStringLiteral("im_app_id")); }
    QString projectDir() const { return value(QStringLiteral("project_dir")); }
    QString brandName() const { return value(QStringLiteral("brand_name")); }
    QString brandSlogan() const { return value(QStringLiteral("brand_slogan")); }

    // "backend_url" -> "ZELKO_BACKEND_URL"
    static QString environmentName(const QString &key);
    // "backend_url" -> "backend-url", the command-line option's name
    static QString optionName(const QString &key);

protected:
    // Reads `keys` from the YAML resource `resource` (a missing resource or key
    // leaves the value as it is), then from the environment, then from
    // `arguments`; each layer overrides the one before.
    void loadLayers(const QString &resource, const QStringList &keys, const QStringList &arguments);

private:
    QHash<QString, QString> m_values;
};

} // namespace zelko
