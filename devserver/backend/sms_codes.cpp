/*
 * Issues and checks six-digit codes, one per phone and purpose. The table holds only a keyed
 * digest with the sending time and a try counter, and the key lives in memory, so codes from an
 * earlier run no longer match. issue() writes the row, check() compares against it and uses it up,
 * and latestValid() returns the remembered plain code while its row is still good. Callers pass
 * the time in seconds.
 */
#include "sms_codes.h"

#include "common/logging.h"
#include "credentials.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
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

SmsCodes::SmsCodes(QSqlDatabase db) : m_db(std::move(db)), m_key(32, Qt::Uninitialized)
{
    // Fills the 32 bytes as eight 32-bit words, so the key length must stay a multiple of four.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_key.data()), m_key.size() / 4);
}

QString SmsCodes::_digest(const QString &phone, Purpose purpose, const QString &code) const
{
    // Phone and purpose are part of the message, so a digest matches only in its own row. The key
    // matters because a code has just a million possible values, and a plain hash could be undone
    // by trying them all.
    const QByteArray message = phone.toUtf8() + '\n' + QByteArray::number(int(purpose)) + '\n' + code.toUtf8();
    return QString::fromLatin1(QMessageAuthenticationCode::hash(message, m_key, QCryptographicHash::Sha256).toHex());
}

bool SmsCodes::createSchema()
{
    // Earlier databases kept the codes themselves; none of them is valid any more.
    QSqlQuery drop(m_db);
    drop.prepare(QStringLiteral("DROP TABLE IF EXISTS sms_codes"));
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("CREATE TABLE IF NOT EXISTS sms_code_digests ("
                                 " phone TEXT NOT NULL,"
                                 " purpose INTEGER NOT NULL,"
                                 " digest TEXT NOT NULL,"
                                 " sent_at INTEGER NOT NULL,"
                                 " tries INTEGER NOT NULL DEFAULT 0,"
                                 " PRIMARY KEY (phone, purpose))"));
    return run(drop, "drop old codes") && run(query, "create schema");
}

// retryAfter is written only when the caller has to wait. On a storage error it stays untouched,
// so a value set beforehand tells the two empty results apart.
std::optional<QString> SmsCodes::issue(const QString &phone, Purpose purpose, qint64 now, int *retryAfter)
{
    QSqlQuery last(m_db);
    // Throttled per phone and purpose: a login code does not hold back a
    // recovery code (the client counts down each purpose on its own).
    last.prepare(QStringLiteral("SELECT MAX(sent_at) FROM sms_code_digests WHERE phone = ? AND purpose = ?"));
    last.addBindValue(phone);
    last.addBindValue(int(purpose));
    if (!run(last, "last sent") || !last.next())
        return std::nullopt;
    // MAX returns a row even when nothing matches, with a null in it, and null means no code was
    // sent yet.
    if (!last.value(0).isNull()) {
        // For a code sent at 1000 and a request at 1010, the wait is kResendSecs minus 10.
        const qint64 wait = last.value(0).toLongLong() + kResendSecs - now;
        if (wait > 0) {
            if (retryAfter)
                *retryAfter = int(wait);
            return std::nullopt;
        }
    }
    const QString code = randomDigits(6);
    QSqlQuery insert(m_db);
    // Replacing the row ends the previous code for this phone and purpose and starts the tries at
    // 0 again.
    insert.prepare(QStringLiteral("INSERT OR REPLACE INTO sms_code_digests (phone, purpose, digest, sent_at, tries)"
                                  " VALUES (?, ?, ?, ?, 0)"));
    insert.addBindValue(phone);
    insert.addBindValue(int(purpose));
    insert.addBindValue(_digest(phone, purpose, code));
    insert.addBindValue(now);
    if (!run(insert, "store code"))
        return std::nullopt;
    // Keyed by phone alone, so a code for another purpose takes the place of the earlier one.
    m_lastSent.insert(phone, Sent{purpose, code});
    return code;
}

SmsCodes::Check SmsCodes::check(const QString &phone, Purpose purpose, const QString &code, qint64 now)
{
    QSqlQuery query(m_db);
    // An expired, used or exhausted code is filtered out here and looks the same as none at all. A
    // code exactly kValiditySecs old is already expired.
    query.prepare(QStringLiteral("SELECT digest FROM sms_code_digests WHERE phone = ? AND purpose = ?"
                                 " AND sent_at > ? AND tries < ?"));
    query.addBindValue(phone);
    query.addBindValue(int(purpose));
    query.addBindValue(now - kValiditySecs);
    query.addBindValue(kMaxTries);
    if (!run(query, "find code") || !query.next())
        return Check::Missing;
    const bool matches =
        constantTimeEqual(query.value(0).toString().toLatin1(), _digest(phone, purpose, code).toLatin1());

    QSqlQuery update(m_db);
    if (matches)
        update.prepare(QStringLiteral("UPDATE sms_code_digests SET tries = ? WHERE phone = ? AND purpose = ?"));
    else
        update.prepare(QStringLiteral("UPDATE sms_code_digests SET tries = tries + 1 WHERE phone = ? AND purpose = ?"));
    // Only the matching statement has a placeholder for tries, and it comes first, so this value
    // must be bound before the phone.
    if (matches)
        update.addBindValue(kMaxTries); // used: it cannot be used again
    update.addBindValue(phone);
    update.addBindValue(int(purpose));
    run(update, "count try");
    return matches ? Check::Valid : Check::Wrong;
}

std::optional<QString> SmsCodes::latestValid(const QString &phone, qint64 now) const
{
    const auto sent = m_lastSent.constFind(phone);
    if (sent == m_lastSent.cend())
        return std::nullopt;
    // The remembered code counts only if its digest is still in the table under the same limits as
    // in check(). Once used or expired, it is no longer returned.
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT 1 FROM sms_code_digests WHERE phone = ? AND purpose = ? AND digest = ?"
                                 " AND sent_at > ? AND tries < ?"));
    query.addBindValue(phone);
    query.addBindValue(int(sent->purpose));
    query.addBindValue(_digest(phone, sent->purpose, sent->code));
    query.addBindValue(now - kValiditySecs);
    query.addBindValue(kMaxTries);
    if (!run(query, "latest code") || !query.next())
        return std::nullopt;
    return sent->code;
}

} // namespace zelko::devserver
