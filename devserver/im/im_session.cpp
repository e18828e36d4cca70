/*
 * Wraps one WebSocket: incoming text is passed on unparsed as frameReceived, and replies and
 * events are written back as compact JSON. Both kinds of output go through _send(), which drops
 * them unless the socket is connected, so callers need not check the connection first.
 */
#include "im_session.h"

#include "common/logging.h"
#include "im_limits.h"

#include <QJsonDocument>
#include <QWebSocket>

namespace zelko::devserver {

ImSession::ImSession(QWebSocket *socket, quint64 number, QObject *parent)
    : QObject(parent), m_socket(socket), m_number(number)
{
    // The session becomes the socket's parent, so deleting the session deletes the socket as well.
    m_socket->setParent(this);
    setMaxIncomingFrame(kMaxFrameBeforeLogin);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &ImSession::frameReceived);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &bytes) {
        qCWarning(lcDevServer) << "IM session" << m_number << "dropped a binary frame of" << bytes.size() << "bytes";
    });
    connect(m_socket, &QWebSocket::disconnected, this, &ImSession::disconnected);
}

ImSession::~ImSession() = default;

void ImSession::setMaxIncomingFrame(qint64 bytes)
{
    // A message may be split over several frames, so limiting frames alone would still let many
    // small ones add up to a huge message.
    m_socket->setMaxAllowedIncomingFrameSize(quint64(bytes));
    m_socket->setMaxAllowedIncomingMessageSize(quint64(bytes));
}

void ImSession::sendReply(const QJsonValue &id, int code, const QString &desc, const QJsonValue &data)
{
    QJsonObject frame{{QStringLiteral("id"), id}, {QStringLiteral("code"), code}, {QStringLiteral("desc"), desc}};
    // Without data the key is left out altogether; it is not sent as null.
    if (!data.isUndefined() && !data.isNull())
        frame.insert(QStringLiteral("data"), data);
    _send(frame);
}

void ImSession::push(const QString &event, const QJsonObject &data)
{
    _send(QJsonObject{{QStringLiteral("event"), event}, {QStringLiteral("data"), data}});
}

void ImSession::close()
{
    m_socket->close(QWebSocketProtocol::CloseCodeNormal);
}

void ImSession::_send(const QJsonObject &frame)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    // Out now rather than when the operation that sent it returns to the event
    // loop: a receiver starts on a new message while the rest of the send runs.
    m_socket->flush();
}

} // namespace zelko::devserver
