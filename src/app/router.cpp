#include "app/router.h"

#include "common/logging.h"
#include "context/app_context.h"

namespace zelko {

Router::Router(AppContext &context, QObject *parent)
    : QObject(parent), m_context(context)
{
    // Every change of the login state re-runs the redirect on the current location.
    connect(&m_context.loginProvider(), &StateSignals::changed, this, [this] { go(m_location); });
}

QString Router::redirect(const QString &location) const
{
    const bool loggedIn = m_context.loginProvider().value().isLoggedIn;
    if (loggedIn && location == kLogin)
        return kHome;
    if (!loggedIn && location != kLogin)
        return kLogin;
    // "/" has no screen: a signed-in user who lands there (signed in before the
    // first navigation) is shown the main layout, as for any unknown location.
    if (loggedIn && location != kHome)
        return kHome;
    return location;
}

void Router::go(const QString &location)
{
    QString target = location;
    for (int hops = 0; hops < kRedirectLimit; ++hops) {
        const QString next = redirect(target);
        if (next == target)
            break;
        target = next;
    }
    if (target == m_location)
        return;
    qCDebug(lcApp) << "router:" << m_location << "->" << target;
    m_location = target;
    emit locationChanged(m_location);
}

} // namespace zelko
