/*
 * Keeps a countdown of deliberate faults per request path. arm() sets or clears an entry, and
 * take() hands out its fault until the count is used up.
 */
#include "fault_injector.h"

namespace zelko::devserver {

std::optional<FaultInjector::Mode> FaultInjector::parseMode(const QString &name)
{
    if (name == QLatin1String("delay"))
        return Mode::Delay;
    if (name == QLatin1String("close"))
        return Mode::Close;
    if (name == QLatin1String("http500"))
        return Mode::Http500;
    if (name == QLatin1String("notjson"))
        return Mode::NotJson;
    if (name == QLatin1String("empty"))
        return Mode::Empty;
    if (name == QLatin1String("echo"))
        return Mode::Echo;
    return std::nullopt;
}

void FaultInjector::arm(const QString &path, Fault fault, int times)
{
    // Arming a path again replaces both fault and count.
    if (times <= 0)
        m_armed.remove(path);
    else
        m_armed.insert(path, {fault, times});
}

std::optional<FaultInjector::Fault> FaultInjector::take(const QString &path)
{
    auto it = m_armed.find(path);
    if (it == m_armed.end())
        return std::nullopt;
    const Fault fault = it->fault;
    // Armed with 2, the first take leaves 1 and the second reaches 0 and removes the entry.
    if (--it->remaining <= 0)
        m_armed.erase(it);
    return fault;
}

} // namespace zelko::devserver
