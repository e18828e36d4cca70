#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace zelko::devserver {

// SMS verification codes: 6 random digits per phone and purpose, valid for
// 5 minutes, at most one sent per phone and purpose every 60 seconds, dead
// after a successful check or after 5 wrong tries.
class SmsCodes
{
public:
    enum class Purpose { Login = 1, Recovery = 2 };
    enum class Check { Valid, Wrong, Missing };

    static constexpr int kValiditySecs = 300;
    static constexpr int kResendSecs = 60;
    static constexpr int kMaxTries = 5;

    explicit SmsCodes(QSqlDatabase db);
    bool createSchema();

    // A new code, or nullopt when the phone got one for the same purpose less than 60 s ago
    // (`retryAfter` then says how many seconds are left) or storing failed.
    std::optional<QString> issue(const QString &phone, Purpose purpose, qint64 now, int *retryAfter);
    // Valid consumes the code; Wrong counts a try.
    Check check(const QString &phone, Purpose purpose, const QString &code, qint64 now);
    // The newest code of `phone` that can still be used (test hook).
    std::optional<QString> latestValid(const QString &phone, qint64 now) const;

private:
    QSqlDatabase m_db;
};

} // namespace zelko::devserver
