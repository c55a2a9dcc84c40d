/*
 * Checks that the record list, roster, notices, packages and code package kvam-cli writes from the
 * server hold the same content as those it writes from the file, that RunSummary counts the same
 * on a server connection as on the file, and that an unreachable server leaves no output.
 * initTestCase prepares one directory with generated applicants and rows meant to expose ordering
 * and text differences, then pushes its file onto a fresh server. run() switches that directory
 * between the file and the server by removing or writing data/server.conf. contentOf turns each
 * written file into comparable lines, leaving out the parts that carry the time of writing.
 */
#include "platform/GbkText.h"
#include "reports/SummaryStatistics.h"
#include "reports/SummaryWorkbook.h"
#include "server/ServerTransfer.h"
#include "support/CliRun.h"
#include "support/OfficeReading.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace kvam;

// QFETCH and addColumn need ReviewFlag registered as a metatype.
Q_DECLARE_METATYPE(kvam::ReviewFlag)

namespace {

const QString serverConnection = QStringLiteral("test-server-reports");

// What a written file holds, for comparing the file's and the server's: an
// office document's parts but its properties (which carry the time it was
// written), or a database's schema and every table's rows in stored order.
enum class Output { None, Office, Database, Package };

// The type name goes in front so that equal text in different types still differs: an integer 5
// and the text "5" give "<type>:5" with two different type names. Byte arrays are written as hex,
// e.g. bytes 01 FF as x'01ff'.
QString valueText(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("x'") + QString::fromLatin1(value.toByteArray().toHex()) + u'\'';
    return QString::fromLatin1(value.metaType().name()) + u':' + value.toString();
}

QStringList databaseContent(const QString &file)
{
    const QString name = QStringLiteral("test-report-output");
    QStringList lines;
    {
        // The output is opened read-only, so reading it cannot change what is compared.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return {QStringLiteral("cannot open ") + file};
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA user_version"));
        // An empty line stands for an unreadable user_version, so later lines keep their
        // positions.
        lines << (query.next() ? QStringLiteral("user_version ") + query.value(0).toString() : QString());
        QStringList tables;
        // Sorting by type and name gives schema lines an order that does not depend on the order
        // objects were created in.
        query.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"));
        while (query.next()) {
            lines << QStringLiteral("%1 %2 on %3: %4")
                         .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                              query.value(3).toString());
            if (query.value(0).toString() == QLatin1String("table"))
                tables << query.value(1).toString();
        }
        for (const QString &table : tables) {
            QSqlQuery rows(db);
            // Rows are read in rowid order, so a difference in stored order shows up; a query that
            // fails adds its error text as a line instead.
            if (!rows.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table)))
                lines << rows.lastError().text();
            while (rows.next()) {
                QStringList values;
                for (int i = 0; i < rows.record().count(); ++i)
                    values << valueText(rows.value(i));
                lines << table + u':' + values.join(u'|');
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return lines;
}

QStringList officeContent(const QString &file)
{
    QStringList lines;
    for (const QString &entry : test::zipEntries(file)) {
        lines << entry;
        // Every entry name is listed, but the content of docProps/core.xml, which carries the
        // writing time, is left out.
        if (entry != QLatin1String("docProps/core.xml"))
            lines << QString::fromUtf8(test::zipEntry(file, entry));
    }
    return lines;
}

QStringList contentOf(const QString &file, Output output)
{
    // A missing output gives "no file" whatever its kind, so two runs that wrote nothing compare
    // equal; None gives an empty list.
    if (!QFile::exists(file))
        return {QStringLiteral("no file")};
    switch (output) {
    case Output::None:
        break;
    case Output::Office:
        return officeContent(file);
    case Output::Database:
        return databaseContent(file);
    // A package is compared by its entry list and by the content of the kvam.mdb inside it,
    // written out to a temporary directory; a missing or empty kvam.mdb gives a single error line.
    case Output::Package: {
        QTemporaryDir unpacked;
        const QString database = unpacked.filePath(QStringLiteral("kvam.mdb"));
        QFile out(database);
        if (!out.open(QIODevice::WriteOnly) || out.write(test::zipEntry(file, QStringLiteral("kvam.mdb"))) <= 0)
            return {QStringLiteral("no kvam.mdb in the package")};
        out.close();
        return test::zipEntries(file) + databaseContent(database);
    }
    }
    return {};
}

} // namespace

// The record list, the roster, the notices and the packages that kvam-cli
// writes from the server are those it writes from the file for the same
// data, and the statistics of the report windows count the same.
class TestServerReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sameDocumentsAsTheFile_data();
    void sameDocumentsAsTheFile();
    void sameStatisticsOnAServerConnection_data();
    void sameStatisticsOnAServerConnection();
    void unreachableServerWritesNothing_data();
    void unreachableServerWritesNothing();

