#include "common/app_config.h"

#include <QFile>
#include <QtTest>

using namespace zelko;

class AppConfigTest : public QObject
{
    Q_OBJECT
private slots:
    // The compiled-in defaults are present in every program that links the settings.
    void defaultsAreCompiledIn()
    {
        const AppConfig config = AppConfig::load();
        for (const QString &key : {QStringLiteral("backend_url"), QStringLiteral("header_sign_secret"),
                                   QStringLiteral("param_sign_secret"), QStringLiteral("im_url"),
                                   QStringLiteral("im_app_id")})
            QVERIFY2(!config.value(key).isEmpty(), qPrintable(key));
        QCOMPARE(config.headerSignSecret().size(), 32);
        QCOMPARE(config.paramSignSecret().size(), 32);
        QVERIFY(config.headerSignSecret() != config.paramSignSecret());
    }

    // The stand-in's own settings (its user-signature key) are neither read
    // nor compiled into the client's settings.
    void standInSettingsStayOut()
    {
        QVERIFY(!AppConfig::keys().contains(QStringLiteral("user_sig_key")));
        qputenv("ZELKO_USER_SIG_KEY", "from-the-environment");
        const AppConfig config = AppConfig::load({QStringLiteral("zelko"), QStringLiteral("--user-sig-key=x")});
        qunsetenv("ZELKO_USER_SIG_KEY");
        QVERIFY(config.value(QStringLiteral("user_sig_key")).isEmpty());
        QFile compiledIn(QStringLiteral(":/config/dev.yaml"));
        QVERIFY(compiledIn.open(QIODevice::ReadOnly));
        QVERIFY(!compiledIn.readAll().contains("user_sig_key"));
    }

    // Command line beats environment beats the file. Both option forms are
    // read as the programs' option parser reads them: "--name=value", and
    // "--name value" where the next argument is the value whatever it looks
    // like; the last one given wins; nothing after "--" is an option.
    void overridesInOrder_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("backendUrl");
        QTest::addColumn<QString>("imUrl");
        const QString file = QStringLiteral("http://127.0.0.1:8090");
        const QString env = QStringLiteral("ws://127.0.0.1:2222/im");
        const auto row = [](const char *name, const QStringList &arguments, const QString &backendUrl,
                            const QString &imUrl) {
            QTest::newRow(name) << (QStringList{QStringLiteral("zelko")} + arguments) << backendUrl << imUrl;
        };
        row("none", {}, file, env);
        row("with =", {"--backend-url=http://127.0.0.1:3333"}, "http://127.0.0.1:3333", env);
        row("with a space", {"--backend-url", "http://127.0.0.1:4444"}, "http://127.0.0.1:4444", env);
        row("both settings, both forms", {"--im-url", "ws://h:1/im", "--backend-url=http://h:2"}, "http://h:2",
            "ws://h:1/im");
        row("between other options", {"--window-arg", "{}", "--backend-url", "http://h:5", "--exit-after-first-paint"},
            "http://h:5", env);
        row("the last one wins", {"--backend-url=http://h:6", "--backend-url", "http://h:7"}, "http://h:7", env);
        row("the next argument is the value", {"--backend-url", "--im-url"}, "--im-url", env);
        row("empty value", {"--backend-url="}, "", env);
        row("no value at the end", {"--backend-url"}, file, env);
        row("after --", {"--", "--backend-url=http://h:8"}, file, env);
        row("not an option", {"backend-url=http://h:9", "-backend-url", "http://h:9"}, file, env);
    }

    void overridesInOrder()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, backendUrl);
        QFETCH(QString, imUrl);
        qputenv("ZELKO_IM_URL", "ws://127.0.0.1:2222/im");
        const AppConfig config = AppConfig::load(arguments);
        qunsetenv("ZELKO_IM_URL");
        QCOMPARE(config.backendUrl(), backendUrl);
        QCOMPARE(config.imUrl(), imUrl);
    }
};

QTEST_MAIN(AppConfigTest)
#include "test_app_config.moc"
