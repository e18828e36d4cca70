/*
 * Points an app context at a running dev server and talks to that server's test hooks over HTTP.
 * The calls look synchronous but run an event loop while they wait, so slots and timers of the
 * tested objects fire meanwhile. Hook calls go through one helper that turns a timeout or a
 * network error into an empty result, and the waits on the login state are bounded.
 */
#include "sign_in_fixture.h"

#include "account/auth_notifier.h"
#include "context/app_context.h"
#include "platform/preferences_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QUrlQuery>

namespace sign_in_fixture {

using namespace zelko;

namespace {
constexpr int kWaitMs = 10000;

// Waits for the reply and returns its JSON object. A body that is not a JSON object gives an empty
// object, not nullopt, so a reader must check the field it wants. The caller's network manager
// must live until this returns.
std::optional<QJsonObject> send(QNetworkReply *reply)
{
    QSignalSpy done(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !done.wait(kWaitMs))
        return std::nullopt;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// The JSON answer of a test hook's GET route.
std::optional<QJsonObject> getHook(const DevServerProcess &server, const QString &path, const QUrlQuery &query)
{
    QNetworkAccessManager net;
    QUrl url(server.baseUrl() + path);
    url.setQuery(query);
    return send(net.get(QNetworkRequest(url)));
}
} // namespace

AppConfig configFor(const DevServerProcess &server)
{
    AppConfig config = AppConfig::load();
    config.set(QStringLiteral("backend_url"), server.baseUrl());
    config.set(QStringLiteral("im_url"), server.imUrl());
    return config;
}

std::unique_ptr<AppContext> makeContext(const DevServerProcess &server, const QString &prefsPath)
{
    return std::make_unique<AppContext>(configFor(server), std::make_unique<PreferencesStore>(prefsPath));
}

std::optional<QString> smsCode(const DevServerProcess &server, const QString &phone)
{
    const auto answer = getHook(server, QStringLiteral("/_test/sms-code"), QUrlQuery{{QStringLiteral("phone"), phone}});
    // A missing key gives an undefined value, which isString() refuses, so an answer without a
    // code ends here too.
    if (!answer || !answer->value(QStringLiteral("code")).isString())
        return std::nullopt;
    return answer->value(QStringLiteral("code")).toString();
}

bool injectFault(const DevServerProcess &server, const QString &path, const QString &mode, int times)
{
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/_test/fault")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject fault{{QStringLiteral("path"), path}, {QStringLiteral("mode"), mode},
                            {QStringLiteral("ms"), 0}, {QStringLiteral("times"), times}};
    return send(net.post(request, QJsonDocument(fault).toJson())).has_value();
}

std::optional<int> imRequestCount(const DevServerProcess &server, const QString &op)
{
    const auto answer = getHook(server, QStringLiteral("/_test/im-requests"), QUrlQuery{{QStringLiteral("op"), op}});
    // JSON numbers are doubles in Qt. A failed question gives nullopt, so it cannot pass for a
    // count of 0.
    if (!answer || !answer->value(QStringLiteral("count")).isDouble())
        return std::nullopt;
    return answer->value(QStringLiteral("count")).toInt();
}

bool delayImAnswers(const DevServerProcess &server, const QString &op, const QString &groupID, int ms)
{
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/_test/im-delay")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject delay{{QStringLiteral("op"), op}, {QStringLiteral("groupID"), groupID}, {QStringLiteral("ms"), ms}};
    return send(net.post(request, QJsonDocument(delay).toJson())).has_value();
}

bool waitRestored(AuthNotifier &auth)
{
    // The signal may have come before the spy existed; waiting for it then would run into the
    // timeout.
    if (auth.isRestored())
        return true;
    QSignalSpy restored(&auth, &AuthNotifier::restored);
    return restored.wait(kWaitMs);
}

bool waitLoginState(AuthNotifier &auth, bool signedIn)
{
    return waitUntil([&] { return auth.value().isLoggedIn == signedIn; });
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    // A real event loop: the keychain's answers arrive through GLib sources,
    // which QTest::qWaitFor's polling does not always dispatch.
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    // Bound to the loop, so the timer is dropped with it when the condition ends the wait early.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    // Tells a met condition from a timeout. The condition is run again about every 20 ms, so it
    // should have no side effects.
    return condition();
}

} // namespace sign_in_fixture