private:
    test::CliRun run(const QStringList &args, bool onServer);

    std::unique_ptr<test::TestAppDir> m_dir;
    std::unique_ptr<test::TestServerDatabase> m_server;
    QString m_firstUnit;
};

void TestServerReports::initTestCase()
{
    KVAM_REQUIRE_TEST_SERVER();
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    m_dir = std::make_unique<test::TestAppDir>(80);
    QVERIFY(m_dir->isValid());
    // Names a reader could write otherwise: blanks around them, NULL and
    // empty texts, codes no table holds, identity numbers and names whose
    // order by bytes is not a dictionary's, and roster rows that tie on
    // every code but the identity number, with and without a unit above.
    m_dir->exec(QStringLiteral("INSERT INTO T_DM_GRJBXX00_MZ (z_bm, z_mc) VALUES ('099', ' 零九九 ')"));
    // The highest first-level unit code among the generated applicants; it is needed by the notice
    // and statistics rows and by the tied roster rows below.
    m_firstUnit = m_dir->scalar(QStringLiteral("SELECT max(z_yijzgbm) FROM grjbxx00")).toString();
    QVERIFY(!m_firstUnit.isEmpty());
    const QStringList rows = {
        "('T01', ' Wang ', 'a\tb', 99, NULL, '', NULL, 1, 1, 1, NULL)",
        "('T02', '', '', 12345, '1975-01-15', NULL, 'zz', 1, 0, NULL, NULL)",
        "('T03', NULL, 'line\nbreak', NULL, '', '', '', NULL, NULL, NULL, NULL)",
        "('b04', 'bob', NULL, 1, NULL, NULL, NULL, 1, 1, 1, 'UNIT')",
        "('B05', 'Bob', NULL, 1, NULL, NULL, NULL, 1, 1, 1, 'UNIT')",
        "('a06', 'Ärger', NULL, 1, NULL, NULL, NULL, 1, 1, 1, 'UNIT')",
    };
    // row is taken by value so the placeholder 'UNIT' can be replaced with the quoted unit code
    // without changing the list.
    for (QString row : rows)
        m_dir->exec(QStringLiteral("INSERT INTO grjbxx00 (z_zjhm, z_xm, z_bz, z_mz, z_csrq, z_dh1, z_sbxl, z_shbz, "
                                   "z_psbz, z_zkbz, z_yijzgbm) VALUES ")
                    + row.replace(QStringLiteral("'UNIT'"), u'\'' + m_firstUnit + u'\''));
    // The tied rows take the codes of an applicant who passed every review.
    m_dir->exec(QStringLiteral(
        "UPDATE grjbxx00 SET (z_sbxl, z_sbzg, z_sbdj, z_sbzy, z_gzdw) = (SELECT z_sbxl, z_sbzg, z_sbdj, z_sbzy, z_gzdw "
        "FROM grjbxx00 WHERE z_yijzgbm IS NOT NULL AND z_sbxl IS NOT NULL ORDER BY z_zjhm LIMIT 1) "
        "WHERE z_zjhm IN ('b04', 'B05', 'a06')"));
    m_server = std::make_unique<test::TestServerDatabase>();
    QVERIFY(m_server->isValid());
    {
        QSqlDatabase db = m_server->open(serverConnection);
        Failure failure;
        QVERIFY2(pushToServer(m_dir->databaseFile(), db, failure), qPrintable(failure.message + failure.errorText));
    }
    QSqlDatabase::removeDatabase(serverConnection);
}

void TestServerReports::cleanupTestCase()
{
    m_server.reset();
    m_dir.reset();
}

// The configuration is removed first on every call, so a file run never sees one left by a server
// run; a write failure returns a default CliRun, whose exit code fails the comparison.
test::CliRun TestServerReports::run(const QStringList &args, bool onServer)
{
    QFile::remove(m_dir->file(QStringLiteral("data/server.conf")));
    if (onServer && !m_server->writeConfig(m_dir->path()))
        return {};
    return test::runCli(m_dir->path(), args);
}

