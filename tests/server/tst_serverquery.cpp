/*
 * Checks that kvam-cli query, stats and check-numbers print byte for byte the same on the server
 * as on the file. initTestCase builds one program directory with generated applicants plus rows
 * chosen to expose differences between readers, and pushes its file onto a fresh test server.
 * Every check then runs each command twice in that one directory: onFile with no data/server.conf,
 * onServer after writing it, so both runs read the same data. sameOrderAfterChanges works in
 * directories of its own; sameNumberCollisionsAsTheFile, declared last and so run last, changes a
 * row on the shared server.
 */
#include "platform/GbkText.h"
#include "server/ServerTransfer.h"
#include "support/CliRun.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"

#include <QFile>
#include <QTest>
#include <memory>

using namespace kvam;

namespace {

const QString serverConnection = QStringLiteral("test-server-query");

} // namespace

// kvam-cli query on the server prints what it prints on the file for the
// same data, byte for byte.
class TestServerQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sameOutputAsTheFile_data();
    void sameOutputAsTheFile();
    void sameStatisticsAsTheFile_data();
    void sameStatisticsAsTheFile();
    void sameOrderAfterChanges();
    void sameNumberCollisionsAsTheFile();

private:
    // Both helpers use m_dir: onFile removes the server configuration, onServer writes it and
    // returns a default CliRun when it cannot, so the next comparison fails.
    test::CliRun onFile(const QStringList &args);
    test::CliRun onServer(const QStringList &args);

    std::unique_ptr<test::TestAppDir> m_dir;
    std::unique_ptr<test::TestServerDatabase> m_server;
};

void TestServerQuery::initTestCase()
{
    KVAM_REQUIRE_TEST_SERVER();
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    m_dir = std::make_unique<test::TestAppDir>(60);
    QVERIFY(m_dir->isValid());
    // Beside the generated applicants, values that a reader could render
    // otherwise: NULL and empty texts, blanks around a name, codes that no
    // code table holds or that a code package wrote with a leading zero, a
    // tab and a line break.
    m_dir->exec(QStringLiteral("INSERT INTO T_DM_GRJBXX00_MZ (z_bm, z_mc) VALUES ('099', ' 零九九 ')"));
    const QStringList rows = {
        "('T01', ' Wang ', 'a\tb', 99, NULL, '', NULL)",
        "('T02', '', '', 12345, '1975-01-15', NULL, 'zz')",
        "('T03', NULL, 'line\nbreak', NULL, '', '', '')",
    };
    for (const QString &row : rows)
        m_dir->exec(QStringLiteral("INSERT INTO grjbxx00 (z_zjhm, z_xm, z_bz, z_mz, z_csrq, z_dh1, z_sbxl) VALUES ")
                    + row);
    // Numbers that differ only in blanks or the case of the check letter.
    m_dir->exec(QStringLiteral("INSERT INTO grjbxx00 (z_zjhm, z_xm, z_zjlx) VALUES ('11010519491231002X', '甲', 1), "
                               "('11010519491231002x', '乙', 1), (' 11010519491231002X', '丙', 1)"));
    m_server = std::make_unique<test::TestServerDatabase>();
    QVERIFY(m_server->isValid());
    {
        QSqlDatabase db = m_server->open(serverConnection);
        Failure failure;
        // pushToServer copies the prepared file into the empty server database; on failure the
        // message and the driver's error text are shown.
        QVERIFY2(pushToServer(m_dir->databaseFile(), db, failure), qPrintable(failure.message + failure.errorText));
    }
    // The handle opened in the block above is gone by now, so the connection can be removed.
    QSqlDatabase::removeDatabase(serverConnection);
}

void TestServerQuery::cleanupTestCase()
{
    m_server.reset();
    m_dir.reset();
}

test::CliRun TestServerQuery::onFile(const QStringList &args)
{
    QFile::remove(m_dir->file(QStringLiteral("data/server.conf")));
    return test::runCli(m_dir->path(), args);
}

test::CliRun TestServerQuery::onServer(const QStringList &args)
{
    if (!m_server->writeConfig(m_dir->path()))
        return {};
    return test::runCli(m_dir->path(), args);
}

