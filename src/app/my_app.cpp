#include "app/my_app.h"

#include "app/router.h"
#include "context/app_context.h"
#include "ui/chat/chat_session_view.h"
#include "ui/chat/korvel_pc_app.h"
#include "ui/login/auth_view.h"
#include "ui/shell/main_layout.h"

#include <QWindow>
#include <QStackedLayout>

namespace zelko {

namespace {

// The main layout's module screens and the contacts module's group reload.
// Modules without an entry here show their title.
MainLayout::Modules homeModules(AppContext &context)
{
    MainLayout::Modules modules;
    modules.screens[0] = [&context]() -> QWidget * {
        return new ChatSessionView(context, new KorvelPcApp(KorvelPcApp::sourcesOf(context)));
    };
    return modules;
}

} // namespace

MyApp::MyApp(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_router(new Router(context, this)),
      m_stack(new QStackedLayout(this))
{
    setWindowTitle(kTitle);
    setAutoFillBackground(true);
    m_stack->setContentsMargins(0, 0, 0, 0);
    connect(m_router, &Router::locationChanged, this, &MyApp::showLocation);
    m_router->go(m_router->location());
}

MyApp::~MyApp() = default;

void MyApp::showLocation(const QString &location)
{
    QWidget *next = nullptr;
    if (location == Router::kLogin)
        next = new AuthView(m_context, this); // built in place: no reparenting of the whole tree
    else if (location == Router::kHome)
        next = new MainLayout(m_context, homeModules(m_context), this);
    if (m_screen) {
        m_stack->removeWidget(m_screen);
        m_screen->deleteLater();
    }
    m_screen = next;
    if (m_screen) {
        m_stack->addWidget(m_screen);
        m_stack->setCurrentWidget(m_screen);
    }
}

void MyApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_framed && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool MyApp::eventFilter(QObject *watched, QEvent *event)
{
    // The window paints and flushes its first frame while it handles its
    // first expose; a queued call runs once that is done. (The root's own
    // paint event is no sign: Qt skips it when opaque screens cover it.)
    if (!m_framed && watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        m_framed = true;
        windowHandle()->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &MyApp::firstFrame, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zelko
