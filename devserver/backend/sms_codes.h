#pragma once

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace zelko::devserver {

// SMS verification codes: 6 random digits per phone and purpose, valid for
// 5 minutes, at most one sent per phone and purpose every 60 seconds, dead
// after a successful check or after 5 wrong tries. The database keeps only an
// HMAC-SHA256 of each code under a key made at start and held in memory (six
// digits are guessed at once from a plain hash), compared in constant time;
// codes sent before a restart of the stand-in no longer match.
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
    // The last code sent to `phone` while it can still be used (test hook). Only
    // this object's memory holds it, never the database.
    std::optional<QString> latestValid(const QString &phone, qint64 now) const;

private:
    QString _digest(const QString &phone, Purpose purpose, const QString &code) const;

    QSqlDatabase m_db;
    QByteArray m_key;
    struct Sent
    {
        Purpose purpose;
        QString code;
    };
    QHash<QString, Sent> m_lastSent; // by phone

};

} // namespace zelko::devserver
