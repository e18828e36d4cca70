// Home-ready benchmark: the client itself (zelko) starting from a stored
// sign-in, against a stand-in holding that account's 1,000 one-to-one
// conversations. The account signs in once through the client's own login
// (SMS code), which stores the login record as the client does: encrypted in
// the keychain. The client and the bare baseline window are then run
// alternately, each several times, timing from process start to the
// conversation list painted with its rows (the client reports it on stderr
// when ZELKO_REPORT_LIST_PAINT is set; the baseline: its first frame). Prints
// both medians and, as its last line, the median of the ratios of
// back-to-back pairs ("home ready ratio: 1.23"); the goal is at most 6.
//
//   zelko-home-ready-bench [--runs N] [--zelko PATH]
//
// The keychain is a throwaway one: the benchmark runs itself again inside a
// private D-Bus session with an unlocked keyring under a temporary folder
// (dbus-run-session and gnome-keyring-daemon), so the user's own keychain is
// never touched. QT_QPA_PLATFORM defaults to "offscreen". Where Xvfb is
// installed, both programs are also measured the same way on an X server of
// the benchmark's own, as a desktop user starts them; the figures of both are
// printed and the last line is the worse ratio.

#include "account/auth_notifier.h"
#include "account/auth_service.h"
#include "common/app_config.h"
#include "context/app_context.h"
#include "dev_server_process.h"
#include "platform/preferences_store.h"
#include "platform/secret_store.h"
#include "virtual_display.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <optional>

using namespace zelko;

namespace {

constexpr int kConversations = 1000;
constexpr int kWaitMs = 60000;
const QString kPhone = QStringLiteral("16600000000");
const QString kHome = QStringLiteral("home");
const char *kInsideKeyring = "ZELKO_BENCH_PRIVATE_KEYRING";

// Runs this program again inside a private session bus with a throwaway,
// unlocked keyring; its exit code.
int runInPrivateKeyring(const QStringList &arguments)
{
    const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (session.isEmpty() || keyring.isEmpty()) {
        QTextStream(stdout) << "needs dbus-run-session and gnome-keyring-daemon for the stored sign-in\n";
        return 1;
    }
    QTemporaryDir keyringHome;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), keyringHome.path());
    environment.insert(QString::fromLatin1(kInsideKeyring), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(session, QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                                       QStringLiteral("echo -n zelko-bench | gnome-keyring-daemon --unlock "
                                                      "--components=secrets >/dev/null && exec \"$0\" \"$@\"")}
                               + arguments);
    if (!process.waitForStarted() || !process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return 1;
    return process.exitCode();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds from the start of `program` until it prints the line `mark`
// (its capture "ns" is the time on the monotonic clock; with `rows`, its
// capture "rows" must read that); nothing when it failed. The program is
// stopped once the line is read.
std::optional<double> timeRun(const QString &program, const QStringList &arguments, const QRegularExpression &mark,
                              const QProcessEnvironment &environment, int rows = 0)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const qint64 startNs = QDeadlineTimer::current().deadlineNSecs();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return std::nullopt;
    QByteArray output;
    QRegularExpressionMatch match;
    const QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        match = mark.match(QString::fromLocal8Bit(output));
        if (match.hasMatch() || !process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        output += process.readAll();
    }
    process.kill();
    process.waitForFinished();
    if (!match.hasMatch() || (rows && match.captured(QStringLiteral("rows")).toInt() != rows)) {
        QTextStream(stderr) << program << " failed:\n" << QString::fromLocal8Bit(output) << '\n';
        return std::nullopt;
    }
    return double(match.captured(QStringLiteral("ns")).toLongLong() - startNs) / 1e6;
}

