// Home-ready benchmark: a stand-in holding an account with 1,000 one-to-one
// conversations; the client program (zelko-home-window: the chat module's
// screen in a window, signing in with a stored user signature) and the bare
// baseline window are run alternately, each several times, timing from
// process start to the conversation list painted with its rows (the
// baseline: its first frame). Prints both medians and, as its last line, the
// median of the ratios of back-to-back pairs ("home ready ratio: 1.23"); the
// goal is at most 6.
//
//   zelko-home-ready-bench [--runs N]
//
// QT_QPA_PLATFORM defaults to "offscreen".

#include "dev_server_process.h"
#include "user_sig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace {

constexpr int kConversations = 1000;
const QString kAppId = QStringLiteral("1600077777");
const QByteArray kSigKey = "home-ready-bench-user-sig-key";

std::optional<double> timeRun(const QString &program, const QStringList &arguments)
{
    static const QRegularExpression frameLine(QStringLiteral("^first frame at (\\d+) ns$"),
                                              QRegularExpression::MultilineOption);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const qint64 startNs = QDeadlineTimer::current().deadlineNSecs();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return std::nullopt;
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    const QRegularExpressionMatch frame = frameLine.match(output);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !frame.hasMatch()) {
        QTextStream(stderr) << program << " failed:\n" << output << '\n';
        return std::nullopt;
    }
    return double(frame.captured(1).toLongLong() - startNs) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The account "home" and its 1,000 peers, each with a conversation in the
// account's list, written into the stand-in's database.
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
            query.prepare(QStringLiteral("INSERT INTO accounts (phone, chat_id, chat_no, nickname, invite_code, "
                                         "created_at) VALUES (?, ?, ?, ?, ?, ?)"));
            query.addBindValue(QStringLiteral("1660000%1").arg(serial, 4, 10, QLatin1Char('0')));
            query.addBindValue(id);
            query.addBindValue(QStringLiteral("hr%1").arg(serial));
            query.addBindValue(QStringLiteral("用户 %1").arg(serial));
            query.addBindValue(QStringLiteral("HRI%1").arg(serial));
            query.addBindValue(now);
            return query.exec();
        };
        ok = ok && addAccount(QStringLiteral("home"), 0);
        for (int i = 1; ok && i <= kConversations; ++i) {
            const QString peer = QStringLiteral("peer%1").arg(i);
            ok = addAccount(peer, i);
            query.prepare(QStringLiteral("INSERT INTO im_conversations (owner_id, conv_id, conv_key, conv_type, "
                                         "target_id, unread) VALUES (?, ?, ?, 1, ?, ?)"));
            query.addBindValue(QStringLiteral("home"));
            query.addBindValue(QStringLiteral("c2c_") + peer);
            const QString home = QStringLiteral("home");
            query.addBindValue(home < peer ? QStringLiteral("c2c:") + home + QChar(0x1f) + peer
                                           : QStringLiteral("c2c:") + peer + QChar(0x1f) + home);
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

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ZELKO_DEVSERVER"))
        qputenv("ZELKO_DEVSERVER", DEVSERVER_PROGRAM);
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each program (at least 3)."),
                                        QStringLiteral("n"), QStringLiteral("9"));
    parser.addOption(runsOption);
    parser.process(app);
    const int runs = qMax(3, parser.value(runsOption).toInt());
    QTextStream out(stdout);

    DevServerProcess server;
    QTemporaryDir scratch;
    if (!scratch.isValid() ||
        !server.start({QStringLiteral("--im-app-id=") + kAppId,
                       QStringLiteral("--user-sig-key=") + QString::fromLatin1(kSigKey)}) ||
        !seed(server)) {
        out << "cannot start or seed the stand-in\n";
        return 1;
    }
    const QString sig = zelko::devserver::issueUserSig(QStringLiteral("home"), QDateTime::currentSecsSinceEpoch() + 3600, kSigKey);
    int serial = 0;
    auto homeArguments = [&] {
        return QStringList{QStringLiteral("--backend"), server.baseUrl(), QStringLiteral("--im"), server.imUrl(),
                           QStringLiteral("--app-id"), kAppId, QStringLiteral("--user"), QStringLiteral("home"),
                           QStringLiteral("--sig"), sig, QStringLiteral("--rows"), QString::number(kConversations),
                           QStringLiteral("--preferences"),
                           QStringLiteral("%1/prefs-%2.ini").arg(scratch.path()).arg(++serial)};
    };
    const QString home = QStringLiteral(HOME_WINDOW_PROGRAM);
    const QString bare = QStringLiteral(BARE_WINDOW_PROGRAM);
    // One untimed run of each first, so both start with warm file caches.
    if (!timeRun(home, homeArguments()) || !timeRun(bare, {})) {
        out << "a program failed to start or to report its frame\n";
        return 1;
    }
    QList<double> homeTimes, bareTimes, ratios;
    for (int i = 0; i < runs; ++i) {
        const bool homeFirst = i % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool isHome = (turn == 0) == homeFirst;
            const std::optional<double> ms = isHome ? timeRun(home, homeArguments()) : timeRun(bare, {});
            if (!ms) {
                out << "run " << i + 1 << " failed\n";
                return 1;
            }
            (isHome ? homeTimes : bareTimes) << *ms;
        }
        ratios << homeTimes.last() / bareTimes.last();
    }
    out << "runs: " << runs << " each, " << kConversations << " conversations\n";
    out << QStringLiteral("conversation list painted with its rows, median: %1 ms").arg(median(homeTimes), 0, 'f', 1) << '\n';
    out << QStringLiteral("bare window first frame, median: %1 ms").arg(median(bareTimes), 0, 'f', 1) << '\n';
    out << QStringLiteral("home ready ratio: %1").arg(median(ratios), 0, 'f', 2) << '\n';
    return 0;
}
