#pragma once

#include "common/state.h"

#include <QTimer>

namespace zelko {

// Seconds before a new SMS code may be requested: 60, 59, ..., 1, 0, one step
// per second; the timer stops on the tick after 0. The value is the state.
class Countdown : public State<int>
{
public:
    static constexpr int kSeconds = 60;

    explicit Countdown(QObject *parent = nullptr);

    bool isRunning() const { return value() >= 1; }
    // Starts from 60 unless a countdown is running.
    void start();
    // One second passed (the timer calls it; tests call it to skip the wait).
    void tick();
    bool timerActive() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// A boolean that stays true until one second after the last setInputting()
// (the peer-is-typing flag of the message layer).
class SmsCountdownNotifier : public State<bool>
{
public:
    explicit SmsCountdownNotifier(QObject *parent = nullptr);

    void setInputting();

private:
    QTimer m_timer;
};

} // namespace zelko
