#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace zelko::devserver {

// Faults that tests arm through "POST /_test/fault": the next `times`
// requests to one "/api/..." path are answered badly on purpose.
class FaultInjector
{
public:
    enum class Mode {
        Delay,   // answer normally after `ms` milliseconds
        Close,   // drop the connection without an answer
        Http500, // status 500 with a JSON failure body
        NotJson, // status 200 with "<html>oops</html>"
        Empty,   // status 200 with an empty body
        Echo,    // status 502 with an HTML page that echoes the request's headers (a proxy's error page)
    };
    struct Fault
    {
        Mode mode = Mode::Delay;
        int ms = 0;
    };

    static std::optional<Mode> parseMode(const QString &name);

    void arm(const QString &path, Fault fault, int times);
    // The fault for this request to `path`, counting it off; nullopt when none is armed.
    std::optional<Fault> take(const QString &path);

private:
    struct Armed
    {
        Fault fault;
        int remaining = 0;
    };
    QHash<QString, Armed> m_armed;
};

} // namespace zelko::devserver
