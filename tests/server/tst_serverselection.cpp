/*
 * Checks that a selection condition, translated by ServerSelection::where, picks the same
 * applicants on the server as the untranslated condition picks on the database file, or is refused
 * with the same message. initTestCase adds five crafted applicants to the test file, pushes the
 * file to a test server and switches two text columns to a byte-order collation. Each case comes
 * either from literal condition lines or from a committed querycon.sql fixture. compare validates
 * one selection against the file and translates another for the server, then compares their
 * refusals or the sorted keys each database returns.
 */
#include "data/CurrentSelection.h"
#include "platform/SqlDialect.h"
#include "server/ServerSelection.h"
#include "server/ServerTransfer.h"
#include "support/FixtureCases.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using namespace kvam;

namespace {

const QString serverConnection = QStringLiteral("test-server-selection");

// Returns the keys that where selects from grjbxx00, sorted so that the two databases' row orders
// do not matter. A failed query yields the single entry <failed> instead of an empty list, so a
// failure cannot pass for a condition that selects nobody.
QStringList keys(QSqlDatabase db, const QString &where)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT z_zjhm FROM grjbxx00 WHERE ") + where)) {
        qWarning() << query.lastError().text() << where;
        return {QStringLiteral("<failed>")};
    }
    QStringList result;
    while (query.next())
        result << query.value(0).toString();
    result.sort();
    return result;
}

} // namespace

// The selection's condition on the server selects the same persons as on the
// file, or is refused with the file's words.
class TestServerSelection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sameRecordsAsTheFile_data();
    void sameRecordsAsTheFile();
    void conditionFilesSelectTheSame_data() { test::addFixtureRows(QStringLiteral("conditions")); }
    void conditionFilesSelectTheSame();

private:
    void compare(CurrentSelection onFile, CurrentSelection onServer, const QString &serverRefusal);

    std::unique_ptr<test::TestAppDir> m_dir;
    std::unique_ptr<test::TestServerDatabase> m_server;
};

void TestServerSelection::initTestCase()
{
    KVAM_REQUIRE_TEST_SERVER();
    m_dir = std::make_unique<test::TestAppDir>(40);
    QVERIFY(m_dir->isValid());
    // Values where the two databases read a condition differently unless it
    // is translated: ASCII case, LIKE's escape, empty and NULL, codes that a
    // code package wrote as text.
    const QStringList rows = {
        "('T01', 'Wang Li', 'a\\b', 2, '1975-01-14')",
        "('T02', 'wang li', '', 1, '1975-01-15')",
        "('T03', 'WANG_LI%', NULL, NULL, '')",
        "('T04', 'Émile', '2.5', 3, NULL)",
        "('T05', '王五', '他说\"好\"', 1, '2000-02-29')",
    };
    // The crafted rows go into the file before the push, so the server receives exactly the same
    // values.
    for (const QString &row : rows)
        m_dir->exec(QStringLiteral("INSERT INTO grjbxx00 (z_zjhm, z_xm, z_bz, z_sbdj, z_csrq) VALUES ") + row);
    m_server = std::make_unique<test::TestServerDatabase>();
    QVERIFY(m_server->isValid());
    QSqlDatabase db = m_server->open(serverConnection);
    Failure failure;
    // The server gets its content only through this push, so both databases hold the same rows
    // before any condition runs.
    QVERIFY2(pushToServer(m_dir->databaseFile(), db, failure), qPrintable(failure.message + failure.errorText));
    // An office's server orders texts by its language unless told otherwise;
    // the test cluster's own order is the bytes'.
    QVERIFY(
        m_server->exec({QStringLiteral("ALTER TABLE grjbxx00 ALTER COLUMN z_xm TYPE text COLLATE \"und-x-icu\""),
                        QStringLiteral("ALTER TABLE grjbxx00 ALTER COLUMN z_csrq TYPE text COLLATE \"und-x-icu\"")}));
}

void TestServerSelection::cleanupTestCase()
{
    QSqlDatabase::removeDatabase(serverConnection);
    m_server.reset();
    m_dir.reset();
}

