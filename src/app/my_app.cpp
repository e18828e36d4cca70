#include "app/my_app.h"

#include "app/router.h"
#include "context/app_context.h"

#include <QLabel>
#include <QPainter>
#include <QStackedLayout>

namespace zelko {

namespace {

// The screens of "/login" and "/home" until the login screen and the main
// layout exist: the location's name on the page background.
QWidget *makeScreen(const QString &location)
{
    auto *label = new QLabel(location == Router::kLogin ? QStringLiteral("登录") : QStringLiteral("主页"));
    label->setObjectName(location);
    label->setAlignment(Qt::AlignCenter);
    return label;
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
    QWidget *next = location == Router::kLogin || location == Router::kHome ? makeScreen(location) : nullptr;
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

void MyApp::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        emit firstPaint();
    }
}

} // namespace zelko
