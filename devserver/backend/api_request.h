#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class QHttpServerRequest;

namespace zelko::devserver {

// One file part of a multipart body.
// (The client's file name is not kept: stored files are named by their bytes.)
struct UploadedFile
{
    QString fieldName;
    QByteArray bytes;
};

// A backend request as the endpoints see it: decoded fields, the headers the
// backend checks, and (once the token is checked) the calling account.
struct ApiRequest
{
    QString path;
    bool isPost = false;
    QMap<QString, QString> query;  // decoded query parameters
    QMap<QString, QString> body;   // decoded form fields, or the text parts of a multipart body
    bool formBody = false;         // body is application/x-www-form-urlencoded (signed)
    bool multipart = false;
    QList<UploadedFile> files;
    QMap<QString, QString> headers; // by canonical name: "Authorization", "TimeStamp", ...
    QString clientIp;

    // Filled in by the dispatcher for endpoints that need a login.
    qint64 callerUid = 0;
    qint64 callerDeviceId = 0;
    QString callerToken;

    bool has(const QString &name) const { return body.contains(name) || query.contains(name); }
    // A body field wins over a query parameter of the same name.
    QString field(const QString &name) const { return body.contains(name) ? body.value(name) : query.value(name); }
    QString header(const QString &name) const { return headers.value(name); }
};

// Decodes `request` into `out`. Returns the reason when the request cannot be
// read (malformed body, invalid UTF-8, unsupported content type, too many parts).
std::optional<QString> parseApiRequest(const QHttpServerRequest &request, ApiRequest &out);

// "a=1&b=x+y" -> {a: "1", b: "x y"}; nullopt when a value is not valid UTF-8
// after percent-decoding.
std::optional<QMap<QString, QString>> decodeFormFields(const QByteArray &encoded);

} // namespace zelko::devserver
