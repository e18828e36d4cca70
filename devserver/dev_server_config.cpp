#include "dev_server_config.h"

namespace zelko::devserver {

const QStringList &DevServerConfig::keys()
{
    static const QStringList names = {QStringLiteral("user_sig_key"), QStringLiteral("im_created_ttl_secs"),
                                      QStringLiteral("im_created_per_user")};
    return names;
}

DevServerConfig DevServerConfig::load(const QStringList &arguments)
{
    DevServerConfig config;
    static_cast<AppConfig &>(config) = AppConfig::load(arguments);
    config.loadLayers(QStringLiteral(":/devserver/devserver.yaml"), keys(), arguments);
    return config;
}

int DevServerConfig::createdMessageTtlSecs() const
{
    bool ok = false;
    const int secs = value(QStringLiteral("im_created_ttl_secs")).toInt(&ok);
    // 0 is accepted, while "-5" or "abc" gives 600.
    return ok && secs >= 0 ? secs : 600;
}

int DevServerConfig::createdMessagesPerUser() const
{
    bool ok = false;
    const int count = value(QStringLiteral("im_created_per_user")).toInt(&ok);
    // Here 0 also gives the fallback of 100.
    return ok && count >= 1 ? count : 100;
}

} // namespace zelko::devserver
