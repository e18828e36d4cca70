// The home-ready benchmark's client: a window of the client's size holding
// the chat module's screen (ChatSessionView), which signs in to the IM
// service with the user signature it is given (standing for the stored
// sign-in), and reports "first frame at <ns> ns" once the conversation list
// has painted with at least the expected number of rows, then quits.
//
//   zelko-home-window --backend URL --im URL --app-id ID --user ID --sig SIG
//                     --preferences FILE --rows N

#include "account/storage_service.h"
#include "common/app_config.h"
#include "context/app_context.h"
#include "im/conversation/tim_session_service.h"
#include "im/tim_service.h"
#include "platform/preferences_store.h"
#include "ui/chat/chat_session_view.h"
#include "ui/chat/conversation_list_model.h"
#include "ui/chat/conversation_list_view.h"
#include "ui/chat/middle_session_list.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>

using namespace zelko;

namespace {

// Reports the first paint of the list that shows `rows` rows.
class RowsPaintWatch : public QObject
{
public:
    RowsPaintWatch(ConversationListView &list, int rows) : m_list(list), m_rows(rows) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint && m_list.model()->rowCount() >= m_rows) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("first frame at %lld ns\n", qint64(QDeadlineTimer::current().deadlineNSecs()));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ConversationListView &m_list;
    int m_rows;
    bool m_done = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QStringList names{"backend", "im", "app-id", "user", "sig", "preferences", "rows"};
    for (const QString &name : names)
        parser.addOption(QCommandLineOption(name, name, name));
    parser.process(app);

    AppConfig config = AppConfig::load();
    config.set(QStringLiteral("backend_url"), parser.value(QStringLiteral("backend")));
    config.set(QStringLiteral("im_url"), parser.value(QStringLiteral("im")));
    config.set(QStringLiteral("im_app_id"), parser.value(QStringLiteral("app-id")));
    AppContext context(config, std::make_unique<PreferencesStore>(parser.value(QStringLiteral("preferences"))));
    const QString user = parser.value(QStringLiteral("user"));
    context.storageService().setKeyPrefix(user);

    QWidget window;
    window.resize(1000, 700);
    auto *screen = new ChatSessionView(context, nullptr, &window);
    screen->setGeometry(window.rect());
    ConversationListView &list = *screen->sessionList()->listView();
    RowsPaintWatch watch(list, parser.value(QStringLiteral("rows")).toInt());
    list.viewport()->installEventFilter(&watch);
    window.show();

    // The IM half of a stored sign-in: the login loads the conversation list.
    context.timService().login(user, parser.value(QStringLiteral("sig")));
    QTimer::singleShot(60000, &app, [] {
        std::fprintf(stderr, "the list did not fill in time\n");
        QCoreApplication::exit(1);
    });
    return app.exec();
}