void TestServerQuery::sameOutputAsTheFile_data()
{
    QTest::addColumn<QStringList>("condition"); // empty: --all
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("--all") << QStringList{} << QStringList{} << 0;
    QTest::newRow("--all --captions") << QStringList{} << QStringList{QStringLiteral("--captions")} << 0;
    // Condition lines are written in GBK to a file passed with --condition-file; they use
    // double-quoted texts and dates between # signs, which both the file and the server runs must
    // read the same way.
    QTest::newRow("codes and a date") << QStringList{"(", " (z_xb = 2) AND ", " (z_csrq >= #1980-01-01#) AND ",
                                                     " (z_sbdj = 2)", ")"}
                                      << QStringList{} << 0;
    QTest::newRow("LIKE") << QStringList{"(", " (z_xm LIKE \"%wang%\") OR ", " (z_xm LIKE \"%张%\")", ")"}
                          << QStringList{} << 0;
    QTest::newRow("OR and AND in parentheses")
        << QStringList{"(", "NOT (z_xb = 1) AND ((z_sbdj = 1) OR (z_csrq < #1/1/1970#))", " OR (z_mz = 99)", ")"}
        << QStringList{} << 0;
    QTest::newRow("texts with NULL, empty and blanks")
        << QStringList{"z_zjhm like 'T%' or z_dh1 = '' or z_bz is null"} << QStringList{} << 0;
    QTest::newRow("level code as text") << QStringList{"(z_sbdj = \"x1\") OR (z_sbdj <> \"x1\" AND z_xb = 1)"}
                                        << QStringList{} << 0;
    QTest::newRow("empty result") << QStringList{"(z_xm = \"没有这个人\")"} << QStringList{} << 0;
    // The three hostile conditions must be refused with exit code 1 on both sides, with the same
    // standard error after the notice.
    QTest::newRow("hostile: a second statement")
        << QStringList{"(z_xb = 2); delete from grjbxx00"} << QStringList{} << 1;
    QTest::newRow("hostile: closed early") << QStringList{"1=0) OR (1=1"} << QStringList{} << 1;
    QTest::newRow("hostile: a function") << QStringList{"pg_sleep(30) is null or load_extension('x') is null"}
                                         << QStringList{} << 1;
}

void TestServerQuery::sameOutputAsTheFile()
{
    QFETCH(QStringList, condition);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);

    QStringList args = QStringList{QStringLiteral("query")} + options;
    if (condition.isEmpty()) {
        args << QStringLiteral("--all");
    } else {
        const QString file = m_dir->file(QStringLiteral("case.sql"));
        QVERIFY(writeGbkLines(file, condition));
        args << QStringLiteral("--condition-file") << file;
    }
    const test::CliRun file = onFile(args);
    const test::CliRun server = onServer(args);
    QCOMPARE(file.exitCode, exitCode);
    QCOMPARE(server.exitCode, exitCode);

    const QString notice = QStringLiteral("提示: kvam-cli query使用数据库服务器%1（data/server.conf）\n")
                               .arg(m_server->config().describe());
    QVERIFY2(server.err.startsWith(notice), qPrintable(server.err));
    // Past the notice line, standard error must be identical, including for refused conditions.
    QCOMPARE(server.err.mid(notice.size()), file.err);
    if (exitCode == 0) {
        // A header, and rows but where the case asks for none.
        QCOMPARE(file.out.count('\n') > 1, QByteArray(QTest::currentDataTag()) != "empty result");
        QCOMPARE(server.out, file.out);
    }
}

void TestServerQuery::sameStatisticsAsTheFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // Units of the first and the second level that hold applicants.
    const QString first = m_dir->scalar(QStringLiteral("SELECT max(z_yijzgbm) FROM grjbxx00")).toString();
    const QString second = m_dir->scalar(QStringLiteral("SELECT max(z_erjzgbm) FROM grjbxx00")).toString();
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    // Five statistics times two flags give ten rows, each expected to succeed.
    for (int m = 0; m <= 4; ++m) {
        for (const char *flag : {"psbz", "shbz"}) {
            QTest::addRow("statistic %d, %s", m, flag)
                << QStringList{QStringLiteral("--flag"), QString::fromLatin1(flag), QStringLiteral("--statistic"),
                               QString::number(m)}
                << 0;
        }
    }
    QTest::newRow("statistic 2 of a first-level unit")
        << QStringList{"--flag", "psbz", "--statistic", "2", "--unit", first} << 0;
    QTest::newRow("statistic 3 of a second-level unit")
        << QStringList{"--flag", "shbz", "--statistic", "3", "--unit", second} << 0;
    QTest::newRow("no such unit") << QStringList{"--flag", "psbz", "--statistic", "0", "--unit", "nosuchunit"} << 1;
}

void TestServerQuery::sameStatisticsAsTheFile()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    args.prepend(QStringLiteral("stats"));
    const test::CliRun file = onFile(args);
    const test::CliRun server = onServer(args);
    QCOMPARE(file.exitCode, exitCode);
    QCOMPARE(server.exitCode, exitCode);
    const QString notice = QStringLiteral("提示: kvam-cli stats使用数据库服务器%1（data/server.conf）\n")
                               .arg(m_server->config().describe());
    QVERIFY2(server.err.startsWith(notice), qPrintable(server.err));
    QCOMPARE(server.err.mid(notice.size()), file.err);
    // More than two line breaks means the statistics printed more than a header.
    if (exitCode == 0)
        QVERIFY(file.out.count('\n') > 2);
    // Standard output is compared even where both runs fail, so a failure must print the same on
    // both sides.
    QCOMPARE(server.out, file.out);
}

