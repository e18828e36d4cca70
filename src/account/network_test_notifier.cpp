#include "account/network_test_notifier.h"

#include "backend/api_service_with_logging.h"
#include "common/logging.h"

#include <QElapsedTimer>
#include <QPointer>

namespace zelko {

NetworkTestNotifier::NetworkTestNotifier(ApiServiceWithLogging &api, QObject *parent)
    : State<NetworkStatus>(NetworkStatus::idle, parent), m_api(api)
{
}

QCoro::Task<void> NetworkTestNotifier::runTest()
{
    if (value() == NetworkStatus::testing)
        co_return;
    set(NetworkStatus::testing);
    QPointer<NetworkTestNotifier> self(this);
    QElapsedTimer clock;
    clock.start();
    // A read-only search for nothing: it passes the whole pipeline (token,
    // device, signatures) and any envelope the backend sends back - success or
    // refusal - proves that it is reachable. Only a transport error, a time-out
    // or an HTTP error status counts as a failure.
    auto request = m_api.findFriend(QString());
    const auto result = co_await std::move(request);
    if (!self)
        co_return;
    if (result.ok()) {
        m_latencyMs = clock.elapsed();
        qCInfo(lcAccount) << "network test: the backend answered in" << m_latencyMs << "ms";
        set(NetworkStatus::success);
    } else {
        qCInfo(lcAccount).noquote() << "network test failed:" << result.error().kindName();
        set(NetworkStatus::failure);
    }
}

} // namespace zelko
