#include "common/app_config.h"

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
                                   QStringLiteral("im_app_id"), QStringLiteral("user_sig_key")})
            QVERIFY2(!config.value(key).isEmpty(), qPrintable(key));
        QCOMPARE(config.headerSignSecret().size(), 32);
        QCOMPARE(config.paramSignSecret().size(), 32);
        QVERIFY(config.headerSignSecret() != config.paramSignSecret());
    }

    // Command line beats environment beats the file; unrelated arguments are ignored.
    void overridesInOrder()
    {
        qputenv("ZELKO_BACKEND_URL", "http://127.0.0.1:1111");
        qputenv("ZELKO_IM_URL", "ws://127.0.0.1:2222/im");
        const AppConfig config = AppConfig::load({QStringLiteral("zelko"), QStringLiteral("--backend-url=http://127.0.0.1:3333"),
                                                  QStringLiteral("--unknown=1"), QStringLiteral("--im-url")});
        qunsetenv("ZELKO_BACKEND_URL");
        qunsetenv("ZELKO_IM_URL");
        QCOMPARE(config.backendUrl(), QStringLiteral("http://127.0.0.1:3333"));
        QCOMPARE(config.imUrl(), QStringLiteral("ws://127.0.0.1:2222/im"));
        QVERIFY(config.value(QStringLiteral("unknown")).isEmpty());
    }
};

QTEST_MAIN(AppConfigTest)
#include "test_app_config.moc"
