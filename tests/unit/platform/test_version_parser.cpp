/*
 * Checks how the application's version number is found: from a three-part text, from an
 * environment variable, and from zelko.yaml files in nearby folders. init() builds the directory
 * tree and moves the process into it, because the parser's search starts at the working directory.
 * versionTexts() tests the text parser alone, while search() writes manifests into the tree and
 * runs the whole lookup. Working directory and environment belong to the whole process, so
 * cleanup() resets both after each row. repositoryManifest() leaves the tree and reads the real
 * file of the source checkout.
 */
#include "platform/version_parser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zelko;

// Each row runs in a fresh tree: <root>/a/b/c is the working directory (so
// c, b and a are the three nearby candidates) and <root>/project the
// project folder. Nothing outside the temporary root is searched first.
class VersionParserTest : public QObject
{
    Q_OBJECT

    QString m_savedCwd;
    // Held by pointer so that each row can get a new directory; resetting it deletes the old tree
    // from disk.
    std::unique_ptr<QTemporaryDir> m_root;

    // A name that is not in the table looks up an empty path and so gives the root folder itself,
    // not an error.
    QString folder(const QString &where) const
    {
        static const QHash<QString, QString> folders = {
            {QStringLiteral("cwd"), QStringLiteral("a/b/c")},
            {QStringLiteral("up1"), QStringLiteral("a/b")},
            {QStringLiteral("up2"), QStringLiteral("a")},
            {QStringLiteral("project"), QStringLiteral("project")},
        };
        return m_root->filePath(folders.value(where));
    }

