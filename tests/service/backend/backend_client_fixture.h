#pragma once

// A backend client wired to a live stand-in for one test: settings pointing at
// the stand-in, a temporary preferences store, an in-memory token store.

#include "backend/api_service_with_logging.h"
#include "backend/token_store.h"
#include "common/app_config.h"
#include "dev_server_process.h"
#include "platform/preferences_store.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>

// The token in memory; counts writes so tests can tell "nothing stored".
class MemoryTokenStore : public zelko::TokenStore
{
public:
    // A copy: this QCoro moves from an lvalue given to co_return.
    QCoro::Task<QString> readToken() override { co_return QString(m_token); }
    QCoro::Task<void> writeToken(const QString &token) override
    {
        m_token = token;
        ++m_writes;
        co_return;
    }
    QString token() const { return m_token; }
    int writes() const { return m_writes; }

private:
    QString m_token;
    int m_writes = 0;
};

class BackendClient
{
public:
    // `overrides` replace settings (for example a wrong sign secret).
    explicit BackendClient(const DevServerProcess &server, const QHash<QString, QString> &overrides = {})
        : m_preferences(m_dir.filePath(QStringLiteral("preferences.ini")))
    {
        zelko::AppConfig config = zelko::AppConfig::load();
        config.set(QStringLiteral("backend_url"), server.baseUrl());
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
            config.set(it.key(), it.value());
        m_service = std::make_unique<zelko::ApiServiceWithLogging>(config, m_preferences, m_tokens);
    }

    zelko::ApiServiceWithLogging &api() { return *m_service; }
    zelko::PreferencesStore &preferences() { return m_preferences; }
    MemoryTokenStore &tokens() { return m_tokens; }

private:
    QTemporaryDir m_dir;
    zelko::PreferencesStore m_preferences;
    MemoryTokenStore m_tokens;
    std::unique_ptr<zelko::ApiServiceWithLogging> m_service;
};

// The latest valid SMS code of a phone, read through the stand-in's test hook.
inline QString smsCodeOf(const DevServerProcess &server, const QString &phone)
{
    QNetworkAccessManager network;
    QUrl url(server.baseUrl() + QStringLiteral("/_test/sms-code"));
    url.setQuery(QUrlQuery{{QStringLiteral("phone"), phone}});
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    return QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("code")).toString();
}

// Arms a fault of the stand-in for the next `times` requests to `path`
// (times 0 disarms it).
inline bool armFault(const DevServerProcess &server, const QString &path, const QString &mode, int times = 1,
                     int ms = 0)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/_test/fault")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QJsonObject body{{QStringLiteral("path"), path}, {QStringLiteral("mode"), mode},
                           {QStringLiteral("ms"), ms}, {QStringLiteral("times"), times}};
    std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson()));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    return reply->error() == QNetworkReply::NoError;
}

// Signs `phone` in by SMS code; the login record, or nothing.
inline std::optional<zelko::backend::UserInfo> smsLogin(BackendClient &client, const DevServerProcess &server,
                                                        const QString &phone)
{
    const auto sent = QCoro::waitFor(client.api().sendSmsCode(phone));
    if (!sent.ok() || sent.value().value(QStringLiteral("code")).toInt() != 200)
        return std::nullopt;
    const auto login = QCoro::waitFor(client.api().login(std::nullopt, phone, 0, smsCodeOf(server, phone)));
    if (!login.ok() || !login.value() || !login.value()->data)
        return std::nullopt;
    return login.value()->data->userInfo;
}
