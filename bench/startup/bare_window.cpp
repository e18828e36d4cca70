// The start-up baseline: a bare Qt Widgets window of the client's size that,
// once its first frame is flushed, reports when (as the client's benchmark
// mode does) and quits.

#include <QApplication>
#include <QDeadlineTimer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class BareWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        if (!m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, [] {
                std::printf("first frame at %lld ns\n", qint64(QDeadlineTimer::current().deadlineNSecs()));
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    const QSize size(1000, 700);
    window.resize(size);
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    window.show();
    return QApplication::exec();
}