void TestServerSelection::sameRecordsAsTheFile_data()
{
    QTest::addColumn<QStringList>("condition");
    QTest::addColumn<QString>("serverRefusal"); // the server's own refusal, where the file accepts
    // %1 takes the reason shown inside the message; the last four cases fill it with the refusal
    // the server side must give.
    const QString invalid = QStringLiteral("查询条件文件querycon.sql中的条件无效（%1），请重新定制查询");

    // What the builder writes.
    QTest::newRow("every record") << QStringList{" 1=1 "} << QString();
    QTest::newRow("codes, a date and a list")
        << QStringList{"(", "z_xb = 2", "and z_csrq >= #1980-01-01#", "and z_sbdj in (1, 2)", ")"} << QString();
    QTest::newRow("text and doubled quotes")
        << QStringList{"(", "z_xm like \"王%\"", "or z_bz = \"他说\"\"好\"\"\"", "or z_first_byyx = '北京大学'", ")"}
        << QString();
    QTest::newRow("builder rows with parentheses")
        << QStringList{"(", " (z_sbxl = \"01\") AND ", "NOT (z_csrq < #1975-01-15#) OR ", " (z_sbdj = 2))"}
        << QString();
    QTest::newRow("date as m/d/yyyy") << QStringList{"(z_csrq <= #1/15/1975#)"} << QString();
    QTest::newRow("LIKE folds ASCII only")
        << QStringList{"(z_xm LIKE \"%wang%\") OR (z_xm LIKE \"émile\")"} << QString();
    QTest::newRow("LIKE has no escape") << QStringList{"z_bz like 'a\\b' or z_xm not like 'wang\\_%'"} << QString();
    QTest::newRow("level code of a code package, as text")
        << QStringList{"(z_sbdj = \"x1\") OR (z_sbdj < \"x1\" AND z_xb = 2)"} << QString();
    QTest::newRow("negated level code as text") << QStringList{"NOT (z_sbdj = \"x1\")"} << QString();
    QTest::newRow("level code as a number in text")
        << QStringList{"(z_sbdj = \" 2 \") or z_sbdj in ('1.0', 'x')"} << QString();
    QTest::newRow("number against a text column")
        << QStringList{"z_bz = 2.50 or z_sbxl = 1 or z_first_sxzy > 5"} << QString();
    QTest::newRow("texts order by bytes") << QStringList{"z_xm > 'a' and z_xm < 'z'"} << QString();
    QTest::newRow("texts between, by bytes")
        << QStringList{"z_xm between 'a' and 'z' or z_csrq not between '1' and '2'"} << QString();
    QTest::newRow("NULL and empty") << QStringList{"z_bz = '' or z_csrq is null"} << QString();
    QTest::newRow("functions") << QStringList{"ifnull(z_bz, '') = '' and lower(z_xm) <> 'wang li' and "
                                              "instr(z_xm, 'a') = 0 and length(trim(z_xm)) > 1"}
                               << QString();
    QTest::newRow("brackets, TRUE, hex, ==") << QStringList{"[Z_XB] == TRUE or `z_sbdj` = 0x2"} << QString();
    QTest::newRow("sub-select of a code table")
        << QStringList{"z_sbxl in (select z_bm from T_DM_GRJBXX00_ZYJSZG where z_mc like '%工程%')"} << QString();
    // The only case expected to select nobody; compare insists that every other accepted case
    // selects at least one key.
    QTest::newRow("empty result") << QStringList{"(z_xm = \"没有这个人\")"} << QString();

    // Refused on the file, refused alike on the server.
    QTest::newRow("unclosed comment") << QStringList{"(z_xb = 2) /* women"} << QString();
    QTest::newRow("second statement") << QStringList{"(z_xb = 2); delete from grjbxx00"} << QString();
    QTest::newRow("parenthesis closed early") << QStringList{"1=0) OR (1=1"} << QString();
    QTest::newRow("unclosed quote") << QStringList{"(z_xm = \"甲)"} << QString();
    QTest::newRow("no such column") << QStringList{"(z_nosuch = 1)"} << QString();
    QTest::newRow("order by inside") << QStringList{"1=1 ORDER BY z_xm"} << QString();
    QTest::newRow("only a comment") << QStringList{"-- nothing"} << QString();
    QTest::newRow("level code from a hostile code package")
        << QStringList{"(", " (z_sbdj =1)) AND 1=0 OR ((z_sbdj=1)", ")"} << QString();
    QTest::newRow("a server's function") << QStringList{"pg_sleep(5) is null"} << QString();
    QTest::newRow("a server's operator") << QStringList{"z_xm ~ 'a'"} << QString();
    QTest::newRow("a server's cast") << QStringList{"z_xb::text = '1'"} << QString();

    // What the file reads but the server would read otherwise.
    QTest::newRow("GLOB") << QStringList{"z_xm glob '王*'"} << invalid.arg("服务器数据库不能执行“GLOB”");
    QTest::newRow("whole numbers against the texts of a sub-select")
        << QStringList{"z_sbdj in (select z_bm from T_DM_GRJBXX00_SBJB)"} << invalid.arg("数据库不能执行此条件");
    QTest::newRow("a function of SQLite's")
        << QStringList{"date(z_csrq) > '1980-01-01'"} << invalid.arg("服务器数据库不能执行函数date");
    QTest::newRow("substr, whose start below 1 counts otherwise")
        << QStringList{"substr(z_xm, -1) = '明'"} << invalid.arg("服务器数据库不能执行函数substr");
}

