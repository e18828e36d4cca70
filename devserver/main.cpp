// zelko-devserver: the stand-in for the operator's backend and the hosted IM
// service, on loopback. Prints "zelko-devserver listening on http://127.0.0.1:PORT"
// once it accepts connections (tests read the port from that line).

#include "backend/backend_api.h"
#include "backend/demo_seed.h"
#include "common/logging.h"
#include "dev_server.h"
#include "dev_server_config.h"
#include "im/demo_world.h"
#include "im/im_group_authority.h"
#include "im/im_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>

using namespace zelko;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelko-devserver"));
    installLogFormat();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in backend and IM service for Zelko"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 = any free port)."),
                                  QStringLiteral("port"), QStringLiteral("8090"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data folder (database, uploads)."),
                                  QStringLiteral("dir"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed data set: demo."), QStringLiteral("name"));
    const QCommandLineOption testHooks(QStringLiteral("test-hooks"),
                                       QStringLiteral("Enable the loopback-only /_test/ routes (tests only)."));
    parser.addOptions({port, data, seed, testHooks});
    for (const QString &key : AppConfig::keys() + devserver::DevServerConfig::keys())
        parser.addOption({AppConfig::optionName(key),
                          QStringLiteral("Setting %1 (env %2).").arg(key, AppConfig::environmentName(key)),
                          QStringLiteral("value")});
    // Takes "--name=value" and "--name value"; an unknown option ends the
    // program with an error (exit code 1).
    parser.process(app);

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) {
        std::fprintf(stderr, "zelko-devserver: --port needs a number from 0 to 65535\n");
        return 2;
    }
    if (parser.isSet(seed) && parser.value(seed) != QLatin1String("demo")) {
        std::fprintf(stderr, "zelko-devserver: the only seed is \"demo\"\n");
        return 2;
    }
    devserver::DevServer::Options options;
    options.port = quint16(portNumber);
    options.dataDir = parser.isSet(data)
        ? parser.value(data)
        : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    options.testHooks = parser.isSet(testHooks);

    devserver::DevServer server(options, devserver::DevServerConfig::load(QCoreApplication::arguments()));
    if (!server.start())
        return 1;
    devserver::BackendApi backend(server);
    if (!backend.start())
        return 1;
    devserver::ImService im(server); // answers the WebSocket connections on /im
    im.setUploadStore(&backend.uploads());
    // Group notices, bans and the administrators' revoke check the caller's
    // role in the IM group; the revoke itself goes through the IM half.
    devserver::ImGroupAuthority groupAuthority(im);
    backend.setGroupAuthority(&groupAuthority);
    std::unique_ptr<devserver::DemoPeer> demoPeer;
    if (parser.value(seed) == QLatin1String("demo")) {
        if (!devserver::seedDemoAccounts(backend) || !devserver::seedDemoWorld(im)
            || !devserver::seedDemoFriends(server.database()))
            return 1;
        demoPeer = std::make_unique<devserver::DemoPeer>(im, QStringLiteral("demo_zhaolei"));
    }

    std::printf("zelko-devserver listening on %s (backend %s/api/, IM %s, data %s)\n",
                qPrintable(server.baseUrl()), qPrintable(server.baseUrl()), qPrintable(server.imUrl()),
                qPrintable(QDir::toNativeSeparators(options.dataDir)));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
