/*
 * Two HTTP routes let a test read the last usable SMS code of a phone and make chosen API paths
 * misbehave. Both turn away a peer that is not on loopback before they look at the request's
 * content, and both answer in JSON, with a refusal as an object holding "error". The route
 * handlers keep a pointer to the TestHooks object, so it must live as long as requests can arrive.
 */
#include "test_hooks.h"

#include "backend_api.h"
#include "dev_server.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>

namespace zelko::devserver {

namespace {

using Status = QHttpServerResponder::StatusCode;

QHttpServerResponse error(Status status, const QString &message)
{
    return QHttpServerResponse(QJsonObject{{QStringLiteral("error"), message}}, status);
}

} // namespace

TestHooks::TestHooks(BackendApi &api) : m_api(api) {}

void TestHooks::registerRoutes()
{
    QHttpServer &http = m_api.server().http();

    http.route(QStringLiteral("/_test/sms-code"), QHttpServerRequest::Method::Get,
               [this](const QHttpServerRequest &request) {
                   if (!isLoopbackPeer(request))
                       return error(Status::Forbidden, QStringLiteral("loopback only"));
                   // FullyDecoded turns percent escapes back into characters, so a phone sent as
                   // "%2B8613" is looked up as "+8613".
                   const QString phone = request.query().queryItemValue(QStringLiteral("phone"), QUrl::FullyDecoded);
                   const auto code = m_api.smsCodes().latestValid(phone, QDateTime::currentSecsSinceEpoch());
                   if (!code)
                       return error(Status::NotFound, QStringLiteral("no valid code"));
                   return QHttpServerResponse(QJsonObject{{QStringLiteral("code"), *code}});
               });

    http.route(QStringLiteral("/_test/fault"), QHttpServerRequest::Method::Post,
               [this](const QHttpServerRequest &request) {
                   if (!isLoopbackPeer(request))
                       return error(Status::Forbidden, QStringLiteral("loopback only"));
                   // A body that is not a JSON object gives an empty object here, so its path is
                   // empty and the range check below answers 400.
                   const QJsonObject spec = QJsonDocument::fromJson(request.body()).object();
                   const QString path = spec.value(QStringLiteral("path")).toString();
                   const auto mode = FaultInjector::parseMode(spec.value(QStringLiteral("mode")).toString());
                   // A missing value, or one that is not a whole number, takes the default: no
                   // wait, and a fault armed for one time.
                   const int ms = spec.value(QStringLiteral("ms")).toInt(0);
                   const int times = spec.value(QStringLiteral("times")).toInt(1);
                   if (!path.startsWith(QLatin1String("/api/")) || !mode || ms < 0 || ms > 120000 || times < 0 ||
                       times > 10000)
                       return error(Status::BadRequest, QStringLiteral("need path /api/.., a known mode, "
                                                                       "ms 0..120000, times 0..10000"));
                   m_api.faults().arm(path, {*mode, ms}, times);
                   return QHttpServerResponse(QJsonObject{{QStringLiteral("ok"), true}});
               });
}

} // namespace zelko::devserver
