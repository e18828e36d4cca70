/*
 * Lends prepared statements out by their SQL text and collects them again. A run takes the idle
 * statement from the hash or prepares a new one, and the query object holds it until its next run
 * or its destruction. The cache must therefore outlive its queries, and the connection must be
 * attached before the first run.
 */
#include "statement_cache.h"

#include "common/logging.h"

#include <QSqlError>

namespace zelko::devserver {

bool StatementCache::take(const QString &sql, QSqlQuery &query)
{
    const auto it = m_idle.find(sql);
    if (it == m_idle.end())
        return false;
    // The swap leaves the caller's previous query in the entry, and the erase then drops it.
    query.swap(*it);
    m_idle.erase(it);
    return true;
}

void StatementCache::give(const QString &sql, QSqlQuery &&query)
{
    if (!m_idle.contains(sql))
        m_idle.insert(sql, std::move(query));
}

PreparedQuery::~PreparedQuery()
{
    if (m_sql.isEmpty())
        return;
    finish();
    m_cache.give(m_sql, std::move(static_cast<QSqlQuery &>(*this)));
}

bool PreparedQuery::run(const QString &sql, std::initializer_list<QVariant> values, const char *what)
{
    return runBound(sql, values.begin(), qsizetype(values.size()), what);
}

bool PreparedQuery::run(const QString &sql, const QVariantList &values, const char *what)
{
    return runBound(sql, values.constData(), values.size(), what);
}

bool PreparedQuery::runBound(const QString &sql, const QVariant *first, qsizetype count, const char *what)
{
    // A second run of the same object hands the first statement back.
    if (!m_sql.isEmpty()) {
        finish();
        m_cache.give(m_sql, std::move(static_cast<QSqlQuery &>(*this)));
        m_sql.clear();
    }
    bool ready = m_cache.take(sql, *this);
    if (!ready) {
        QSqlQuery fresh(m_cache.database());
        swap(fresh);
        setForwardOnly(true);
        ready = prepare(sql);
        if (!ready)
            qCWarning(lcDevServer) << "stand-in storage failed to prepare for" << what << ":" << lastError().text();
    }
    if (!ready)
        return false;
    // Set before exec(), so a statement that fails to run still returns to the cache, while one
    // that failed to prepare is not given back.
    m_sql = sql;
    for (qsizetype i = 0; i < count; ++i)
        bindValue(int(i), storedValue(first[i]));
    if (exec())
        return true;
    qCWarning(lcDevServer) << "stand-in storage failed to" << what << ":" << lastError().text();
    return false;
}

} // namespace zelko::devserver
