#include "transport/module_loader.h"

#include "common/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QTimer>

namespace zelko::transport {

namespace {

const QString kModuleName = QStringLiteral("zelko-transport");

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

// Where module() looks, in order.
QStringList moduleFolders()
{
    // Fixed places only (never the working folder or a path from outside):
    // the module is code that runs in this process.
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList folders{programFolder, QDir(programFolder).filePath(QStringLiteral("../lib/zelko"))};
#ifdef ZELKO_TRANSPORT_BUILD_FOLDER
    // Programs of the build tree load the module where the build wrote it; an
    // installed program never looks there (the build tree may be anyone's).
    const QString buildRoot = QDir(QStringLiteral(ZELKO_BUILD_ROOT)).canonicalPath();
    const QString program = QDir(programFolder).canonicalPath();
    if (!buildRoot.isEmpty() && (program + QLatin1Char('/')).startsWith(buildRoot + QLatin1Char('/')))
        folders << QStringLiteral(ZELKO_TRANSPORT_BUILD_FOLDER);
#endif
    return folders;
}

} // namespace

Module &loadModule(const QStringList &folders)
{
    QStringList reasons;
    for (const QString &folder : folders) {
        QLibrary library(QDir(folder).filePath(kModuleName));
        if (!library.load()) {
            reasons << library.errorString();
            continue;
        }
        // Never unloaded: the module's objects and coroutines live to the end.
        using Entry = Module *(*)();
        const auto entry = reinterpret_cast<Entry>(library.resolve(kEntryPoint));
        Module *loaded = entry ? entry() : nullptr;
        if (loaded)
            return *loaded;
        reasons << QStringLiteral("%1 has no entry point").arg(library.fileName());
    }
    const QString reason = QStringLiteral("the network module cannot be loaded");
    qCCritical(lcPlatform).noquote() << reason + ":" << reasons.join(QStringLiteral("; "));
    static MissingModule missing(reason); // one for the process, however often the load fails
    return missing;
}

Module &module()
{
    static Module &loaded = loadModule(moduleFolders());
    return loaded;
}

} // namespace zelko::transport
