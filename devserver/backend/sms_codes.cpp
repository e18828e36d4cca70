#include "sms_codes.h"

#include "common/logging.h"
#include "credentials.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace zelko::devserver {

namespace {
bool run(QSqlQuery &query, const char *what)
{
    if (query.exec())
        return true;
    qCWarning(lcDevServer) << "sms codes:" << what << "failed:" << query.lastError().text();
    return false;
}
} // namespace

SmsCodes::SmsCodes(QSqlDatabase db) : m_db(std::move(db)) {}

bool SmsCodes::createSchema()
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("CREATE TABLE IF NOT EXISTS sms_codes ("
                                 " phone TEXT NOT NULL,"
                                 " purpose INTEGER NOT NULL,"
                                 " code TEXT NOT NULL,"
                                 " sent_at INTEGER NOT NULL,"
                                 " tries INTEGER NOT NULL DEFAULT 0,"
                                 " PRIMARY KEY (phone, purpose))"));
    return run(query, "create schema");
}

std::optional<QString> SmsCodes::issue(const QString &phone, Purpose purpose, qint64 now, int *retryAfter)
{
    QSqlQuery last(m_db);
    // Throttled per phone and purpose: a login code does not hold back a
    // recovery code (the client counts down each purpose on its own).
    last.prepare(QStringLiteral("SELECT MAX(sent_at) FROM sms_codes WHERE phone = ? AND purpose = ?"));
    last.addBindValue(phone);
    last.addBindValue(int(purpose));
    if (!run(last, "last sent") || !last.next())
        return std::nullopt;
    if (!last.value(0).isNull()) {
        const qint64 wait = last.value(0).toLongLong() + kResendSecs - now;
        if (wait > 0) {
            if (retryAfter)
                *retryAfter = int(wait);
            return std::nullopt;
        }
    }
    const QString code = randomDigits(6);
    QSqlQuery insert(m_db);
    insert.prepare(QStringLiteral("INSERT OR REPLACE INTO sms_codes (phone, purpose, code, sent_at, tries)"
                                  " VALUES (?, ?, ?, ?, 0)"));
    insert.addBindValue(phone);
    insert.addBindValue(int(purpose));
    insert.addBindValue(code);
    insert.addBindValue(now);
    if (!run(insert, "store code"))
        return std::nullopt;
    return code;
}

SmsCodes::Check SmsCodes::check(const QString &phone, Purpose purpose, const QString &code, qint64 now)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT code FROM sms_codes WHERE phone = ? AND purpose = ?"
                                 " AND sent_at > ? AND tries < ?"));
    query.addBindValue(phone);
    query.addBindValue(int(purpose));
    query.addBindValue(now - kValiditySecs);
    query.addBindValue(kMaxTries);
    if (!run(query, "find code") || !query.next())
        return Check::Missing;
    const bool matches = constantTimeEqual(query.value(0).toString().toUtf8(), code.toUtf8());

    QSqlQuery update(m_db);
    if (matches)
        update.prepare(QStringLiteral("UPDATE sms_codes SET tries = ? WHERE phone = ? AND purpose = ?"));
    else
        update.prepare(QStringLiteral("UPDATE sms_codes SET tries = tries + 1 WHERE phone = ? AND purpose = ?"));
    if (matches)
        update.addBindValue(kMaxTries); // used: it cannot be used again
    update.addBindValue(phone);
    update.addBindValue(int(purpose));
    run(update, "count try");
    return matches ? Check::Valid : Check::Wrong;
}

std::optional<QString> SmsCodes::latestValid(const QString &phone, qint64 now) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT code FROM sms_codes WHERE phone = ? AND sent_at > ? AND tries < ?"
                                 " ORDER BY sent_at DESC LIMIT 1"));
    query.addBindValue(phone);
    query.addBindValue(now - kValiditySecs);
    query.addBindValue(kMaxTries);
    if (!run(query, "latest code") || !query.next())
        return std::nullopt;
    return query.value(0).toString();
}

} // namespace zelko::devserver
