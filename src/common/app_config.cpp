/*
 * Fills the settings from three layers in turn: the compiled-in YAML, the environment and the
 * program arguments, so a later layer has the last word. One list of keys drives all three, and a
 * name outside it is ignored.
 */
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
        QStringLiteral("im_app_id"),     QStringLiteral("project_dir"),
        QStringLiteral("brand_name"),    QStringLiteral("brand_slogan"),
    };
    return names;
}

QString AppConfig::environmentName(const QString &key)
{
    // For example, "backend_url" is read from ZELKO_BACKEND_URL.
    return QStringLiteral("ZELKO_") + key.toUpper();
}

QString AppConfig::optionName(const QString &key)
{
    // Works on a copy because replace edits in place; "im_app_id" becomes "im-app-id".
    return QString(key).replace(QLatin1Char('_'), QLatin1Char('-'));
}

AppConfig AppConfig::load(const QStringList &arguments)
{
    AppConfig config;
    config.loadLayers(QStringLiteral(":/config/dev.yaml"), keys(), arguments);
    return config;
}

void AppConfig::loadLayers(const QString &resource, const QStringList &keys, const QStringList &arguments)
{
    QFile file(resource);
    if (file.open(QIODevice::ReadOnly)) {
        try {
            const YAML::Node root = YAML::Load(file.readAll().toStdString());
            for (const QString &key : keys) {
                const YAML::Node node = root[key.toStdString()];
                // Absent keys, lists and maps are skipped and leave the setting as it was.
                if (node && node.IsScalar())
                    set(key, QString::fromStdString(node.as<std::string>()));
            }
        } catch (const YAML::Exception &e) {
            qCWarning(lcApp) << resource << "is not valid YAML:" << e.what();
        }
    } else {
        qCWarning(lcApp) << "the compiled-in settings" << resource << "are missing; only the environment and arguments apply";
    }
    for (const QString &key : keys) {
        const QByteArray env = qgetenv(environmentName(key).toLatin1().constData());
        // An empty variable counts as unset, so it cannot blank a setting; the argument "--name="
        // can.
        if (!env.isEmpty())
            set(key, QString::fromUtf8(env));
    }
    // The same forms the programs' option parser takes: "--name=value" and
    // "--name value" (the next argument is the value, whatever it looks
    // like); "--" ends the options.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1String("--")))
            continue;
        const qsizetype eq = argument.indexOf(QLatin1Char('='));
        // For "--im-url=x" the "=" is at 8, so 6 characters from index 2 give "im-url"; without
        // "=", -1 takes the rest.
        const QString name = argument.mid(2, eq < 0 ? -1 : eq - 2);
        const qsizetype found = keys.indexOf(QString(name).replace(QLatin1Char('-'), QLatin1Char('_')));
        // The underscore test is needed because "--im_url" would otherwise match as well. An
        // unknown option does not consume the argument after it.
        if (found < 0 || name.contains(QLatin1Char('_')))
            continue;
        if (eq >= 0)
            set(keys.at(found), argument.mid(eq + 1));
        else if (i + 1 < arguments.size())
            set(keys.at(found), arguments.at(++i));
    }
}

} // namespace zelko
