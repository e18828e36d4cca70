/*
 * Looks for 401 in the envelope of a decoded answer and in the status of a failed request, and
 * hands the token that request carried to the callback.
 */
#include "backend/token_rejection_step.h"

#include <QJsonObject>

namespace zelko::backend {

void TokenRejectionStep::onResponse(const ApiRequest &request, const ApiResponse &response)
{
    if (!response.data.isObject())
        return;
    const QJsonValue code = response.data.toObject().value(QStringLiteral("code"));
    // Going through QVariant accepts 401 as number or text; an absent code gives 0.
    if (code.toVariant().toInt() == kUnauthorized)
        report(request);
}

void TokenRejectionStep::onError(const ApiRequest &request, const ApiError &error)
{
    if (error.status == kUnauthorized)
        report(request);
}

void TokenRejectionStep::report(const ApiRequest &request)
{
    const QString token = request.headers.value(QStringLiteral("Authorization"));
    if (!token.isEmpty() && m_onRejected)
        m_onRejected(token);
}

} // namespace zelko::backend
