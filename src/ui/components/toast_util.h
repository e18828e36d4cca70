#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

namespace zelko {

// The transient notice at the bottom of a window: green for success, red for
// failure. Its text is always plain text (a nickname or backend message is
// never read as markup). It lets mouse clicks through and removes itself after
// the display time; a newer notice in the same window replaces it.
class Toast : public QLabel
{
    Q_OBJECT
public:
    Toast(QWidget *window, const QString &text, bool success);

    bool isSuccess() const { return m_success; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void reposition();

    bool m_success;
};

class ToastUtil
{
public:
    static constexpr std::chrono::milliseconds kDisplayTime{2500};

    // Shows `text` at the bottom of the window that holds `screen` (the active
    // window when `screen` is null). Returns the notice, or null when there is
    // no window to show it in.
    static Toast *show(QWidget *screen, const QString &text, bool success = true,
                       std::chrono::milliseconds displayTime = kDisplayTime);

    // A notice function bound to a screen, for operations of lower layers that
    // report a notice (for example copyTextToClipboard). It does
    // nothing once the screen is gone.
    static std::function<void(const QString &text, bool success)> notifier(QWidget *screen);
};

} // namespace zelko
