/*
 * Checks that the server schema accepts and refuses the same values as the database file, column
 * by column. initTestCase opens a test server connection and builds the server schema inside one
 * transaction. Each data row names a column, a value and whether it must be accepted.
 * boundsAsOnTheFile tries the value through accepts on the file's database and then on the server,
 * and demands the same outcome from both. accepts empties grjbxx00 after every try, so no row sees
 * another row's insert.
 */
#include "server/ServerConnection.h"
#include "server/ServerSchema.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace kvam;

namespace {

const QString serverConnection = QStringLiteral("schema-server");
const QString key = QStringLiteral("110101199001010011");

// Inserts one grjbxx00 row holding value in column and returns whether the insert succeeded. The
// column name goes into the SQL text, but the value is bound, so it reaches the database
// unaltered.
bool accepts(QSqlDatabase db, const QString &column, const QVariant &value)
{
    QSqlQuery insert(db);
    // When the key column itself is tried, the value is the whole row, so the empty, blank and
    // NULL cases hit the key directly. For any other column, the fixed key fills z_zjhm.
    if (column == QLatin1String("z_zjhm")) {
        insert.prepare(QStringLiteral("INSERT INTO grjbxx00 (z_zjhm) VALUES (:v)"));
    } else {
        insert.prepare(QStringLiteral("INSERT INTO grjbxx00 (z_zjhm, %1) VALUES ('%2', :v)").arg(column, key));
    }
    insert.bindValue(QStringLiteral(":v"), value);
    const bool ok = insert.exec();
    // Runs whether or not the insert succeeded, so each try starts from an empty table and an
    // accepted row cannot collide with the next try's key.
    QSqlQuery(db).exec(QStringLiteral("DELETE FROM grjbxx00"));
    return ok;
}

} // namespace

// The server's tables take exactly what the file's take.
class TestServerSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void boundsAsOnTheFile_data();
    void boundsAsOnTheFile();

private:
    std::unique_ptr<test::TestAppDir> m_dir;
    std::unique_ptr<test::TestServerDatabase> m_server;
};

void TestServerSchema::initTestCase()
{
    KVAM_REQUIRE_TEST_SERVER();
    m_dir = std::make_unique<test::TestAppDir>();
    QVERIFY(m_dir->isValid());
    m_server = std::make_unique<test::TestServerDatabase>();
    QVERIFY(m_server->isValid());
    QSqlDatabase db = m_server->open(serverConnection);
    QString error;
    // The && chain stops at the first failure, so a schema that fails to build is never committed,
    // and error carries the reason into the failure message.
    QVERIFY2(db.transaction() && server_schema::create(db, &error) && db.commit(), qPrintable(error));
}

void TestServerSchema::cleanupTestCase()
{
    // The server connection is closed before the server object behind it is destroyed.
    ServerConnection::close(serverConnection);
    m_server.reset();
    m_dir.reset();
}

void TestServerSchema::boundsAsOnTheFile_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    const auto row = [](const char *name, const char *column, const QVariant &value, bool accepted) {
        QTest::newRow(name) << QString::fromLatin1(column) << value << accepted;
    };
    row("name of 8", "z_xm", QStringLiteral("八个汉字八个汉字"), true);
    row("name of 9", "z_xm", QStringLiteral("九个汉字九个汉字九"), false);
    // A memo of 65535 characters must be accepted, and the next row's 65536 must be refused.
    row("memo at its bound", "z_bz", QString(65535, u'备'), true);
    row("memo beyond", "z_bz", QString(65536, u'备'), false);
    row("no date", "z_csrq", QString(""), true);
    row("a day", "z_csrq", QStringLiteral("2001-02-28"), true);
    row("no such day", "z_csrq", QStringLiteral("2001-02-29"), false);
    row("leap day", "z_csrq", QStringLiteral("2000-02-29"), true);
    row("not a leap century", "z_csrq", QStringLiteral("1900-02-29"), false);
    row("year 0000", "z_csrq", QStringLiteral("0000-02-29"), true);
    row("31 April", "z_csrq", QStringLiteral("2001-04-31"), false);
    row("month 13", "z_csrq", QStringLiteral("2001-13-01"), false);
    row("one-digit month", "z_csrq", QStringLiteral("2001-1-01"), false);
    row("a word", "z_csrq", QStringLiteral("now"), false);
    row("wide digits", "z_csrq", QStringLiteral("２００１-01-01"), false);
    row("time of day", "z_csrq", QStringLiteral("2001-01-01 00:00"), false);
    row("number of 18", "z_zjhm", QStringLiteral("53010219871002441X"), true);
    row("with blanks around", "z_zjhm", QStringLiteral(" 53010219871002441X "), true);
    row("number of 19", "z_zjhm", QStringLiteral("53010219871002441XX"), false);
    row("blank number", "z_zjhm", QStringLiteral("   "), false);
    row("empty number", "z_zjhm", QString(""), false);
    row("no number", "z_zjhm", QVariant(), false);
    // 18 characters and 19 blanks make 37, one more than twice the 18-character number. The padded
    // row above adds only two blanks.
    row("blanks beyond twice", "z_zjhm", QStringLiteral("53010219871002441X") + QString(19, u' '), false);
    // 2147483647 and -2147483648 are the ends of a signed 32-bit integer, and 2147483648 is one
    // past the top.
    row("largest integer", "z_xb", qlonglong(2147483647), true);
    row("smallest integer", "z_xb", qlonglong(-2147483648LL), true);
    row("beyond 32 bits", "z_xb", qlonglong(2147483648LL), false);
    // 8 << 20 is 8388608 bytes, and the next row adds one byte.
    row("photo of 8 MB", "z_grzp", QByteArray(8 << 20, '\xff'), true);
    row("photo beyond", "z_grzp", QByteArray((8 << 20) + 1, '\xff'), false);
    row("empty photo", "z_zjzp", QByteArray(""), true);
}

void TestServerSchema::boundsAsOnTheFile()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QCOMPARE(accepts(m_dir->db(), column, value), accepted);
    // The same expectation holds for both databases, so a bound that differs between them fails
    // one of the two comparisons.
    QCOMPARE(accepts(QSqlDatabase::database(serverConnection), column, value), accepted);
}

QTEST_GUILESS_MAIN(TestServerSchema)
#include "tst_serverschema.moc"
