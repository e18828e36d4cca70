#pragma once

#include <QObject>
#include <QString>

namespace zelko {

class AppContext;

// The router: one current location, a redirect driven by the login state, and
// a refresh on every change of that state. Locations: "/login" (login screen)
// and "/home" (main layout). It starts at "/", which has no screen.
class Router : public QObject
{
    Q_OBJECT
public:
    static inline const QString kLogin = QStringLiteral("/login");
    static inline const QString kHome = QStringLiteral("/home");
    static constexpr int kRedirectLimit = 5;

    explicit Router(AppContext &context, QObject *parent = nullptr);

    QString location() const { return m_location; }

    // Navigates to `location`, then applies the redirect until it settles
    // (at most kRedirectLimit consecutive redirects).
    void go(const QString &location);

signals:
    void locationChanged(const QString &location);

private:
    QString redirect(const QString &location) const;

    AppContext &m_context;
    QString m_location = QStringLiteral("/");
};

} // namespace zelko