void TestServerReports::sameDocumentsAsTheFile_data()
{
    QTest::addColumn<QStringList>("args"); // the output file, out.*, follows
    QTest::addColumn<QStringList>("condition");
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("exitCode");

    const QStringList codesAndDate{"(", " (z_xb = 2) AND ", " (z_csrq >= #1980-01-01#) AND ", " (z_sbdj = 2)", ")"};
    const QStringList like{"(", " (z_xm LIKE \"%b%\") OR ", " (z_zjhm LIKE \"t%\")", ")"};
    const QStringList nobody{"(z_xm = \"没有这个人\")"};
    const QStringList hostile{"pg_sleep(30) is null or load_extension('x') is null"};
    // The kind of output goes into an int column and is cast back to Output in the test.
    const auto office = int(Output::Office);
    const auto package = int(Output::Package);

    QTest::newRow("list-xlsx --all") << QStringList{"list-xlsx", "--all"} << QStringList{} << office << 0;
    QTest::newRow("list-xlsx: codes and a date") << QStringList{"list-xlsx"} << codesAndDate << office << 0;
    QTest::newRow("list-xlsx: LIKE") << QStringList{"list-xlsx"} << like << office << 0;
    QTest::newRow("list-xlsx: nobody") << QStringList{"list-xlsx"} << nobody << office << 0;
    QTest::newRow("list-xlsx: refused") << QStringList{"list-xlsx"} << hostile << int(Output::None) << 1;
    QTest::newRow("roster --all") << QStringList{"roster", "--all"} << QStringList{} << office << 0;
    QTest::newRow("roster: LIKE") << QStringList{"roster"} << like << office << 0;
    QTest::newRow("roster: refused") << QStringList{"roster"} << hostile << int(Output::None) << 1;
    QTest::newRow("notice of a first-level unit")
        << QStringList{"notice", "--unit", m_firstUnit} << QStringList{} << office << 0;
    QTest::newRow("notice of every unit")
        << QStringList{"notice", "--unit", "0000000000000000"} << QStringList{} << office << 0;
    QTest::newRow("notice: no such unit")
        << QStringList{"notice", "--unit", "nosuchunit"} << QStringList{} << int(Output::None) << 1;
    QTest::newRow("export --whole") << QStringList{"export", "--whole"} << QStringList{} << package << 0;
    QTest::newRow("export --all") << QStringList{"export", "--all"} << QStringList{} << package << 0;
    QTest::newRow("export: codes and a date") << QStringList{"export"} << codesAndDate << package << 0;
    QTest::newRow("export: nobody") << QStringList{"export"} << nobody << package << 0;
    QTest::newRow("export: refused") << QStringList{"export"} << hostile << int(Output::None) << 1;
    QTest::newRow("export-codes") << QStringList{"export-codes"} << QStringList{} << int(Output::Database) << 0;
}

void TestServerReports::sameDocumentsAsTheFile()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, condition);
    QFETCH(int, output);
    QFETCH(int, exitCode);

    if (!condition.isEmpty()) {
        const QString file = m_dir->file(QStringLiteral("case.sql"));
        QVERIFY(writeGbkLines(file, condition));
        args << QStringLiteral("--condition-file") << file;
    }
    const QString command = args.first();
    // roster and notice write a .docx; the suffix decides the name of the output file appended to
    // the arguments.
    const QString suffix = command == QLatin1String("list-xlsx")      ? QStringLiteral("xlsx")
                           : command == QLatin1String("export")       ? QStringLiteral("ps")
                           : command == QLatin1String("export-codes") ? QStringLiteral("psc")
                                                                      : QStringLiteral("docx");
    const QString out = m_dir->file(QStringLiteral("out.") + suffix);
    args << out;

    // The output is removed before each run and read right after it, so neither run's content can
    // be taken for the other's.
    QFile::remove(out);
    const test::CliRun file = run(args, false);
    const QStringList fileContent = contentOf(out, Output(output));
    QFile::remove(out);
    const test::CliRun server = run(args, true);
    const QStringList serverContent = contentOf(out, Output(output));

    QCOMPARE(file.exitCode, exitCode);
    QCOMPARE(server.exitCode, exitCode);
    const QString notice = QStringLiteral("提示: kvam-cli %1使用数据库服务器%2（data/server.conf）\n")
                               .arg(command, m_server->config().describe());
    QVERIFY2(server.err.startsWith(notice), qPrintable(server.err));
    QCOMPARE(server.err.mid(notice.size()), file.err);
    QCOMPARE(server.out, file.out);
    // When a run must write nothing, only the exit code and the two streams are compared.
    if (Output(output) == Output::None)
        return;
    QVERIFY(fileContent.size() > 2);
    QCOMPARE(serverContent.size(), fileContent.size());
    // Lines are compared one by one, so a failure reports the first line that differs.
    for (qsizetype i = 0; i < fileContent.size(); ++i)
        QCOMPARE(serverContent.at(i), fileContent.at(i));
}

void TestServerReports::sameStatisticsOnAServerConnection_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<ReviewFlag>("flag");
    QTest::addColumn<QString>("unit");
    // inCallersTransaction runs the server side inside a transaction the test opened first.
    QTest::addColumn<bool>("inCallersTransaction");
    for (int m = 0; m <= 4; ++m) {
        QTest::addRow("statistic %d, psbz, no unit", m) << m << ReviewFlag::Psbz << QString() << false;
        QTest::addRow("statistic %d, shbz, first-level unit", m) << m << ReviewFlag::Shbz << m_firstUnit << false;
    }
    QTest::newRow("in the caller's transaction") << 2 << ReviewFlag::Psbz << m_firstUnit << true;
}

