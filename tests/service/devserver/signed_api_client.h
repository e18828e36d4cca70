#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QString>

// How the test client signs one request; the defaults sign correctly.
struct RequestSigning
{
    bool headerSign = true;
    bool paramSign = true;
    qint64 clockOffsetSecs = 0;  // TimeStamp = now + offset
    QString forcedHeaderSign;    // sent instead of the computed one
    QString signedAuthorization; // when set, the header signature covers this token instead
    QString forcedParamSign;
    QMap<QString, QString> sentInstead; // fields sent with other values than those signed
};


// Raw HTTP to a running stand-in, signed the way the client signs (same
// settings, same signature code), with switches to get the signing wrong.
class SignedApiClient
{
public:
    struct Reply
    {
        int httpStatus = 0;
        bool networkError = false;
        QByteArray body;
        QJsonObject json;

        int code() const { return json.value(QStringLiteral("code")).toInt(-1); }
        QString msg() const { return json.value(QStringLiteral("msg")).toString(); }
        QJsonObject data() const { return json.value(QStringLiteral("data")).toObject(); }
    };

    using Signing = RequestSigning;

    struct FilePart
    {
        QString fileName;
        QByteArray bytes;
    };

    explicit SignedApiClient(QString baseUrl);

    QString token; // sent as "Authorization"

    Reply post(const QString &path, const QMap<QString, QString> &fields, const Signing &signing = {});
    Reply get(const QString &path, const QMap<QString, QString> &query, const Signing &signing = {});
    Reply upload(const QList<FilePart> &files, const QString &category);
    Reply rawPost(const QString &path, const QByteArray &contentType, const QByteArray &body);
    Reply plainGet(const QString &pathAndQuery); // no headers at all (files, health, test hooks)

    // Test hooks.
    QString smsCode(const QString &phone);
    bool armFault(const QString &path, const QString &mode, int ms = 0, int times = 1);

    // Sends a login SMS code and logs in with it; stores the token. Returns "user_info".
    QJsonObject smsLogin(const QString &phone, const QString &deviceId = QStringLiteral("device-a"));
    QJsonObject passwordLogin(const QString &phone, const QString &password,
                              const QString &deviceId = QStringLiteral("device-a"));

    static QByteArray formEncode(const QMap<QString, QString> &fields);

private:
    QMap<QString, QString> _signedHeaders(const Signing &signing) const;
    Reply _send(QNetworkRequest request, const QByteArray &verb, const QByteArray &body = {});

    QString m_baseUrl;
    QString m_headerSecret;
    QString m_paramSecret;
    QNetworkAccessManager m_net;
};

Q_DECLARE_METATYPE(RequestSigning)
Q_DECLARE_METATYPE(SignedApiClient::FilePart)