    // The folder must already exist, which init() sees to. A failed QVERIFY here marks the row as
    // failed but returns only from this helper, so search() still goes on.
    void writeManifest(const QString &where, const QString &content)
    {
        QFile file(folder(where) + QStringLiteral("/zelko.yaml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
    }

private slots:
    void init()
    {
        m_savedCwd = QDir::currentPath();
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("a/b/c")));
        QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("project")));
        QVERIFY(QDir::setCurrent(folder(QStringLiteral("cwd"))));
        // A value inherited from the calling shell would win over the manifests and decide the
        // rows that leave the variable unset.
        qunsetenv(VersionParser::kEnvironmentVariable);
    }

    void cleanup()
    {
        // Step out of the tree before it is deleted: Windows refuses to remove a process's working
        // directory.
        QDir::setCurrent(m_savedCwd);
        qunsetenv(VersionParser::kEnvironmentVariable);
        m_root.reset();
    }

    void versionTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: not a version

        // The number is major × 10000 + minor × 100 + patch: 30000 + 400 + 5 = 30405.
        QTest::newRow("plain") << "3.4.5" << 30405;
        QTest::newRow("build suffix dropped") << "1.2.3+45" << 10203;
        QTest::newRow("two-digit patch") << "2.0.10" << 20010;
        QTest::newRow("zero") << "0.0.0" << 0;
        // 234 × 100 runs into the major digits: 10000 + 23400 + 5 = 33405. Numbers are therefore
        // unique only while minor and patch stay below 100.
        QTest::newRow("parts overlap, not concatenated") << "1.234.5" << 33405;
        QTest::newRow("two parts") << "1.0" << -1;
        QTest::newRow("four parts") << "1.2.3.4" << -1;
        QTest::newRow("empty part") << "1..3" << -1;
        QTest::newRow("letters") << "1.2.x" << -1;
        QTest::newRow("pre-release tag") << "1.2.3-beta" << -1;
        QTest::newRow("negative part") << "1.-2.3" << -1;
        QTest::newRow("spaces") << " 1.2.3" << -1;
        QTest::newRow("only a suffix") << "+1.2.3" << -1;
        // 999999 × 10000 is 9999990000, above the 2147483647 a 32-bit int can hold.
        QTest::newRow("too large for an int") << "999999.0.0" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void versionTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QString error;
        const std::optional<int> number = VersionParser::parseVersionText(text, &error);
        // -1 can mark a refusal because negative parts are refused, so no valid text has a
        // negative number.
        if (expected < 0) {
            QVERIFY2(!number, qPrintable(QString::number(number.value_or(0))));
            QVERIFY(!error.isEmpty());
        } else {
            // Comparing two optionals makes an unexpected refusal a reported mismatch instead of a
            // read of an empty optional.
            QCOMPARE(number, std::optional<int>(expected));
        }
    }

    // Where the number comes from: the environment, then the manifests in order.
    void search_data()
    {
        QTest::addColumn<QString>("environment"); // null: unset
        QTest::addColumn<QStringList>("manifests"); // "where=content" pairs
        QTest::addColumn<bool>("passProjectDir");
        QTest::addColumn<int>("expected");

        QTest::newRow("env wins over manifest") << "3.4.5" << QStringList{"cwd=version: 9.9.9"} << false << 30405;
        // A set but unusable variable ends the search: the result is the default 10000, not the
        // 20010 of the manifest.
        QTest::newRow("bad env gives default, manifest not read")
            << "1.0" << QStringList{"cwd=version: 2.0.10"} << false << 10000;
        QTest::newRow("garbage env") << "latest" << QStringList{} << false << 10000;
        // A QString made from "" is empty but not null, so search() does set the variable here,
        // unlike in the QString() rows.
        QTest::newRow("empty env counts as unset") << "" << QStringList{"cwd=version: 2.0.10"} << false << 20010;
        QTest::newRow("nothing anywhere") << QString() << QStringList{} << true << 10000;
        QTest::newRow("manifest in working dir")
            << QString() << QStringList{"cwd=version: 1.2.3+45", "up1=version: 5.0.0"} << false << 10203;
        QTest::newRow("bad version skipped, next used")
            << QString() << QStringList{"cwd=version: 1.0", "up1=version: 2.0.10"} << false << 20010;
        QTest::newRow("not YAML skipped")
            << QString() << QStringList{"cwd=version: [1, 2", "up2=version: 4.5.6"} << false << 40506;
        // The version in up1 is a map rather than a text, so that file is passed over just like
        // the one without the key.
        QTest::newRow("no version key skipped")
            << QString() << QStringList{"cwd=name: zelko", "up1=version:\n  major: 1", "up2=version: 7.0.1"}
            << false << 70001;
        QTest::newRow("project dir searched")
            << QString() << QStringList{"cwd=version: bad", "project=version: 1.1.1"} << true << 10101;
        QTest::newRow("project dir only when set")
            << QString() << QStringList{"project=version: 1.1.1"} << false << 10000;
        // Both manifests are valid, so the order alone decides: 30000 from up2, not 10101 from the
        // project folder.
        QTest::newRow("nearby candidates before project dir")
            << QString() << QStringList{"up2=version: 3.0.0", "project=version: 1.1.1"} << true << 30000;
    }
    void search()
    {
        QFETCH(QString, environment);
        QFETCH(QStringList, manifests);
        QFETCH(bool, passProjectDir);
        QFETCH(int, expected);

        if (!environment.isNull())
            qputenv(VersionParser::kEnvironmentVariable, environment.toUtf8());
        for (const QString &manifest : manifests) {
            // Splits at the first '=', so the content may hold more of them: "cwd=version: 9.9.9"
            // gives the folder "cwd" and the content "version: 9.9.9".
            const qsizetype eq = manifest.indexOf(QLatin1Char('='));
            writeManifest(manifest.left(eq), manifest.mid(eq + 1));
        }
        const QString projectDir = passProjectDir ? folder(QStringLiteral("project")) : QString();
        QCOMPARE(VersionParser::parseAppVersion(projectDir), expected);
    }

    // The manifest at the repository root holds a version that parses (its
    // number equals the default, so the search alone would not show it).
    void repositoryManifest()
    {
        const QString source = qEnvironmentVariable("ZELKO_SOURCE_DIR");
        if (source.isEmpty())
            QSKIP("ZELKO_SOURCE_DIR not set (run through CTest)");
        // From src/platform the three nearby candidates are that folder, src and the repository
        // root, which puts the root manifest at index 2.
        QVERIFY(QDir::setCurrent(source + QStringLiteral("/src/platform")));
        const QStringList candidates = VersionParser::manifestCandidates();
        // canonicalFilePath() is empty for a file that does not exist, so this also proves the
        // manifest is there. The source path must itself be free of symbolic links to match.
        QVERIFY(QFileInfo(candidates.at(2)).canonicalFilePath() == QDir(source).filePath(QStringLiteral("zelko.yaml")));
        QFile file(candidates.at(2));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll()).trimmed();
        QVERIFY(text.startsWith(QLatin1String("version: ")));
        // "version: " is nine characters long. Everything after it goes to the parser, so the
        // manifest may hold nothing but this one line.
        QCOMPARE(VersionParser::parseVersionText(text.mid(9)), std::optional<int>(10000));
    }
};

QTEST_GUILESS_MAIN(VersionParserTest)
#include "test_version_parser.moc"
