#include "statement_cache.h"

#include <QSqlError>
#include <QtTest>

using namespace zelko::devserver;

// The stand-in's kept statements on a private in-memory database.
class StatementCacheTest : public QObject
{
    Q_OBJECT

    QSqlDatabase m_db;
    StatementCache m_cache;

    QStringList names(const QString &sql, const QVariantList &values)
    {
        PreparedQuery q(m_cache);
        QStringList found;
        if (q.run(sql, values, "read names")) {
            while (q.next())
                found.append(q.value(0).toString());
        }
        return found;
    }

private slots:
    void init()
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("statements"));
        m_db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(m_db.open());
        m_cache.attach(m_db);
        QSqlQuery setup(m_db);
        QVERIFY(setup.exec(QStringLiteral("CREATE TABLE people (id INTEGER, name TEXT)")));
        QVERIFY(setup.exec(QStringLiteral("INSERT INTO people VALUES (1, 'lin'), (2, 'chen'), (3, 'wang')")));
    }

    void cleanup()
    {
        m_cache.clear();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("statements"));
    }

    // A statement is prepared once and bound afresh on every run.
    void reusedWithNewValues()
    {
        const QString sql = QStringLiteral("SELECT name FROM people WHERE id >= ? ORDER BY id");
        const QSqlResult *first = nullptr;
        {
            PreparedQuery q(m_cache);
            QVERIFY(q.run(sql, {2}, "read"));
            first = q.result();
        }
        PreparedQuery again(m_cache);
        QVERIFY(again.run(sql, {3}, "read"));
        QCOMPARE(again.result(), first);
        QVERIFY(again.next());
        QCOMPARE(again.value(0).toString(), QStringLiteral("wang"));
        QVERIFY(!again.next());
    }

    // The same statement used inside a loop over its own rows gets one of its
    // own; both read their rows to the end.
    void nestedUseOfOneStatement()
    {
        const QString sql = QStringLiteral("SELECT name FROM people WHERE id <= ? ORDER BY id");
        PreparedQuery outer(m_cache);
        QVERIFY(outer.run(sql, {3}, "read"));
        QStringList pairs;
        while (outer.next()) {
            const QString name = outer.value(0).toString();
            pairs.append(name + u':' + names(sql, {1}).join(u','));
        }
        QCOMPARE(pairs, QStringList({QStringLiteral("lin:lin"), QStringLiteral("chen:lin"), QStringLiteral("wang:lin")}));
        QCOMPARE(names(sql, {2}), QStringList({QStringLiteral("lin"), QStringLiteral("chen")}));
    }

    // One object run twice hands the first statement back; a null text is stored
    // as an empty one; a statement that does not prepare fails and is not kept.
    void runsInTurnAndFails()
    {
        PreparedQuery q(m_cache);
        QVERIFY(q.run(QStringLiteral("INSERT INTO people VALUES (?, ?)"), {4, QString()}, "add"));
        QVERIFY(q.run(QStringLiteral("SELECT count(*) FROM people WHERE name = ''"), {}, "count"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        PreparedQuery broken(m_cache);
        QVERIFY(!broken.run(QStringLiteral("SELEC name FROM people"), {}, "read"));
        QVERIFY(!broken.run(QStringLiteral("SELEC name FROM people"), {}, "read"));
    }

    // A statement left with unread rows is reset when handed back, so it locks
    // nothing: the table can still be dropped.
    void handedBackStatementHoldsNoLock()
    {
        {
            PreparedQuery q(m_cache);
            QVERIFY(q.run(QStringLiteral("SELECT name FROM people"), {}, "read"));
            QVERIFY(q.next());
        }
        QSqlQuery drop(m_db);
        QVERIFY2(drop.exec(QStringLiteral("DROP TABLE people")), qPrintable(drop.lastError().text()));
    }
};

QTEST_GUILESS_MAIN(StatementCacheTest)
#include "test_statement_cache.moc"
