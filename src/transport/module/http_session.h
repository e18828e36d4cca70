#pragma once

#include "transport/transport.h"

class QNetworkAccessManager;

namespace zelko::transport {

// HTTP through one QNetworkAccessManager.
class QtHttpSession final : public HttpSession
{
public:
    QtHttpSession();
    ~QtHttpSession() override;

    QCoro::Task<HttpOutcome> exchange(HttpCall call) override;
    void abortAll() override;

private:
    // Shared with running exchanges: a reply may end (and the manager must
    // still exist) after the session is gone.
    std::shared_ptr<QNetworkAccessManager> m_network;
};

} // namespace zelko::transport
