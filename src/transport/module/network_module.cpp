// The entry point of the "zelko-transport" module.

#include "transport/module/http_session.h"
#include "transport/module/web_socket_link.h"
#ifndef Q_OS_WIN
#include "transport/module/keychain_access.h"
#endif

#include <QtGlobal>
#include <QtNetwork/qtnetworkglobal.h>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#include <QThreadPool>
#endif

namespace zelko::transport {

namespace {

// Loads the TLS backend (the OpenSSL libraries and their set-up) on a pool
// thread, once. Every WebSocket and HTTP session needs it - a QWebSocket
// reads the default TLS configuration as it is built, even for ws:// - and
// it costs a few milliseconds to the thread that asks first. A thread that
// asks while it loads waits for it rather than loading it twice.
void loadTlsBackendAside()
{
#if QT_CONFIG(ssl)
    static const bool started = [] {
        QThreadPool::globalInstance()->start([] { QSslSocket::supportsSsl(); });
        return true;
    }();
    Q_UNUSED(started);
#endif
}

class NetworkModule final : public Module
{
public:
    std::unique_ptr<HttpSession> createHttpSession() override { return std::make_unique<QtHttpSession>(); }
    std::unique_ptr<WebSocketLink> createWebSocket() override { return std::make_unique<QtWebSocketLink>(); }

#ifndef Q_OS_WIN
    QCoro::Task<KeychainAnswer> readSecret(QString service, QString key) override
    {
        // The stored sign-in is read at start, and the IM connection follows
        // the answer: the TLS backend loads while the keychain answers.
        loadTlsBackendAside();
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
