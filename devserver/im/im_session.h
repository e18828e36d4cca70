#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

class QWebSocket;

namespace zelko::devserver {

// One client connection of the IM protocol. It owns its socket, knows which
// user (if any) logged in on it, and writes replies and pushed events.
class ImSession : public QObject
{
    Q_OBJECT
public:
    ImSession(QWebSocket *socket, quint64 number, QObject *parent = nullptr);
    ~ImSession() override;

    quint64 number() const { return m_number; } // for log lines
    QString userId() const { return m_userId; }
    bool isLoggedIn() const { return !m_userId.isEmpty(); }
    void setUserId(const QString &userId) { m_userId = userId; }
    // Frames (and messages) above `bytes` close the connection. A new session
    // starts with the small limit of a connection that has not logged in.
    void setMaxIncomingFrame(qint64 bytes);

    void sendReply(const QJsonValue &id, int code, const QString &desc, const QJsonValue &data);
    void push(const QString &event, const QJsonObject &data);
    // Ends the connection; `disconnected` follows once the socket is closed.
    void close();

signals:
    void frameReceived(const QString &text);
    void disconnected();

private:
    void _send(const QJsonObject &frame);

    QWebSocket *m_socket;
    quint64 m_number;
    QString m_userId;
};

} // namespace zelko::devserver
