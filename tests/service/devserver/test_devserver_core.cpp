/*
 * Runs the dev server as a real process and checks what any client of it needs first: it answers
 * on the port it reports, keeps that port over a restart, and exits with an error code when given
 * an impossible port.
 */
#include "dev_server_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

class DevServerCoreTest : public QObject
{
    Q_OBJECT

    static QJsonObject getJson(const QString &url)
    {
        QNetworkAccessManager net;
        QNetworkReply *reply = net.get(QNetworkRequest(QUrl(url)));
        QSignalSpy done(reply, &QNetworkReply::finished);
        // A timeout gives an empty object, so the status compared by the callers is empty and
        // their check fails.
        if (!done.wait(5000))
            return {};
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

private slots:
    void answersHealthOnAnEphemeralPort()
    {
        DevServerProcess server;
        QVERIFY(server.start());
        QVERIFY(server.port() > 0);
        QCOMPARE(getJson(server.baseUrl() + "/health").value("status").toString(), QStringLiteral("ok"));
    }

    void restartKeepsPortAndAnswers()
    {
        DevServerProcess server;
        QVERIFY(server.start());
        const quint16 port = server.port();
        QVERIFY(server.restart());
        QCOMPARE(server.port(), port);
        QCOMPARE(getJson(server.baseUrl() + "/health").value("status").toString(), QStringLiteral("ok"));
    }

    void refusesABadPort()
    {
        QProcess process;
        process.start(qEnvironmentVariable("ZELKO_DEVSERVER"), {"--port=70000"});
        QVERIFY(process.waitForFinished(5000));
        // 70000 is above 65535, the highest port number, so the server must exit by itself with
        // code 2.
        QCOMPARE(process.exitCode(), 2);
    }
};

QTEST_MAIN(DevServerCoreTest)
#include "test_devserver_core.moc"