// The account "home" (phone kPhone, named, so no nickname prompt) and its
// 1,000 peers, each with a conversation in its list, written into the
// stand-in's database.
bool seed(const DevServerProcess &server)
{
    const QString connection = QStringLiteral("home-ready-seed");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(server.dataDir() + QStringLiteral("/devserver.sqlite"));
        ok = db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
        db.transaction();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        auto addAccount = [&](const QString &id, int serial) {
            query.prepare(QStringLiteral("INSERT INTO accounts (phone, chat_id, chat_no, name, nickname, invite_code, "
                                         "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"));
            query.addBindValue(QStringLiteral("1660000%1").arg(serial, 4, 10, QLatin1Char('0')));
            query.addBindValue(id);
            query.addBindValue(QStringLiteral("hr%1").arg(serial));
            query.addBindValue(QStringLiteral("用户 %1").arg(serial));
            query.addBindValue(QStringLiteral("用户 %1").arg(serial));
            query.addBindValue(QStringLiteral("HRI%1").arg(serial));
            query.addBindValue(now);
            return query.exec();
        };
        ok = ok && addAccount(kHome, 0);
        for (int i = 1; ok && i <= kConversations; ++i) {
            const QString peer = QStringLiteral("peer%1").arg(i);
            ok = addAccount(peer, i);
            query.prepare(QStringLiteral("INSERT INTO im_conversations (owner_id, conv_id, conv_key, conv_type, "
                                         "target_id, unread) VALUES (?, ?, ?, 1, ?, ?)"));
            query.addBindValue(kHome);
            query.addBindValue(QStringLiteral("c2c_") + peer);
            query.addBindValue(kHome < peer ? QStringLiteral("c2c:") + kHome + QChar(0x1f) + peer
                                            : QStringLiteral("c2c:") + peer + QChar(0x1f) + kHome);
            query.addBindValue(peer);
            query.addBindValue(i % 4);
            ok = ok && query.exec();
        }
        if (!ok)
            QTextStream(stderr) << "seeding failed: " << query.lastError().text() << '\n';
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

std::optional<QString> smsCode(const DevServerProcess &server)
{
    QNetworkAccessManager net;
    QUrl url(server.baseUrl() + QStringLiteral("/_test/sms-code"));
    url.setQuery(QUrlQuery{{QStringLiteral("phone"), kPhone}});
    QNetworkReply *reply = net.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    const QJsonValue code = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("code"));
    return code.isString() ? std::optional(code.toString()) : std::nullopt;
}

