#pragma once

#include "account/auth_types.h"
#include "common/state.h"

#include <QCoro/QCoroTask>

namespace zelko {

class ApiServiceWithLogging;

// The login screen's network test: one lightweight request to the backend
// through the normal pipeline. `success` when the backend answered (with any
// envelope), `failure` when no answer came; the latency is measured.
class NetworkTestNotifier : public State<NetworkStatus>
{
public:
    explicit NetworkTestNotifier(ApiServiceWithLogging &api, QObject *parent = nullptr);

    QCoro::Task<void> runTest();
    // Milliseconds of the last successful test.
    qint64 latencyMs() const { return m_latencyMs; }

private:
    ApiServiceWithLogging &m_api;
    qint64 m_latencyMs = 0;
};

} // namespace zelko
