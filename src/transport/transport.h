#pragma once

// The client's network stack: HTTP, the IM web socket and the desktop
// keychain. It lives in a module of its own ("zelko-transport") that the
// client loads the first time it needs one of them, because Qt Network, Qt
// WebSockets and QtKeychain bring a dozen shared libraries (Kerberos, GSSAPI,
// libproxy, ...) whose loading would otherwise come before the window's first
// frame. Everything here is header-only, so the module needs no symbol of the
// program that loads it.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

namespace zelko::transport {

// One field of a multipart/form-data body.
struct FormPart
{
    QString name;
    QString fileName; // set for a file; a file part also sends `contentType`
    QByteArray contentType;
    QByteArray bytes;
    bool isFile = false;
};

struct HttpCall
{
    enum class Method { Get, Post };

    Method method = Method::Get;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // A POST body: `parts` as multipart/form-data when there are any,
    // otherwise `body` (with `contentType` when not empty).
    QByteArray contentType;
    QByteArray body;
    QList<FormPart> parts;
    // The request must have gone out within `connectTimeoutMs`, and no answer
    // may pause for `transferTimeoutMs`. Zero: no limit.
    int connectTimeoutMs = 0;
    int transferTimeoutMs = 0;
    // When set, the body goes here as it arrives instead of into the outcome.
    std::function<void(const QByteArray &)> onData;
    // Largest body accepted; zero: no limit. An answer that announces a
    // longer Content-Length, or sends more, is stopped (Failure::TooLarge).
    qint64 maxBodyBytes = 0;
};

struct HttpOutcome
{
    enum class Failure {
        None,
        ConnectTimeout,  // not sent in time (or no data at all before being sent)
        TransferTimeout, // sent, then no data for the transfer time-out
        Network,         // anything else the network layer reports (also HTTP errors)
        TooLarge,        // the body passed the call's maxBodyBytes and was stopped
    };

    Failure failure = Failure::None;
    int status = 0; // the HTTP status; 0 when no answer came
    QByteArray body;
    QString errorText;
    // The body is shorter than its Content-Length (a connection closed early,
    // which the network layer does not always report). Not checked for
    // encoded bodies, whose announced length is the encoded one.
    bool truncated = false;
};

// One pool of HTTP connections. It may be destroyed while exchanges run:
// they then end with a failure.
class HttpSession
{
public:
    virtual ~HttpSession() = default;
    virtual QCoro::Task<HttpOutcome> exchange(HttpCall call) = 0;
    // Ends every running exchange now (each with Failure::Network).
    virtual void abortAll() = 0;
};

// A web socket carrying text frames. The handlers run on the thread of the
// event loop; none runs once the link is destroyed.
class WebSocketLink
{
public:
    struct Handlers
    {
        std::function<void()> connected;
        std::function<void()> disconnected;
        // An error of the socket: a failed connection attempt, or one that
        // precedes `disconnected`.
        std::function<void(int code, const QString &text)> failed;
        std::function<void(const QString &text)> textReceived;
        std::function<void(qsizetype bytes)> binaryReceived;
    };

    virtual ~WebSocketLink() = default;
    virtual void setHandlers(Handlers handlers) = 0;
    // Largest frame and message accepted; a larger one closes the connection
    // (`disconnected` follows).
    virtual void setMaxIncomingMessageSize(qint64 bytes) = 0;
    // True when neither connected nor on the way: open() may be called.
    virtual bool isClosed() const = 0;
    virtual void open(const QUrl &url) = 0;
    virtual void sendText(const QString &text) = 0;
    // Drops the connection at once (`disconnected` follows when it was up).
    virtual void abort() = 0;
};

struct KeychainAnswer
{
    enum class Status {
        Ok,
        NotFound,
        Unreachable, // no keychain, or it refused access
        TimedOut,    // no answer in time
        Failed,      // any other error of the keychain
    };

    Status status = Status::Failed;
    QString text; // what a read found
};

// The loaded module. It lives until the process ends.
class Module
{
public:
    virtual std::unique_ptr<HttpSession> createHttpSession() = 0;
    virtual std::unique_ptr<WebSocketLink> createWebSocket() = 0;
    // The desktop keychain. A module without one (Windows keeps secrets with
    // DPAPI, or no module could be loaded) answers Unreachable.
    virtual QCoro::Task<KeychainAnswer> readSecret(QString, QString) { co_return unreachable(); }
    virtual QCoro::Task<KeychainAnswer> writeSecret(QString, QString, QString) { co_return unreachable(); }
    virtual QCoro::Task<KeychainAnswer> removeSecret(QString, QString) { co_return unreachable(); }

protected:
    ~Module() = default;

private:
    static KeychainAnswer unreachable() { return {KeychainAnswer::Status::Unreachable, {}}; }
};

// The module, loaded on the first call from the program's folder, the
// "lib/zelko" folder beside it, or (for a program of the build tree) where
// the build put it.
// When it cannot be loaded, a stand-in whose every exchange, connection and
// keychain call fails with the reason is returned instead.
Module &module();

// The module from the first of `folders` that holds a loadable one, else the
// stand-in (for tests of a missing module).
Module &loadModule(const QStringList &folders);

// The name of the module's entry point: `Module *zelko_transport_module()`.
inline constexpr char kEntryPoint[] = "zelko_transport_module";

} // namespace zelko::transport
