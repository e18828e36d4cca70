// Start-up benchmark: runs the client (`zelko --exit-after-first-paint`, with
// a fresh temporary preferences file) and the bare baseline window alternately,
// each several times, and measures the time from process start to the first
// painted frame: each program prints "first frame at <ns> ns" on the system's
// monotonic clock once its first frame is flushed, then quits (the time it
// takes to shut down is not counted). Prints both medians, their ratio and,
// as its last line, the median of the ratios of back-to-back pairs of runs
// ("startup ratio: 1.23"); the goal is at most 1.5.
//
//   zelko-startup-bench [--runs N] [--zelko PATH] [--bare PATH]
//
// QT_QPA_PLATFORM defaults to "offscreen" so it runs without a display.
// Where Xvfb is installed, both programs are also measured the same way on
// an X server of the benchmark's own, as a desktop user starts them; the
// figures of both are printed and the last line is the worse ratio.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include "virtual_display.h"

#include <algorithm>
#include <optional>

namespace {

// Milliseconds from process start to the first frame the program reports,
// or nothing when the program failed or reported no frame.
std::optional<double> timeRun(const QString &program, const QStringList &arguments,
                              const QProcessEnvironment &environment)
{
    static const QRegularExpression frameLine(QStringLiteral("^first frame at (\\d+) ns$"),
                                              QRegularExpression::MultilineOption);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const qint64 startNs = QDeadlineTimer::current().deadlineNSecs();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return std::nullopt;
    if (!process.waitForFinished(60000)) {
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

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Start-up time of zelko against a bare Qt window."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each program (at least 5)."),
                                        QStringLiteral("n"), QStringLiteral("21"));
    const QCommandLineOption zelkoOption(QStringLiteral("zelko"), QStringLiteral("The client program."),
                                         QStringLiteral("path"), QStringLiteral(ZELKO_PROGRAM));
    const QCommandLineOption bareOption(QStringLiteral("bare"), QStringLiteral("The baseline program."),
                                        QStringLiteral("path"), QStringLiteral(BARE_WINDOW_PROGRAM));
    parser.addOptions({runsOption, zelkoOption, bareOption});
    parser.process(app);
    const int runs = qMax(5, parser.value(runsOption).toInt());

    QTextStream out(stdout);
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        out << "cannot create a temporary folder\n";
        return 1;
    }

    int preferencesCounter = 0;
    auto zelkoArguments = [&] {
        return QStringList{QStringLiteral("--exit-after-first-paint"),
                           QStringLiteral("--preferences=%1/prefs-%2.ini").arg(scratch.path()).arg(++preferencesCounter)};
    };
    const QString zelko = parser.value(zelkoOption);
    const QString bare = parser.value(bareOption);

    // Both programs on one platform: the medians and the median pair ratio,
    // or nothing when a run failed.
    auto measure = [&](const QString &platform, const QProcessEnvironment &environment) -> std::optional<double> {
        // One untimed run of each first, so both start with warm file caches.
        if (!timeRun(zelko, zelkoArguments(), environment) || !timeRun(bare, {}, environment)) {
            out << "a program failed to start or to report its first frame (" << platform << ")\n";
            return std::nullopt;
        }
        QList<double> zelkoTimes, bareTimes, pairRatios;
        for (int i = 0; i < runs; ++i) {
            // Alternate the order so that drift in the machine's load hits both.
            const bool zelkoFirst = i % 2 == 0;
            for (int turn = 0; turn < 2; ++turn) {
                const bool isZelko = (turn == 0) == zelkoFirst;
                const std::optional<double> ms = isZelko ? timeRun(zelko, zelkoArguments(), environment)
                                                         : timeRun(bare, {}, environment);
                if (!ms) {
                    out << "run " << i + 1 << " failed (" << platform << ")\n";
                    return std::nullopt;
                }
                (isZelko ? zelkoTimes : bareTimes) << *ms;
            }
            pairRatios << zelkoTimes.last() / bareTimes.last();
        }
        const double zelkoMedian = median(zelkoTimes);
        const double bareMedian = median(bareTimes);
        // The ratio is the median over the pairs of back-to-back runs: each
        // pair shares the machine's state of that moment, which the shared
        // machines this runs on change from second to second.
        const double ratio = median(pairRatios);
        out << "runs: " << runs << " each, " << platform << '\n';
        out << QStringLiteral("zelko median: %1 ms").arg(zelkoMedian, 0, 'f', 1) << '\n';
        out << QStringLiteral("bare window median: %1 ms").arg(bareMedian, 0, 'f', 1) << '\n';
        out << QStringLiteral("ratio of the medians: %1").arg(zelkoMedian / bareMedian, 0, 'f', 2) << '\n';
        out << QStringLiteral("startup ratio (%1): %2").arg(platform).arg(ratio, 0, 'f', 2) << '\n';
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
    out << QStringLiteral("startup ratio: %1").arg(worst, 0, 'f', 2) << '\n';
    return 0;
}
