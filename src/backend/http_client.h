#pragma once

#include "backend/api_request.h"
#include "backend/request_steps.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>

namespace zelko::transport {
class HttpSession;
}

namespace zelko::backend {

// One HTTP client of the backend: a base URL, time-outs and a chain of
// request steps. It expects JSON answers and treats a status outside 200..299,
// a time-out, a connection failure or a body that is not JSON as an error.
// Shared ownership: a request in flight keeps its client alive, so a client
// may be replaced (re-initialisation) while requests still run on it.
class HttpClient : public std::enable_shared_from_this<HttpClient>
{
public:
    struct Options
    {
        QUrl baseUrl;
        std::chrono::milliseconds connectTimeout{10000};
        std::chrono::milliseconds receiveTimeout{10000};
    };

    explicit HttpClient(Options options);
    ~HttpClient();

    const Options &options() const { return m_options; }

    void addStep(std::shared_ptr<RequestStep> step) { m_steps.append(std::move(step)); }
    const QList<std::shared_ptr<RequestStep>> &steps() const { return m_steps; }

    // Passes the request through the chain, sends it and decodes the answer.
    QCoro::Task<ApiResult<ApiResponse>> send(ApiRequest request);

    // A body decoded as JSON: any JSON value (also a bare text or number),
    // Null for an empty body; nothing when it is not JSON.
    static std::optional<QJsonValue> decodeJson(const QByteArray &body);

private:
    Options m_options;
    std::unique_ptr<transport::HttpSession> m_http; // made by the first request
    QList<std::shared_ptr<RequestStep>> m_steps;
};

} // namespace zelko::backend
