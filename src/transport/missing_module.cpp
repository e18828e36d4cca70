// The stand-in used when the network module cannot be loaded, and the
// module's load through the shared loader.

#include "transport/transport.h"

#include "common/module_library.h"

#include <QTimer>

namespace zelko::transport {

namespace {

// The module when it cannot be loaded: nothing goes out, and every caller
// gets a failure that says why instead of a silent nothing.
class MissingModule final : public Module
{
public:
    explicit MissingModule(QString reason) : m_reason(std::move(reason)) {}

    std::unique_ptr<HttpSession> createHttpSession() override { return std::make_unique<Session>(m_reason); }
    std::unique_ptr<WebSocketLink> createWebSocket() override { return std::make_unique<Link>(m_reason); }

private:
    class Session final : public HttpSession
    {
    public:
        explicit Session(QString reason) : m_reason(std::move(reason)) {}
        QCoro::Task<HttpOutcome> exchange(HttpCall) override
        {
            HttpOutcome outcome;
            outcome.failure = HttpOutcome::Failure::Network;
            outcome.errorText = m_reason;
            co_return outcome;
        }
        void abortAll() override {}

    private:
        QString m_reason;
    };

    class Link final : public WebSocketLink
    {
    public:
        explicit Link(QString reason) : m_reason(std::move(reason)), m_alive(std::make_shared<bool>(true)) {}
        ~Link() override { *m_alive = false; }
        void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
        void setMaxIncomingMessageSize(qint64) override {}
        bool isClosed() const override { return true; }
        void open(const QUrl &) override
        {
            // Reported from the event loop, as a real attempt's failure would be.
            QTimer::singleShot(0, [this, alive = m_alive] {
                if (*alive && m_handlers.failed)
                    m_handlers.failed(-1, m_reason);
            });
        }
        void sendText(const QString &) override {}
        void abort() override {}

    private:
        QString m_reason;
        Handlers m_handlers;
        std::shared_ptr<bool> m_alive;
    };

    QString m_reason;
};

ModuleInfo moduleInfo()
{
    return {QStringLiteral("zelko-transport"), kEntryPoint, QStringLiteral("the network module"),
#ifdef ZELKO_TRANSPORT_BUILD_FOLDER
            QStringLiteral(ZELKO_TRANSPORT_BUILD_FOLDER), QStringLiteral(ZELKO_BUILD_ROOT)};
#else
            {}, {}};
#endif
}

} // namespace

Module &loadModule(const QStringList &folders)
{
    return zelko::loadModule<Module, MissingModule>(moduleInfo(), folders);
}

Module &module()
{
    return loadModuleOnce<Module, MissingModule>(moduleInfo());
}

} // namespace zelko::transport
