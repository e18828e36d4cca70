#pragma once

#include "backend/request_steps.h"

#include <functional>

namespace zelko::backend {

// Watches every answer for a refused token: HTTP status 401, or an envelope
// whose "code" is 401. A request that carried a token reports it to
// `onRejected` (requests sent without one - login, SMS codes, recovery -
// have no session to lose).
class TokenRejectionStep final : public RequestStep
{
public:
    explicit TokenRejectionStep(std::function<void(const QString &token)> onRejected)
        : m_onRejected(std::move(onRejected)) {}

    void onResponse(const ApiRequest &request, const ApiResponse &response) override;
    void onError(const ApiRequest &request, const ApiError &error) override;

    static constexpr int kUnauthorized = 401;

private:
    void report(const ApiRequest &request);

    std::function<void(const QString &token)> m_onRejected;
};

} // namespace zelko::backend
