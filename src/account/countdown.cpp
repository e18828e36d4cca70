/*
 * One-second QTimers drive two observable values, an int that steps down to 0 and a bool that
 * falls back to false.
 */
#include "account/countdown.h"

namespace zelko {

Countdown::Countdown(QObject *parent) : State<int>(0, parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void Countdown::start()
{
    // A call at 42, say, is ignored, so the wait is neither restarted nor prolonged.
    if (isRunning())
        return;
    set(kSeconds);
    m_timer.start();
}

void Countdown::tick()
{
    if (value() < 1) {
        m_timer.stop();
        return;
    }
    set(value() - 1);
}

SmsCountdownNotifier::SmsCountdownNotifier(QObject *parent) : State<bool>(false, parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        set(false);
        m_timer.stop();
    });
}

void SmsCountdownNotifier::setInputting()
{
    set(true);
    m_timer.start(); // restarts a running timer
}

} // namespace zelko
