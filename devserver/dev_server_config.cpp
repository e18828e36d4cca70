#include "dev_server_config.h"

namespace zelko::devserver {

const QStringList &DevServerConfig::keys()
{
    static const QStringList names = {QStringLiteral("user_sig_key")};
    return names;
}

DevServerConfig DevServerConfig::load(const QStringList &arguments)
{
    DevServerConfig config;
    static_cast<AppConfig &>(config) = AppConfig::load(arguments);
    config.loadLayers(QStringLiteral(":/devserver/devserver.yaml"), keys(), arguments);
    return config;
}

} // namespace zelko::devserver
