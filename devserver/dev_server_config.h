#pragma once

#include "common/app_config.h"

namespace zelko::devserver {

// The stand-in's settings: the client's (AppConfig, which it shares to sign
// and check requests the same way), plus its own from devserver/devserver.yaml,
// compiled into the stand-in only. Each of its own is overridden like the
// shared ones (environment, "--name=value" or "--name value").
class DevServerConfig : public AppConfig
{
public:
    // The stand-in's own setting names (not offered by the client).
    static const QStringList &keys();

    static DevServerConfig load(const QStringList &arguments = {});

    // Key with which IM user signatures are signed and checked; it never leaves the stand-in.
    QString userSigKey() const { return value(QStringLiteral("user_sig_key")); }
    // How long a created message of the IM half can be sent (seconds), and how
    // many of them each user keeps at most (the oldest go first).
    int createdMessageTtlSecs() const;
    int createdMessagesPerUser() const;
};

} // namespace zelko::devserver
