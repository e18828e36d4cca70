#pragma once

#include <QObject>

#include <utility>

namespace zelko {

// The signal half of a state holder (QObject cannot be a template).
class StateSignals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

// A state holder: an observable value. `set` emits `changed` only when the
// new value differs from the current one. Watchers connect to `changed` and
// read `value()`.
template <typename T>
class State : public StateSignals
{
public:
    explicit State(T initial = T{}, QObject *parent = nullptr)
        : StateSignals(parent), m_value(std::move(initial)) {}

    const T &value() const { return m_value; }

    void set(T next)
    {
        if (next == m_value)
            return;
        m_value = std::move(next);
        emit changed();
    }

private:
    T m_value;
};

} // namespace zelko
