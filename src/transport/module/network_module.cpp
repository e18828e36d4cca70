// The entry point of the "zelko-transport" module.

#include "transport/module/http_session.h"
#include "transport/module/web_socket_link.h"
#ifndef Q_OS_WIN
#include "transport/module/keychain_access.h"
#endif

#include <QtGlobal>

namespace zelko::transport {

namespace {

class NetworkModule final : public Module
{
public:
    std::unique_ptr<HttpSession> createHttpSession() override { return std::make_unique<QtHttpSession>(); }
    std::unique_ptr<WebSocketLink> createWebSocket() override { return std::make_unique<QtWebSocketLink>(); }

#ifndef Q_OS_WIN
    QCoro::Task<KeychainAnswer> readSecret(QString service, QString key) override
    {
        return keychain::read(std::move(service), std::move(key));
    }
    QCoro::Task<KeychainAnswer> writeSecret(QString service, QString key, QString text) override
    {
        return keychain::write(std::move(service), std::move(key), std::move(text));
    }
    QCoro::Task<KeychainAnswer> removeSecret(QString service, QString key) override
    {
        return keychain::remove(std::move(service), std::move(key));
    }
#endif
};

} // namespace

} // namespace zelko::transport

extern "C" Q_DECL_EXPORT zelko::transport::Module *zelko_transport_module()
{
    static zelko::transport::NetworkModule module;
    return &module;
}
