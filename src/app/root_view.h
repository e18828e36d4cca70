#pragma once

#include <QWidget>

class QStackedLayout;

namespace zelko {

class AppContext;
class Router;

// The root view: the main window, showing the router's current screen.
class MyApp : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Enterprise IM for PC/Web");

    explicit MyApp(AppContext &context, QWidget *parent = nullptr);
    ~MyApp() override;

    Router &router() { return *m_router; }
    // The widget of the current location (nullptr before the first navigation).
    QWidget *currentScreen() const { return m_screen; }

    void setVisible(bool visible) override;

signals:
    // The window's first frame is on screen (painted and flushed). Emitted
    // once, from the event loop, whichever widgets the frame was drawn by.
    void firstFrame();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLocation(const QString &location);
    // The first navigation, once: when the login state is known or the
    // window opens, whichever comes first.
    void showFirstScreen();

    AppContext &m_context;
    Router *m_router;
    QStackedLayout *m_stack;
    QWidget *m_screen = nullptr;
    bool m_framed = false;
};

} // namespace zelko
