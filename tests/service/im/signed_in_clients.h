#pragma once

#include "account/storage_service.h"
#include "common/app_config.h"
#include "context/app_context.h"
#include "friend_test_support.h"
#include "im/tim_service.h"
#include "platform/preferences_store.h"
#include "sign_in_fixture.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <memory>

namespace friendtest {

// Clients of one live stand-in for the friend and group tests: each an
// AppContext with a preferences store of its own, signed in to the IM service
// as a fresh user, so no test sees another's history.
class SignedInClients
{
public:
    explicit SignedInClients(const DevServerProcess &server) : m_server(server) {}

    bool isValid() const { return m_dir.isValid(); }

    std::unique_ptr<AppContext> newContext()
    {
        AppConfig config = sign_in_fixture::configFor(m_server);
        config.set(QStringLiteral("im_app_id"), kAppId);
        return std::make_unique<AppContext>(
            config, std::make_unique<PreferencesStore>(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_serial))));
    }

    // New accounts "<stem><serial>", one per stem; empty when they cannot be made.
    QStringList newUsers(const QStringList &stems)
    {
        ++m_serial;
        QStringList ids;
        for (const QString &stem : stems)
            ids.append(stem + QString::number(m_serial));
        return addAccounts(m_server, ids) ? ids : QStringList();
    }

    // A client logged in to the IM service as `id` (its values kept under the
    // prefix `id`); nullptr when the login fails.
    std::unique_ptr<AppContext> signIn(const QString &id)
    {
        auto context = newContext();
        context->storageService().setKeyPrefix(id);
        if (!QCoro::waitFor(context->timService().login(id, sigOf(id))))
            return nullptr;
        return context;
    }

private:
    const DevServerProcess &m_server;
    QTemporaryDir m_dir;
    int m_serial = 0;
};

} // namespace friendtest
