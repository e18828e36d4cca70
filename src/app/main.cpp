// The client's entry: toolkit, preferences store, backend client start-up,
// then either the main window or (with a window argument from a multi-window
// host) a blank secondary window.

#include "app/root_view.h"
#include "app/qt_translations.h"
#include "common/app_config.h"
#include "common/logging.h"
#include "backend/api_service_with_logging.h"
#include "context/app_context.h"
#include "platform/preferences_store.h"
#include "ui/theme/font_config_warmup.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLocale>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace zelko;

namespace {

// How long the window waits for the stored login record before it opens.
constexpr std::chrono::milliseconds kRestoreWaitCap{800};

void showCentred(QWidget &window, const QSize &size)
{
    window.resize(size);
    if (const QScreen *screen = window.screen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

int main(int argc, char *argv[])
{
    theme::FontConfigWarmup fontConfig(theme::fontFamilies()); // while the toolkit starts
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelko"));
    QApplication::setOrganizationName(QStringLiteral("zelko"));
    installLogFormat();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zelko desktop client"));
    parser.addHelpOption();
    const QCommandLineOption windowArg(QStringLiteral("window-arg"),
        QStringLiteral("Window argument from a multi-window host (opens a secondary window)."),
        QStringLiteral("json"));
    const QCommandLineOption preferencesPath(QStringLiteral("preferences"),
        QStringLiteral("Preferences file (default: the per-user app-data folder)."), QStringLiteral("file"));
    const QCommandLineOption exitAfterPaint(QStringLiteral("exit-after-first-paint"),
        QStringLiteral("Quit once the window has painted (start-up benchmark)."));
    parser.addOptions({windowArg, preferencesPath, exitAfterPaint});
    for (const QString &key : AppConfig::keys())
        parser.addOption({QString(key).replace(QLatin1Char('_'), QLatin1Char('-')),
                          QStringLiteral("Setting %1 (env %2).").arg(key, AppConfig::environmentName(key)),
                          QStringLiteral("value")});
    parser.process(app);

    theme::apply(app);
    auto preferences = std::make_unique<PreferencesStore>(
        parser.isSet(preferencesPath) ? parser.value(preferencesPath) : PreferencesStore::defaultPath());
    AppConfig config = AppConfig::load(QApplication::arguments());

    const QString argument = parser.value(windowArg);
    qCInfo(lcApp).noquote() << "wwwwwwwwww " + argument;

    std::unique_ptr<QWidget> window;
    std::unique_ptr<AppContext> context;
    if (!argument.isEmpty()) {
        // A secondary window: the argument is read as JSON but nothing in it is
        // used; the page is blank and holds no application state.
        QJsonDocument::fromJson(argument.toUtf8());
        fontConfig.finish();
        theme::applyFont(app, fontConfig.families());
        window = std::make_unique<QWidget>();
        window->setWindowTitle(MyApp::kTitle);
        showCentred(*window, QSize(400, 700));
    } else {
        context = std::make_unique<AppContext>(std::move(config), std::move(preferences));
        fontConfig.finish(); // the screen measures its texts as it is built
        theme::applyFont(app, fontConfig.families());
        auto root = std::make_unique<MyApp>(*context);
        if (parser.isSet(exitAfterPaint)) {
            // The start-up benchmark's run: once the first frame is flushed,
            // report when on the system's monotonic clock and quit; nothing
            // after it starts.
            QObject::connect(root.get(), &MyApp::firstFrame, &app, [] {
                std::printf("first frame at %lld ns\n", qint64(QDeadlineTimer::current().deadlineNSecs()));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        } else {
            // The backend client builds its HTTP clients (loading the TLS
            // backend) once the device facts are known. Nothing waits for it,
            // so it starts once the first frame is out; a request that comes
            // first waits for it.
            AppContext *shared = context.get();
            QObject::connect(root.get(), &MyApp::firstFrame, root.get(),
                             [shared] { shared->apiService().init(); }, Qt::SingleShotConnection);
            // One locale, Simplified Chinese (dates, numbers, Qt's own texts):
            // needed by the first date, context menu or dialog, not by the
            // login screen's first frame, so it is set once that is out.
            QObject::connect(root.get(), &MyApp::firstFrame, &app, [&app] {
                QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
                installQtTranslations(app);
            }, Qt::SingleShotConnection);
        }
        // The automatic sign-in reads the encrypted login record first, so the
        // window opens straight on the screen of the login state - unless the
        // keychain is slow to answer (locked, asking for a password): then
        // the window opens after a short wait and follows the login state
        // when the answer comes.
        AuthNotifier &auth = context->loginProvider();
        if (auth.isRestored()) {
            showCentred(*root, QSize(1000, 700));
        } else {
            QWidget *shown = root.get();
            const auto showOnce = [shown] {
                if (!shown->isVisible())
                    showCentred(*shown, QSize(1000, 700));
            };
            QObject::connect(&auth, &AuthNotifier::restored, shown, showOnce, Qt::SingleShotConnection);
            QTimer::singleShot(kRestoreWaitCap, shown, showOnce);
        }
        window = std::move(root);
    }
    const int code = QApplication::exec();
    window.reset();
    return code;
}
