#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>

namespace zelko::devserver {

// A value as the stand-in binds it: a null text is stored as an empty one,
// since its tables keep empty texts rather than NULL.
inline QVariant storedValue(const QVariant &value)
{
    return value.typeId() == QMetaType::QString && value.toString().isNull() ? QVariant(QStringLiteral("")) : value;
}

// Statements prepared once on the stand-in's connection and kept for the next
// run: every message runs the same dozen statements, and parsing one costs
// more than running it. The server is single-threaded, so no locking.
class StatementCache
{
public:
    StatementCache() = default;
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The connection the statements are prepared on, once it is open.
    void attach(QSqlDatabase db) { m_db = std::move(db); }
    QSqlDatabase database() const { return m_db; }

    // The idle prepared statement for `sql`, moved into `query`; false when
    // there is none (never prepared, or in use by an outer caller).
    bool take(const QString &sql, QSqlQuery &query);
    // Returns a statement that has been reset; a second one for the same text
    // (a nested use) is dropped.
    void give(const QString &sql, QSqlQuery &&query);
    // Drops every statement and the connection, before the connection closes.
    void clear()
    {
        m_idle.clear();
        m_db = QSqlDatabase();
    }

private:
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_idle;
};

// A query that runs a cached statement and hands it back when it goes out of
// scope. Reads its rows like any QSqlQuery.
class PreparedQuery : public QSqlQuery
{
public:
    // Holds no result until run(): a cached statement is swapped in then.
    explicit PreparedQuery(StatementCache &cache) : QSqlQuery(static_cast<QSqlResult *>(nullptr)), m_cache(cache) {}
    ~PreparedQuery();
    PreparedQuery(const PreparedQuery &) = delete;
    PreparedQuery &operator=(const PreparedQuery &) = delete;

    // Prepares `sql` (or reuses its cached statement), binds `values` in order
    // and runs it. On failure the error is logged under `what`.
    bool run(const QString &sql, std::initializer_list<QVariant> values, const char *what);
    bool run(const QString &sql, const QVariantList &values, const char *what);

private:
    bool runBound(const QString &sql, const QVariant *first, qsizetype count, const char *what);

    StatementCache &m_cache;
    QString m_sql; // set once a prepared statement is held
};

} // namespace zelko::devserver
