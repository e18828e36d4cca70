#include "ui/components/toast_util.h"

#include "common/logging.h"
#include "ui/theme/theme.h"
#include "ui/theme/palette.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace zelko {

namespace {

const char *const kToastName = "zelkoToast";
constexpr int kBottomMargin = 48;

} // namespace

Toast::Toast(QWidget *window, const QString &text, bool success)
    : QLabel(window), m_success(success)
{
    setObjectName(QLatin1String(kToastName));
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // White 14 px text on a green or red pill with 6 px corners (painted).
    setContentsMargins(18, 8, 18, 8);
    theme::setTextLook(*this, theme::onAccent(), 14);
    window->installEventFilter(this);
    reposition();
}

void Toast::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_success ? theme::successGreen() : theme::failureRed());
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.end();
    QLabel::paintEvent(event);
}

bool Toast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        reposition();
    return QLabel::eventFilter(watched, event);
}

void Toast::reposition()
{
    // As wide as the text on one line when that fits in 4/5 of the window;
    // wrapped at that width otherwise. (A word-wrapping label's own size hint
    // would wrap even a short text into a narrow pill.)
    const QWidget *window = parentWidget();
    const int maxWidth = qMax(120, window->width() * 4 / 5);
    const QMargins margins = contentsMargins();
    const int horizontal = margins.left() + margins.right() + 2 * margin();
    const int vertical = margins.top() + margins.bottom() + 2 * margin();
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, maxWidth - horizontal, QWIDGETSIZE_MAX),
                                                  Qt::TextWordWrap | Qt::AlignHCenter, this->text());
    // One pixel of slack: the layout's line breaking rounds differently.
    const int width = qMin(maxWidth, text.width() + horizontal + 1);
    const int height = qMin(window->height(), qMax(text.height() + vertical, heightForWidth(width)));
    setGeometry((window->width() - width) / 2, qMax(0, window->height() - height - kBottomMargin), width, height);
}

Toast *ToastUtil::show(QWidget *screen, const QString &text, bool success,
                       std::chrono::milliseconds displayTime)
{
    QWidget *window = screen ? screen->window() : QApplication::activeWindow();
    if (!window) {
        qCWarning(lcUi) << "a notice was dropped: no window to show it in";
        return nullptr;
    }
    // One notice per window: the newest replaces the one still shown.
    for (Toast *old : window->findChildren<Toast *>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    auto *toast = new Toast(window, text, success);
    toast->show();
    toast->raise();
    QTimer::singleShot(displayTime, toast, &QObject::deleteLater);
    return toast;
}

std::function<void(const QString &, bool)> ToastUtil::notifier(QWidget *screen)
{
    return [guard = QPointer<QWidget>(screen)](const QString &text, bool success) {
        if (guard)
            show(guard, text, success);
    };
}

} // namespace zelko
