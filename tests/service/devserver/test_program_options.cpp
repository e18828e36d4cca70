// The command lines of both programs: settings given as "--name=value" or
// "--name value" take effect, an unknown option is refused with an error, and
// the stand-in's own settings are neither options of the client nor compiled
// into it.

#include "dev_server_process.h"
#include "signed_api_client.h"
#include "user_sig.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <algorithm>

namespace {

QString programPath(const char *variable)
{
    return qEnvironmentVariable(variable);
}

// Runs `program` with `arguments` to its end; its exit code and what it printed.
struct Run
{
    int exitCode = -1;
    QString output;
};

Run runToEnd(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(30000) || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

} // namespace

class ProgramOptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!programPath("ZELKO_DEVSERVER").isEmpty(), "ZELKO_DEVSERVER is not set");
        QVERIFY2(!programPath("ZELKO_CLIENT").isEmpty(), "ZELKO_CLIENT is not set");
    }

    // The stand-in signs IM user signatures with the key it was given, in
    // either form (a key given with a space used to be ignored silently).
    void standInTakesBothForms_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("--name=value") << QStringList{"--user-sig-key=key-given-with-equals"}
                                      << QByteArray("key-given-with-equals");
        QTest::newRow("--name value") << QStringList{"--user-sig-key", "key-given-with-a-space"}
                                      << QByteArray("key-given-with-a-space");
    }

    void standInTakesBothForms()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, key);
        DevServerProcess server;
        QVERIFY(server.start(arguments));
        SignedApiClient api(server.baseUrl());
        const QJsonObject info = api.smsLogin(QStringLiteral("13500000001"));
        QVERIFY(!info.isEmpty());
        QCOMPARE(zelko::devserver::verifyUserSig(info.value("userSig").toString(), info.value("chat_id").toString(),
                                                 QDateTime::currentSecsSinceEpoch(), key),
                 zelko::devserver::UserSigCheck::Valid);
    }

    void unknownOptionsAreRefused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("option");
        const QString standIn = programPath("ZELKO_DEVSERVER");
        const QString client = programPath("ZELKO_CLIENT");
        QTest::newRow("stand-in, unknown") << standIn << QStringList{"--port=0", "--no-such-option"}
                                           << QStringLiteral("no-such-option");
        QTest::newRow("stand-in, unknown with a value") << standIn << QStringList{"--no-such-option=1", "--port=0"}
                                                        << QStringLiteral("no-such-option");
        QTest::newRow("client, unknown") << client << QStringList{"--no-such-option"}
                                         << QStringLiteral("no-such-option");
        QTest::newRow("client, the stand-in's key") << client << QStringList{"--user-sig-key=x"}
                                                    << QStringLiteral("user-sig-key");
        QTest::newRow("client, the stand-in's key with a space") << client << QStringList{"--user-sig-key", "x"}
                                                                 << QStringLiteral("user-sig-key");
    }

    // Refused before anything starts: a non-zero exit and the option named.
    void unknownOptionsAreRefused()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, option);
        const Run run = runToEnd(program, arguments);
        QVERIFY2(run.exitCode > 0, qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("Unknown option '%1'").arg(option)), qPrintable(run.output));
    }

    // The client's code (its program, libraries and modules) holds neither
    // the name nor the value of the stand-in's key; the stand-in's own does
    // (so the search can see one).
    void clientBinaryHoldsNoStandInKey()
    {
        QFile settings(qEnvironmentVariable("ZELKO_SOURCE_DIR") + QStringLiteral("/devserver/devserver.yaml"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QByteArray key;
        for (const QByteArray &line : settings.readAll().split('\n')) {
            if (line.startsWith("user_sig_key:"))
                key = line.mid(line.indexOf(':') + 1).trimmed().replace('"', "");
        }
        QVERIFY(key.size() >= 16);

        // A program's code: its own file, and its libraries and modules
        // where the build has them in files of their own.
        const auto codeOf = [](const char *variable) {
            QList<QByteArray> files;
            for (const QString &path : qEnvironmentVariable(variable).split(u',', Qt::SkipEmptyParts)) {
                QFile file(path);
                files.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
            }
            return files;
        };
        const QList<QByteArray> standIn = codeOf("ZELKO_DEVSERVER_CODE");
        const QList<QByteArray> client = codeOf("ZELKO_CLIENT_CODE");
        QVERIFY(!standIn.isEmpty() && !client.isEmpty());
        QVERIFY(!standIn.contains(QByteArray()) && !client.contains(QByteArray()));
        const auto anyHolds = [](const QList<QByteArray> &files, const QByteArray &needle) {
            return std::any_of(files.cbegin(), files.cend(),
                               [&](const QByteArray &file) { return file.contains(needle); });
        };
        QVERIFY(anyHolds(standIn, key));
        const auto utf16 = [](const char *text) {
            const QString string = QString::fromLatin1(text);
            return QByteArray(reinterpret_cast<const char *>(string.utf16()), string.size() * 2);
        };
        for (const QByteArray &needle : {key, QByteArray("user_sig_key"), QByteArray("user-sig-key"),
                                         utf16("user_sig_key"), utf16("user-sig-key")})
            QVERIFY2(!anyHolds(client, needle), needle.constData());
    }
};

QTEST_GUILESS_MAIN(ProgramOptionsTest)
#include "test_program_options.moc"