// What the report windows do with DataM's connection.
void TestServerReports::sameStatisticsOnAServerConnection()
{
    QFETCH(int, m);
    QFETCH(ReviewFlag, flag);
    QFETCH(QString, unit);
    QFETCH(bool, inCallersTransaction);

    const QString fileConnection = QStringLiteral("test-reports-file");
    QList<QStringList> results;
    QList<std::optional<int>> levels;
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fileConnection);
        file.setDatabaseName(m_dir->databaseFile());
        QVERIFY(file.open());
        QSqlDatabase server = m_server->open(serverConnection);
        if (inCallersTransaction) {
            QVERIFY(server.transaction());
            // The temporary table marks the caller's transaction: PostgreSQL drops a temporary
            // table created in a transaction that is rolled back.
            QVERIFY(QSqlQuery(server).exec(QStringLiteral("CREATE TEMP TABLE callers_mark (x int)")));
        }
        for (QSqlDatabase *db : {&file, &server}) {
            // The level must resolve on both connections; RunSummary is then given the same m,
            // flag, level and unit on each.
            levels << UnitLevelOf(*db, unit);
            QVERIFY(levels.last());
            SummaryResult result;
            Failure failure;
            QVERIFY2(RunSummary(*db, m, flag, *levels.last(), unit, result, failure),
                     qPrintable(failure.message + failure.errorText));
            QStringList lines;
            for (const SummaryColumn &c : result.columns)
                lines << c.alias + u'=' + c.label;
            for (const QVariantList &row : result.rows) {
                QStringList values;
                for (const QVariant &value : row)
                    values << (value.isNull() ? QStringLiteral("NULL") : value.toString());
                lines << values.join(u'|');
            }
            results << lines;
        }
        // The caller's transaction goes on; without one, none is left open.
        QSqlQuery check(server);
        // With a caller's transaction the mark must still exist, so RunSummary did not end that
        // transaction. Without one, now() equals statement_timestamp() only when the check runs
        // outside a transaction block, so RunSummary left none open.
        QVERIFY(check.exec(inCallersTransaction
                               ? QStringLiteral("SELECT count(*) = 1 FROM pg_class WHERE relname = 'callers_mark'")
                               : QStringLiteral("SELECT now() = statement_timestamp()")));
        QVERIFY(check.next());
        QVERIFY(check.value(0).toBool());
        // The query is released before the rollback and before the connection is removed below.
        check = QSqlQuery();
        if (inCallersTransaction)
            server.rollback();
    }
    QSqlDatabase::removeDatabase(fileConnection);
    QSqlDatabase::removeDatabase(serverConnection);
    // Both connections must find the same level for the unit; -1 stands for no level.
    QCOMPARE(levels.at(1).value_or(-1), levels.at(0).value_or(-1));
    QVERIFY(results.at(0).size() > 2);
    QCOMPARE(results.at(1), results.at(0));
}

void TestServerReports::unreachableServerWritesNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("list-xlsx") << QStringList{"list-xlsx", "--all", "out.xlsx"};
    QTest::newRow("roster") << QStringList{"roster", "--all", "out.docx"};
    QTest::newRow("notice") << QStringList{"notice", "--unit", "0000000000000000", "out.docx"};
    QTest::newRow("export") << QStringList{"export", "--all", "out.ps"};
    QTest::newRow("export --whole") << QStringList{"export", "--whole", "out.ps"};
    QTest::newRow("export-codes") << QStringList{"export-codes", "out.psc"};
}

void TestServerReports::unreachableServerWritesNothing()
{
    QFETCH(QStringList, args);
    // libpq takes a host that starts with a slash as a socket directory; an empty temporary
    // directory has no server socket, so the connection fails.
    QTemporaryDir nowhere;
    const QString out = m_dir->file(args.last());
    QFile::remove(out);
    args.last() = out;
    QFile conf(m_dir->file(QStringLiteral("data/server.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("host=" + nowhere.path().toUtf8() + "\ndbname=kvam\nuser=clerk1\n");
    conf.close();
    const test::CliRun r = test::runCli(m_dir->path(), args);
    // The configuration is removed right after the run so the directory is back to running on the
    // file.
    QFile::remove(conf.fileName());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("无法连接数据库服务器")), qPrintable(r.err));
    // Neither the requested output nor a temp/kvam.mdb may be left after the failed connection.
    QVERIFY(!QFile::exists(out));
    QVERIFY(!QFile::exists(m_dir->file(QStringLiteral("temp/kvam.mdb"))));
}

QTEST_GUILESS_MAIN(TestServerReports)
#include "tst_serverreports.moc"
