#pragma once

// Running the IM half's SQL: one prepared statement with its values bound in
// order; a failure is logged with what was being done.

#include "common/logging.h"
#include "statement_cache.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>

namespace zelko::devserver {

// Prepares `sql`, binds `values` and runs it. On failure the query's error is logged
// under `what` and false is answered (the caller answers InternalError).
inline bool runSql(QSqlQuery &query, const QString &sql, std::initializer_list<QVariant> values, const char *what)
{
    query.setForwardOnly(true);
    if (query.prepare(sql)) {
        for (const QVariant &value : values)
            query.addBindValue(storedValue(value));
        if (query.exec())
            return true;
    }
    qCWarning(lcDevServer) << "IM storage failed to" << what << ":" << query.lastError().text();
    return false;
}

// A transaction that rolls back unless committed. Inside another one (SQLite has no
// nesting) it does nothing and leaves the outcome to the outer one.
class SqlTransaction
{
public:
    explicit SqlTransaction(QSqlDatabase db) : m_db(db) { m_open = m_db.transaction(); }
    ~SqlTransaction()
    {
        if (m_open)
            m_db.rollback();
    }
    bool commit()
    {
        const bool done = !m_open || m_db.commit();
        m_open = false;
        return done;
    }
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace zelko::devserver