// Signs "home" in through the client's SMS login with the preferences file
// `preferences`, which then holds the stored sign-in (the secrets are in the
// keychain). An error text, or nothing.
std::optional<QString> storeSignIn(const DevServerProcess &server, const QString &preferences)
{
    AppConfig config = AppConfig::load();
    config.set(QStringLiteral("backend_url"), server.baseUrl());
    config.set(QStringLiteral("im_url"), server.imUrl());
    AppContext context(config, std::make_unique<PreferencesStore>(preferences));
    AuthService &auth = context.authService();
    auth.phoneInput().set(kPhone);
    QCoro::waitFor(auth.sendLoginSmsCode());
    const std::optional<QString> code = smsCode(server);
    if (!code)
        return QStringLiteral("no SMS code");
    auth.codeInput().set(*code);
    if (const std::optional<QString> error = QCoro::waitFor(auth.login()); error != std::optional(QString()))
        return QStringLiteral("the login failed: ") + error.value_or(QStringLiteral("?"));
    if (!context.loginProvider().value().isLoggedIn)
        return QStringLiteral("not signed in after the login");
    if (!context.secretStore().persistent())
        return QStringLiteral("the keychain did not keep the sign-in");
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ZELKO_DEVSERVER"))
        qputenv("ZELKO_DEVSERVER", DEVSERVER_PROGRAM);
    QCoreApplication app(argc, argv);
    // The sign-in of the preparation logs every request: only warnings here.
    QLoggingCategory::setFilterRules(QStringLiteral("zelko.*.debug=false\nzelko.*.info=false"));
    if (qEnvironmentVariableIsEmpty(kInsideKeyring))
        return runInPrivateKeyring(QStringList{QCoreApplication::applicationFilePath()} + app.arguments().mid(1));

    QCommandLineParser parser;
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each program (at least 3)."),
                                        QStringLiteral("n"), QStringLiteral("9"));
    const QCommandLineOption zelkoOption(QStringLiteral("zelko"), QStringLiteral("The client program."),
                                         QStringLiteral("path"), QStringLiteral(ZELKO_PROGRAM));
    parser.addOptions({runsOption, zelkoOption});
    parser.process(app);
    const int runs = qMax(3, parser.value(runsOption).toInt());
    QTextStream out(stdout);

    DevServerProcess server;
    QTemporaryDir scratch;
    if (!scratch.isValid() || !server.start() || !seed(server)) {
        out << "cannot start or seed the stand-in\n";
        return 1;
    }
    const QString preferences = scratch.filePath(QStringLiteral("preferences.ini"));
    if (const std::optional<QString> error = storeSignIn(server, preferences)) {
        out << "cannot store the sign-in: " << *error << '\n';
        return 1;
    }

    const QStringList homeArguments{QStringLiteral("--preferences=") + preferences,
                                    QStringLiteral("--backend-url=") + server.baseUrl(),
                                    QStringLiteral("--im-url=") + server.imUrl()};
    const QRegularExpression homeMark(
        QStringLiteral("^conversation list painted with (?<rows>\\d+) rows at (?<ns>\\d+) ns$"),
        QRegularExpression::MultilineOption);
    const QRegularExpression frameMark(QStringLiteral("^first frame at (?<ns>\\d+) ns$"),
                                       QRegularExpression::MultilineOption);
    const QString home = parser.value(zelkoOption);
    const QString bare = QStringLiteral(BARE_WINDOW_PROGRAM);

    // Both programs on one platform: the median pair ratio, or nothing when
    // a run failed.
    auto measure = [&](const QString &platform, const QProcessEnvironment &environment) -> std::optional<double> {
        QProcessEnvironment homeEnvironment = environment;
        homeEnvironment.insert(QStringLiteral("ZELKO_REPORT_LIST_PAINT"), QStringLiteral("1"));
        auto runHome = [&] { return timeRun(home, homeArguments, homeMark, homeEnvironment, kConversations); };
        auto runBare = [&] { return timeRun(bare, {}, frameMark, environment); };

        // One untimed run of each first, so both start with warm file caches.
        if (!runHome() || !runBare()) {
            out << "a program failed to start or to report its frame (" << platform << ")\n";
            return std::nullopt;
        }
        QList<double> homeTimes, bareTimes, ratios;
        for (int i = 0; i < runs; ++i) {
            const bool homeFirst = i % 2 == 0;
            for (int turn = 0; turn < 2; ++turn) {
                const bool isHome = (turn == 0) == homeFirst;
                const std::optional<double> ms = isHome ? runHome() : runBare();
                if (!ms) {
                    out << "run " << i + 1 << " failed (" << platform << ")\n";
                    return std::nullopt;
                }
                (isHome ? homeTimes : bareTimes) << *ms;
            }
            ratios << homeTimes.last() / bareTimes.last();
        }
        const double ratio = median(ratios);
        out << "runs: " << runs << " each, " << kConversations << " conversations, zelko from a stored sign-in, "
            << platform << '\n';
        out << QStringLiteral("conversation list painted with its rows, median: %1 ms").arg(median(homeTimes), 0, 'f', 1)
            << '\n';
        out << QStringLiteral("bare window first frame, median: %1 ms").arg(median(bareTimes), 0, 'f', 1) << '\n';
        out << QStringLiteral("home ready ratio (%1): %2").arg(platform).arg(ratio, 0, 'f', 2) << '\n';
        out.flush();
        return ratio;
    };

    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::optional<double> ratio =
        measure(QStringLiteral("QT_QPA_PLATFORM=") + qEnvironmentVariable("QT_QPA_PLATFORM"), environment);
    if (!ratio)
        return 1;
    double worst = *ratio;
    if (VirtualDisplay::available()) {
        VirtualDisplay display;
        if (!display.start()) {
            out << display.errorText() << '\n';
            return 1;
        }
        const std::optional<double> xRatio =
            measure(QStringLiteral("Xvfb %1").arg(display.name()), display.environmentFor(environment));
        if (!xRatio)
            return 1;
        worst = qMax(worst, *xRatio);
    }
    out << QStringLiteral("home ready ratio: %1").arg(worst, 0, 'f', 2) << '\n';
    return 0;
}