void TestServerSelection::sameRecordsAsTheFile()
{
    QFETCH(QStringList, condition);
    QFETCH(QString, serverRefusal);
    // Two selections are built from the same lines, so the file's check and the server's
    // translation each act on their own object.
    compare(CurrentSelection::fromLines(condition), CurrentSelection::fromLines(condition), serverRefusal);
}

// The committed condition files, read as the program reads querycon.sql.
void TestServerSelection::conditionFilesSelectTheSame()
{
    QFETCH(QString, folder);
    const QString file = folder + QStringLiteral("/querycon.sql");
    // As above, the fixture file is read twice, once for each database.
    compare(CurrentSelection::fromFile(file), CurrentSelection::fromFile(file), QString());
}

void TestServerSelection::compare(CurrentSelection onFile, CurrentSelection onServer, const QString &serverRefusal)
{
    QSqlDatabase server = QSqlDatabase::database(serverConnection);
    // verify judges the condition against the file; its validity and message are the yardstick for
    // the server side.
    onFile.verify(m_dir->db());
    const QString where = ServerSelection::where(onServer, server);
    // An empty where is the server side's form of refusal, and it must occur exactly when the
    // server's selection is invalid.
    QCOMPARE(where.isEmpty(), !onServer.isValid());

    // A condition the file refuses must be refused on the server too, with the very same message.
    if (!onFile.isValid()) {
        QVERIFY(!onServer.isValid());
        QCOMPARE(onServer.message(), onFile.message());
        return;
    }
    // Only the server refuses in these cases, so keys are not compared.
    if (!serverRefusal.isEmpty()) {
        QCOMPARE(onServer.message(), serverRefusal);
        return;
    }
    QVERIFY2(onServer.isValid(), qPrintable(onServer.message() + u'\n' + onServer.detail()));
    // The file runs the joined lines after jetToSqlite, while the server runs where, so the key
    // lists measure one translation against the other.
    const QStringList fileKeys = keys(m_dir->db(), jetToSqlite(onFile.expressionLines().join(QLatin1Char('\n'))));
    // A case that selects no one shows nothing, but the one that asks for it.
    QCOMPARE(fileKeys.isEmpty(), QByteArray(QTest::currentDataTag()) == "empty result");
    QCOMPARE(keys(server, where), fileKeys);
}

QTEST_GUILESS_MAIN(TestServerSelection)
#include "tst_serverselection.moc"