// The file gives its rows in rowid order, which an update keeps; the server
// gives them in the same order after the same updates, a delete, and an
// import that updates some persons and adds others.
void TestServerQuery::sameOrderAfterChanges()
{
    // The numbers read from onFile are used on onServer and office as well, which relies on these
    // directories holding the same generated rows.
    test::TestAppDir onFile(40), onServer(40), office(40);
    QVERIFY(onFile.isValid() && onServer.isValid() && office.isValid());
    QStringList numbers;
    // The eight lowest identity numbers, quoted so they can go straight into SQL.
    for (int i = 0; i < 8; ++i)
        numbers << QLatin1Char('\'')
                       + onFile
                             .scalar(
                                 QStringLiteral("SELECT z_zjhm FROM grjbxx00 ORDER BY z_zjhm LIMIT 1 OFFSET %1").arg(i))
                             .toString()
                       + QLatin1Char('\'');
    const QStringList changes{
        QStringLiteral("UPDATE grjbxx00 SET z_xm = '先改' WHERE z_zjhm = ") + numbers[3],
        QStringLiteral("UPDATE grjbxx00 SET z_bz = 'changed' WHERE z_zjhm IN (%1, %2)").arg(numbers[0], numbers[7]),
        QStringLiteral("DELETE FROM grjbxx00 WHERE z_zjhm = ") + numbers[5],
    };
    for (const QString &change : changes)
        onFile.exec(change);
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(onServer.path()));
    const test::CliRun pushed = test::runCli(onServer.path(), {QStringLiteral("push-to-server")});
    QVERIFY2(pushed.exitCode == 0, qPrintable(pushed.err));
    // onServer's file is pushed without the changes, and the same statements then run on the
    // server, so the file shows them in rowid order while the server has to keep that order itself
    // after an update and a delete.
    QVERIFY(server.exec(changes));

    // The office's package: two of the persons, changed, and new ones.
    office.exec(QStringLiteral("DELETE FROM grjbxx00 WHERE z_zjhm NOT IN (%1, %2)").arg(numbers[1], numbers[7]));
    office.exec(QStringLiteral("UPDATE grjbxx00 SET z_xm = '后改'"));
    for (const char *number : {"110101199001010011", "110101199001010038", "110101199001010054"})
        office.exec(
            QStringLiteral("INSERT INTO grjbxx00 (z_zjhm, z_xm) VALUES ('%1', '新人')").arg(QLatin1String(number)));
    const QString package = office.file(QStringLiteral("office.ps"));
    const test::CliRun exported =
        test::runCli(office.path(), {QStringLiteral("export"), QStringLiteral("--whole"), package});
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));

    QByteArray outputs[2];
    test::TestAppDir *dirs[2] = {&onFile, &onServer};
    for (int i = 0; i < 2; ++i) {
        const test::CliRun imported =
            test::runCli(dirs[i]->path(), {QStringLiteral("import"), QStringLiteral("--all-records"), package});
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
        const test::CliRun queried = test::runCli(dirs[i]->path(), {QStringLiteral("query"), QStringLiteral("--all")});
        QVERIFY2(queried.exitCode == 0, qPrintable(queried.err));
        outputs[i] = queried.out;
    }
    // The file's output must show the earlier rename, the imported rename and the new persons, so
    // the comparison is over data that took every change.
    QVERIFY(outputs[0].contains("先改") && outputs[0].contains("后改") && outputs[0].contains("新人"));
    QCOMPARE(outputs[1], outputs[0]);
}

QTEST_GUILESS_MAIN(TestServerQuery)
void TestServerQuery::sameNumberCollisionsAsTheFile()
{
    // The file holds identity numbers that differ only in a leading blank or the case of the check
    // letter; check-numbers must list the same collisions on both sides.
    const test::CliRun file = onFile({QStringLiteral("check-numbers")});
    const test::CliRun server = onServer({QStringLiteral("check-numbers")});
    QCOMPARE(file.exitCode, 0);
    QCOMPARE(server.exitCode, 0);
    QVERIFY2(file.out.contains("11010519491231002x"), file.out.constData());
    QCOMPARE(server.out, file.out);
    // The server run's standard error starts with its notice, so only its end must match the
    // file's.
    QVERIFY2(server.err.endsWith(file.err), qPrintable(server.err));
    // What is read is the server's.
    QVERIFY(m_server->exec({QStringLiteral("UPDATE grjbxx00 SET z_xm = '丁' WHERE z_zjhm = '11010519491231002x'")}));
    const test::CliRun changed = onServer({QStringLiteral("check-numbers")});
    QVERIFY2(changed.out.contains("11010519491231002x\t丁"), changed.out.constData());
}

#include "tst_serverquery.moc"
