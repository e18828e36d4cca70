#include "common/app_config.h"

#include "common/logging.h"

#include <QFile>
#include <yaml-cpp/yaml.h>

namespace zelko {

const QStringList &AppConfig::keys()
{
    static const QStringList names = {
        QStringLiteral("backend_url"),   QStringLiteral("header_sign_secret"),
        QStringLiteral("param_sign_secret"), QStringLiteral("im_url"),
        QStringLiteral("im_app_id"),     QStringLiteral("user_sig_key"),
        QStringLiteral("project_dir"),   QStringLiteral("brand_name"),
        QStringLiteral("brand_slogan"),
    };
    return names;
}

QString AppConfig::environmentName(const QString &key)
{
    return QStringLiteral("ZELKO_") + key.toUpper();
}

AppConfig AppConfig::load(const QStringList &arguments)
{
    AppConfig config;
    QFile file(QStringLiteral(":/config/dev.yaml"));
    if (file.open(QIODevice::ReadOnly)) {
        try {
            const YAML::Node root = YAML::Load(file.readAll().toStdString());
            for (const QString &key : keys()) {
                const YAML::Node node = root[key.toStdString()];
                if (node && node.IsScalar())
                    config.set(key, QString::fromStdString(node.as<std::string>()));
            }
        } catch (const YAML::Exception &e) {
            qCWarning(lcApp) << "config/dev.yaml is not valid YAML:" << e.what();
        }
    } else {
        qCWarning(lcApp) << "the compiled-in settings are missing; only the environment and arguments apply";
    }
    for (const QString &key : keys()) {
        const QByteArray env = qgetenv(environmentName(key).toLatin1().constData());
        if (!env.isEmpty())
            config.set(key, QString::fromUtf8(env));
    }
    for (const QString &argument : arguments) {
        if (!argument.startsWith(QLatin1String("--")))
            continue;
        const qsizetype eq = argument.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = argument.mid(2, eq - 2).replace(QLatin1Char('-'), QLatin1Char('_'));
        if (keys().contains(key))
            config.set(key, argument.mid(eq + 1));
    }
    return config;
}

} // namespace zelko
