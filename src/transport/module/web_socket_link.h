/*
 * Declares the link over QWebSocket, which is only forward-declared here: the destructor therefore
 * lives in the .cpp, where std::unique_ptr can see the full type it deletes.
 */
#pragma once

#include "transport/transport.h"

class QWebSocket;

namespace zelko::transport {

class QtWebSocketLink final : public WebSocketLink
{
public:
    QtWebSocketLink();
    ~QtWebSocketLink() override;

    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    void setMaxIncomingMessageSize(qint64 bytes) override;
    bool isClosed() const override;
    void open(const QUrl &url) override;
    void sendText(const QString &text) override;
    void abort() override;

private:
    std::unique_ptr<QWebSocket> m_socket;
    Handlers m_handlers;
};

} // namespace zelko::transport
