/*
 * Wraps one QWebSocket and passes its signals on to the owner's handlers. The constructor connects
 * the signals once, and the slots look up m_handlers only when a signal comes, so handlers set
 * after construction still take effect and unset ones are skipped. Calls go straight to the
 * socket; their results come back through the handlers.
 */
#include "transport/module/web_socket_link.h"

#include <QAbstractSocket>
#include <QWebSocket>

namespace zelko::transport {

QtWebSocketLink::QtWebSocketLink() : m_socket(std::make_unique<QWebSocket>())
{
    QWebSocket *socket = m_socket.get();
    QObject::connect(socket, &QWebSocket::connected, socket, [this, socket] {
        // Requests are small frames sent one after another: Nagle's algorithm
        // would hold each behind the server's delayed ACK (about 40 ms).
        if (auto *tcp = socket->findChild<QAbstractSocket *>())
            tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_handlers.connected)
            m_handlers.connected();
    });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [this] {
        if (m_handlers.disconnected)
            m_handlers.disconnected();
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
                     [this, socket](QAbstractSocket::SocketError error) {
        if (m_handlers.failed)
            m_handlers.failed(int(error), socket->errorString());
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this](const QString &text) {
        if (m_handlers.textReceived)
            m_handlers.textReceived(text);
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [this](const QByteArray &bytes) {
        // Only the size is passed on, not the content.
        if (m_handlers.binaryReceived)
            m_handlers.binaryReceived(bytes.size());
    });
}

QtWebSocketLink::~QtWebSocketLink()
{
    // Silent from here on: no handler runs while the link goes.
    QObject::disconnect(m_socket.get(), nullptr, nullptr, nullptr);
    m_socket->abort();
}

// Both limits are needed, as a message may be made of several frames that each stay under the
// frame limit. `bytes` must not be negative: -1 would turn into the largest quint64.
void QtWebSocketLink::setMaxIncomingMessageSize(qint64 bytes)
{
    m_socket->setMaxAllowedIncomingFrameSize(quint64(bytes));
    m_socket->setMaxAllowedIncomingMessageSize(quint64(bytes));
}

bool QtWebSocketLink::isClosed() const
{
    // A socket still connecting or closing does not count as closed.
    return m_socket->state() == QAbstractSocket::UnconnectedState;
}

void QtWebSocketLink::open(const QUrl &url)
{
    m_socket->open(url);
}

void QtWebSocketLink::sendText(const QString &text)
{
    m_socket->sendTextMessage(text);
}

void QtWebSocketLink::abort()
{
    m_socket->abort();
}

} // namespace zelko::transport
