#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <variant>

namespace zelko::backend {

// One query or form field. The value is a JSON value so that the signing step
// can tell a text from an integer and leave null fields out.
struct ApiField
{
    QString name;
    QJsonValue value;

    friend bool operator==(const ApiField &, const ApiField &) = default;
};
using ApiFields = QList<ApiField>;

// The value of a field as it is signed and sent: a text unchanged, an integer
// in decimal, other values in their text form; nothing for null / absent.
std::optional<QString> fieldText(const QJsonValue &value);

// One part of a multipart/form-data body: a text field, or a file when
// `fileName` is set.
struct MultipartPart
{
    QString name;
    QString text;          // a text field's value
    QString fileName;      // a file part's name (empty for a text field)
    QString contentType;   // a file part's content type
    QByteArray bytes;      // a file part's content

    bool isFile() const { return !fileName.isEmpty(); }
};

// A request as the chain steps see it: a plain value, so each step is a
// function over it and can be tested without a network.
struct ApiRequest
{
    enum class Method { Get, Post };
    enum class BodyKind { None, Form, Multipart };

    Method method = Method::Get;
    QString path;                    // "/api/..."
    QMap<QString, QString> headers;  // an absent header is absent from the map
    ApiFields query;
    BodyKind bodyKind = BodyKind::None;
    ApiFields form;                  // BodyKind::Form
    QList<MultipartPart> parts;      // BodyKind::Multipart

    QString methodName() const { return method == Method::Get ? QStringLiteral("GET") : QStringLiteral("POST"); }
    // The base URL + path + the query (null fields left out), percent-encoded.
    QUrl url(const QUrl &baseUrl) const;
    // The query or form fields encoded as "a=1&b=x%20y" (null fields left out).
    static QByteArray encodeFields(const ApiFields &fields);
};

// A response with a status in 200..299, its body decoded as JSON.
struct ApiResponse
{
    int status = 0;
    QUrl url;
    QByteArray raw;
    QJsonValue data; // Null when the body is empty (or the JSON literal null)
};

// Why a request failed: the transport, the HTTP status or the body's decoding.
struct ApiError
{
    enum class Kind { ConnectionTimeout, ReceiveTimeout, BadResponse, ConnectionError, Cancelled, Unknown };

    Kind kind = Kind::Unknown;
    QString message;
    QUrl url;
    std::optional<int> status;          // when an HTTP answer arrived
    std::optional<QByteArray> body;     // the answer's body, when one arrived

    // The body could not be read as the endpoint's answer.
    static ApiError unreadable(const QString &message) { return ApiError{Kind::Unknown, message, {}, {}, {}}; }

    QString kindName() const;
    // "receiveTimeout: ..." - what the wrappers' error lines print.
    QString toString() const;
};

// A value or the error that prevented it. Failures are values: nothing throws.
template <typename T>
class ApiResult
{
public:
    // An unset result reads as an error (waiting helpers need a default value).
    ApiResult() : m_value(ApiError{ApiError::Kind::Unknown, QStringLiteral("no result"), {}, {}, {}}) {}
    ApiResult(T value) : m_value(std::move(value)) {}
    ApiResult(ApiError error) : m_value(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_value); }
    const T &value() const { return std::get<T>(m_value); }
    T &value() { return std::get<T>(m_value); }
    const ApiError &error() const { return std::get<ApiError>(m_value); }

private:
    std::variant<T, ApiError> m_value;
};

} // namespace zelko::backend
