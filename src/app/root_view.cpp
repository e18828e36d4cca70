#include "app/root_view.h"

#include "app/list_paint_report.h"
#include "app/router.h"
#include "account/auth_notifier.h"
#include "context/app_context.h"
#include "im/group/tim_group_service.h"
#include "ui/chat/chat_screen.h"
#include "ui/conversations/conversation_list_view.h"
#include "ui/chat/chat_window.h"
#include "ui/conversations/conversation_column.h"
#include "ui/conversations/search_card.h"
#include "ui/login/auth_view.h"
#include "ui/media/avatar_cache.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/navigation_rail.h"

#include <QWindow>
#include <QStackedLayout>

namespace zelko {

namespace {

// The main layout's module screens and the contacts module's group reload.
// Modules without an entry here show their title.
// The avatars of a group without a picture of its own: its first members'.
QCoro::Task<QStringList> groupHeadFaces(AppContext *context, QString groupID)
{
    const QList<ImGroupMember> members = co_await context->timGroupService().getGroupHeadMembers(groupID);
    QStringList faces;
    for (const ImGroupMember &member : members)
        faces << member.faceUrl;
    co_return faces;
}

MainLayout::Modules homeModules(AppContext &context)
{
    MainLayout::Modules modules;
    AppContext *ctx = &context;
    modules.screens[0] = [ctx]() -> QWidget * {
        AvatarCache::of(ctx->headManager()).setGroupHeadLoader(
            [ctx](QString groupID) { return groupHeadFaces(ctx, std::move(groupID)); });
        auto *view = new ChatSessionView(*ctx, new KorvelPcApp(KorvelPcApp::sourcesOf(*ctx)));
        view->sessionList()->setGroupCreator(
            [ctx](QList<FriendInfo> friends) { return ctx->timGroupService().createGroup(std::move(friends)); });
        QObject::connect(view->searchResult(), &SearchResult::chatOpened, view,
                         [ctx] { ctx->currentModuleProvider().set(NavigationRail::kChatModule); });
        ListPaintReport::watch(*view->sessionList()->listView());
        return view;
    };
    modules.reloadGroups = [ctx] { ctx->timGroupService().getAllGroup(); };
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
    // The first screen is the one of the login state: while the stored
    // sign-in is still being read, none is built (a restored sign-in opens
    // on the main layout, and building the login screen first would only
    // delay it). Should the window open before the answer, it opens on the
    // screen of the state it has then (see setVisible).
    AuthNotifier &auth = context.loginProvider();
    if (auth.isRestored())
        m_router->go(m_router->location());
    else
        connect(&auth, &AuthNotifier::restored, this, [this] { showFirstScreen(); }, Qt::SingleShotConnection);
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

void MyApp::showFirstScreen()
{
    if (!m_screen)
        m_router->go(m_router->location());
}

void MyApp::setVisible(bool visible)
{
    // Built before the window shows, so the screen opens with it.
    if (visible)
        showFirstScreen();
    QWidget::setVisible(visible);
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
