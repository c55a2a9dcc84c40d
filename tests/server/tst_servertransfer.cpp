/*
 * Tests copying a database file to an empty server database and copying it back into a new file.
 * Each test builds its own file through TestAppDir and its own server database through
 * TestServerDatabase, then pushes with pushToServer and pulls with pullFromServer. It compares
 * table lists, table contents, rowids and history entries between the original file and the pulled
 * copy. Other tests make a push fail on purpose: existing content, a held operation lock, a value
 * the server cannot store, or a server-side trigger. ServerConnection::inspect then confirms the
 * server was left empty. cleanup closes both named connections after every test function, so the
 * next one can reopen them.
 */
#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include "history/ChangeSource.h"
#include "history/HistorySchema.h"
#include "server/ServerConnection.h"
#include "server/ServerOperationLock.h"
#include "server/ServerSchema.h"
#include "server/ServerTransfer.h"
#include "support/TableText.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace kvam;

namespace {

const QString serverConnection = QStringLiteral("transfer-server");
const QString pulledConnection = QStringLiteral("transfer-pulled");

// Lists the table names of an SQLite database in name order, so two lists compare element by
// element; a failed query gives an empty list.
QStringList tablesOf(QSqlDatabase db)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// A change run on the file and on the server alike.
struct Change {
    // Run as is when values is empty; otherwise prepared, with values bound in order to its ?
    // placeholders.
    QString sql;
    QVariantList values;
};

// Runs the changes in order on one query object and stops at the first failure, logging the
// statement and the driver's error. Changes already run before that failure stay applied.
bool run(QSqlDatabase db, const QList<Change> &changes)
{
    QSqlQuery query(db);
    for (const Change &c : changes) {
        if (c.values.isEmpty()) {
            if (query.exec(c.sql))
                continue;
            qWarning("%s: %s", qPrintable(c.sql), qPrintable(query.lastError().text()));
            return false;
        }
        query.prepare(c.sql);
        for (qsizetype i = 0; i < c.values.size(); ++i)
            query.bindValue(int(i), c.values.at(i));
        if (!query.exec()) {
            qWarning("%s: %s", qPrintable(c.sql), qPrintable(query.lastError().text()));
            return false;
        }
    }
    return true;
}

// Returns times repetitions of the bytes 0 to 255 in order, so NUL and 0xff both pass through the
// copy. everyByte(40) is 10240 bytes, and everyByte(3) is 768.
QByteArray everyByte(int times)
{
    QByteArray bytes;
    for (int t = 0; t < times; ++t) {
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b));
    }
    return bytes;
}

// Records of every kind of value, and a history of changes and a delete.
bool makeVaried(test::TestAppDir &dir)
{
    QSqlDatabase db = dir.db();
    QSqlQuery first(db);
    if (!first.exec(QStringLiteral("SELECT z_zjhm FROM grjbxx00 ORDER BY z_zjhm LIMIT 4")))
        return false;
    QStringList keys;
    while (first.next())
        keys << first.value(0).toString();
    // Four applicants are needed, one per change below; with fewer, the function reports failure
    // instead of indexing past the list.
    if (keys.size() < 4)
        return false;
    const QString update = QStringLiteral("UPDATE grjbxx00 SET %1 WHERE z_zjhm = ?");
    // keys[0] gets a photo of every byte and an empty, not NULL, second photo. keys[1] loses its
    // photo and gets a memo with line breaks, a tab, a backslash, a carriage return, both quote
    // marks and a character outside the Basic Multilingual Plane. keys[2] gets an empty date and a
    // NULL z_dh1. keys[3] is deleted, which leaves a rowid gap. The set-aside rows carry a key
    // with a leading blank, a real, a blob, the smallest 64-bit integer, NULLs and a tab.
    return run(db,
               {
                   {update.arg(QStringLiteral("z_grzp = ?, z_zjzp = ?")), {everyByte(40), QByteArray(""), keys[0]}},
                   {update.arg(QStringLiteral("z_grzp = NULL, z_bz = ?")),
                    {QStringLiteral("多行\n备注\t带制表符\\反斜杠\r'引号\"，以及𠀀"), keys[1]}},
                   {update.arg(QStringLiteral("z_xm = '改名', z_csrq = '', z_dh1 = NULL")), {keys[2]}},
                   {QStringLiteral("DELETE FROM grjbxx00 WHERE z_zjhm = ?"), {keys[3]}},
                   {setAsideCreateStatement(), {}},
                   {QStringLiteral("INSERT INTO kvam_set_aside VALUES ('grjbxx00', ?, 7, 'z_csrq', ?, '不是日期', 0)"),
                    {QStringLiteral(" 5301"), 0.1}},
                   {QStringLiteral("INSERT INTO kvam_set_aside VALUES ('grjbxx00', 42, 8, 'z_grzp', ?, '超过8MB', 1)"),
                    {QByteArray("\x00\x01\xff", 3)}},
                   {QStringLiteral("INSERT INTO kvam_set_aside VALUES ('T_DM_GRJBXX00_XB', NULL, 9, 'z_dj', "
                                   "-9223372036854775808, '超出整数范围', 0)"),
                    {}},
                   {QStringLiteral("INSERT INTO kvam_set_aside VALUES ('grjbxx00', 'x', 10, 'z_bz', NULL, "
                                   "'a\tb', NULL)"),
                    {}},
               });
}

} // namespace

class TestServerTransfer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KVAM_REQUIRE_TEST_SERVER(); }
    // Runs after every test function, so the next test can open the same connection names again.
    void cleanup()
    {
        ServerConnection::close(serverConnection);
        closeSqlite(pulledConnection);
    }
    void pushThenPullKeepsEveryRow_data();
    void pushThenPullKeepsEveryRow();
    void changesOnTheServerAreRecordedAsOnTheFile();
    void pushRefusesADatabaseThatIsNotEmpty();
    void onePushAtATime();
    void pushThatFailsLeavesTheServerEmpty();
    void pushWhoseCountsDifferLeavesTheServerEmpty();
    void pullWritesOnlyANewFile();
    void pullOfAScopeCopiesOnlyThatScope_data();
    void pullOfAScopeCopiesOnlyThatScope();
};

void TestServerTransfer::pushThenPullKeepsEveryRow_data()
{
    QTest::addColumn<int>("applicants");
    QTest::addColumn<bool>("varied");
    QTest::newRow("sample database") << 30 << false;
    QTest::newRow("photos, history, set-aside values") << 60 << true;
}

void TestServerTransfer::pushThenPullKeepsEveryRow()
{
    QFETCH(int, applicants);
    QFETCH(bool, varied);
    test::TestAppDir dir(applicants);
    QVERIFY(dir.isValid());
    if (varied)
        QVERIFY(makeVaried(dir));
    test::TestServerDatabase server;
    QVERIFY(server.isValid());
    QSqlDatabase db = server.open(serverConnection);
    Failure failure;
    QVERIFY2(pushToServer(dir.databaseFile(), db, failure), qPrintable(failure.message + failure.errorText));
    const QString pulled = dir.file(QStringLiteral("pulled.mdb"));
    QVERIFY2(pullFromServer(db, pulled, failure), qPrintable(failure.message + failure.errorText));
    // The pull leaves no .kvam-pull-* file in the folder, hidden files included.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".kvam-pull-*")}, QDir::Files | QDir::Hidden), QStringList());

    QString error;
    QSqlDatabase copy = openSqlite(pulledConnection, pulled, {}, &error);
    QVERIFY2(copy.isOpen(), qPrintable(error));
    const QStringList tables = tablesOf(dir.db());
    QCOMPARE(tablesOf(copy), tables);
    // kvam_set_aside exists only when makeVaried created it, so the table list must contain it in
    // the varied case and only then.
    QCOMPARE(tables.contains(QStringLiteral("kvam_set_aside")), varied);
    for (const QString &table : tables) {
        const QStringList original = test::fileContent(dir.db(), table);
        // A failed query shows as text starting with "query failed". Rejecting it here keeps two
        // identical failure texts from passing as equal tables.
        QVERIFY2(!original.value(0).startsWith(QLatin1String("query failed")), qPrintable(original.value(0)));
        QCOMPARE(test::fileContent(copy, table), original);
    }
    // The applicants keep their rowids, and so their order, gaps included.
    const QString byRowid = QStringLiteral("SELECT rowid, z_zjhm FROM grjbxx00 ORDER BY rowid");
    QCOMPARE(test::tableText(copy, byRowid), test::tableText(dir.db(), byRowid));
    QSqlQuery check(copy);
    QVERIFY(check.exec(QStringLiteral("PRAGMA user_version")) && check.next());
    // The copy's user_version must equal the schema version the program expects.
    QCOMPARE(check.value(0).toInt(), schema::Version);
    // The copy's own triggers keep its history.
    QVERIFY(
        check.exec(QStringLiteral("UPDATE grjbxx00 SET z_xm = '新' WHERE rowid = (SELECT min(rowid) FROM grjbxx00)")));
    QVERIFY(check.exec(QStringLiteral("SELECT count(*), max(id) FROM grjbxx00_history")) && check.next());
    // makeVaried's three updates and one delete account for four entries, and this update adds
    // one: 5 entries, with 5 as the largest id. In the plain sample, only this update counts,
    // giving 1.
    QCOMPARE(check.value(0).toInt(), varied ? 5 : 1);
    QCOMPARE(check.value(1).toInt(), varied ? 5 : 1);
}

void TestServerTransfer::changesOnTheServerAreRecordedAsOnTheFile()
{
    test::TestAppDir dir(20);
    QVERIFY(dir.isValid());
    test::TestServerDatabase server;
    QVERIFY(server.isValid());
    QSqlDatabase db = server.open(serverConnection);
    Failure failure;
    QVERIFY2(pushToServer(dir.databaseFile(), db, failure), qPrintable(failure.message + failure.errorText));

    QSqlQuery keys(dir.db());
    QVERIFY(keys.exec(QStringLiteral("SELECT z_zjhm FROM grjbxx00 ORDER BY z_zjhm LIMIT 4")));
    QStringList k;
    while (keys.next())
        k << keys.value(0).toString();
    const QString update = QStringLiteral("UPDATE grjbxx00 SET %1 WHERE z_zjhm = ?");
    // k[0] is updated and then given a new key, so the history must follow one person across a key
    // change. The insert adds an applicant that was never pushed.
    const QList<Change> changes{
        {update.arg(QStringLiteral("z_xm = '改名', z_shbz = 1")), {k[0]}},
        {update.arg(QStringLiteral("z_grzp = ?")), {everyByte(3), k[1]}},
        {update.arg(QStringLiteral("z_xm = z_xm")), {k[2]}}, // no change, no entry
        {QStringLiteral("DELETE FROM grjbxx00 WHERE z_zjhm = ?"), {k[3]}},
        {update.arg(QStringLiteral("z_zjhm = '110101199001010011'")), {k[0]}},
        {QStringLiteral("INSERT INTO grjbxx00 (z_zjhm, z_xm) VALUES ('110101199001010022', '新人')"), {}},
    };
    QString error;
    QVERIFY(dir.db().transaction());
    QVERIFY(history::setChangeSource(dir.db(), QStringLiteral("人员信息编辑"), &error));
    QVERIFY(run(dir.db(), changes));
    QVERIFY(history::clearChangeSource(dir.db(), &error));
    QVERIFY(dir.db().commit());
    // The server's source is set only after its transaction begins, just as the file's is set
    // inside its transaction, so both histories carry the same source for these changes.
    QVERIFY(db.transaction());
    QVERIFY2(server_schema::setChangeSource(db, QStringLiteral("人员信息编辑"), &error), qPrintable(error));
    QVERIFY(run(db, changes));
    QVERIFY(db.commit());
    // Outside that transaction the source is unknown again.
    QVERIFY(run(db, {{update.arg(QStringLiteral("z_xm = '再改'")), {k[1]}}}));
    QVERIFY(run(dir.db(), {{update.arg(QStringLiteral("z_xm = '再改'")), {k[1]}}}));

    const QString pulled = dir.file(QStringLiteral("pulled.mdb"));
    QVERIFY2(pullFromServer(db, pulled, failure), qPrintable(failure.message + failure.errorText));
    QSqlDatabase copy = openSqlite(pulledConnection, pulled, {}, &error);
    QVERIFY(copy.isOpen());
    // Everything but the time of the change.
    const QString view = QStringLiteral("CREATE TEMP VIEW entries AS SELECT id, person, source, action, photos_kept, "
                                        "z_xm, z_zjhm, z_grzp, z_shbz, z_csrq FROM grjbxx00_history");
    QVERIFY(run(dir.db(), {{view, {}}}));
    QVERIFY(run(copy, {{view, {}}}));
    const QStringList entries = test::fileContent(dir.db(), QStringLiteral("entries"));
    // Six entries are expected from the changes and the later update, none of them from the no-op
    // update of k[2].
    QCOMPARE(entries.size(), 6);
    QCOMPARE(test::fileContent(copy, QStringLiteral("entries")), entries);
    QCOMPARE(test::fileContent(copy, QStringLiteral("grjbxx00")),
             test::fileContent(dir.db(), QStringLiteral("grjbxx00")));
    // Only the file's view needs dropping; the copy's is a TEMP view and goes away with its
    // connection.
    QVERIFY(run(dir.db(), {{QStringLiteral("DROP VIEW entries"), {}}}));
}

void TestServerTransfer::pushRefusesADatabaseThatIsNotEmpty()
{
    test::TestAppDir dir(10);
    QVERIFY(dir.isValid());
    test::TestServerDatabase server;
    QVERIFY(server.isValid());
    QSqlDatabase db = server.open(serverConnection);
    Failure failure;
    QVERIFY(pushToServer(dir.databaseFile(), db, failure));
    // This one server-side edit records a history entry there, so the snapshot begins 10/1/: 10
    // applicants and 1 entry.
    QVERIFY(run(
        db,
        {{QStringLiteral("UPDATE grjbxx00 SET z_xm = '服务器上改的' WHERE z_zjhm = (SELECT min(z_zjhm) FROM grjbxx00)"),
          {}}}));
    // Joins the applicant count, the history count and every name in key order into one text, so
    // any change the refused push made would alter the string.
    const auto snapshot = [&] {
        QSqlQuery q(db);
        q.exec(
            QStringLiteral("SELECT (SELECT count(*) FROM grjbxx00) || '/' || (SELECT count(*) FROM "
                           "grjbxx00_history) || '/' || (SELECT string_agg(z_xm, ',' ORDER BY z_zjhm) FROM grjbxx00)"));
        return q.next() ? q.value(0).toString() : QString();
    };
    const QString before = snapshot();
    QVERIFY(before.startsWith(QLatin1String("10/1/")));
    QVERIFY(!pushToServer(dir.databaseFile(), db, failure));
    QCOMPARE(failure.message,
             QStringLiteral("服务器数据库%1中已有本程序的数据（10名人员），只能复制到空数据库，未作任何更改")
                 .arg(server.name()));
    QCOMPARE(snapshot(), before);

    test::TestServerDatabase other;
    // A second server database holding an unrelated table and nothing of this program's.
    QVERIFY(other.isValid() && other.exec({QStringLiteral("CREATE TABLE payroll (id integer)")}));
    QSqlDatabase otherDb = other.open(QStringLiteral("transfer-other"));
    QVERIFY(!pushToServer(dir.databaseFile(), otherDb, failure));
    QVERIFY2(failure.message.endsWith(QStringLiteral("中已有其他程序的表，不是本程序的数据库")),
             qPrintable(failure.message));
    ServerConnection::Content content = ServerConnection::Content::Empty;
    // inspect itself fails on such a database, rather than reporting a content kind.
    QVERIFY(!ServerConnection::inspect(otherDb, content, failure));
    // The local handle is dropped before the connection is closed by name, so no handle to it
    // remains in use.
    otherDb = {};
    ServerConnection::close(QStringLiteral("transfer-other"));
}

void TestServerTransfer::onePushAtATime()
{
    test::TestAppDir dir(5);
    QVERIFY(dir.isValid());
    test::TestServerDatabase server;
    QVERIFY(server.isValid());
    QSqlDatabase db = server.open(serverConnection);
    Failure failure;
    {
        // Another push, or any operation, is under way on the database.
        QSqlDatabase other = server.open(QStringLiteral("transfer-other"));
        // A second connection holds the operation lock under another operation's name, as another
        // client would.
        ServerOperationLock running(other);
        QVERIFY(running.acquire(QStringLiteral("复制数据库文件到服务器"), QStringLiteral("kvam-cli"), failure));
        QVERIFY(!pushToServer(dir.databaseFile(), db, failure));
        QCOMPARE(failure.message, QStringLiteral("数据库正被另一个导入、代码升级或迁移占用，请等它结束后再试"));
        // content starts as Ours, so an Empty result can only have come from inspect.
        ServerConnection::Content content = ServerConnection::Content::Ours;
        QVERIFY(ServerConnection::inspect(db, content, failure));
        QCOMPARE(content, ServerConnection::Content::Empty);
    }
    // By this point running has gone out of scope, and the push that follows succeeds, so the lock
    // no longer blocks it.
    ServerConnection::close(QStringLiteral("transfer-other"));
    QVERIFY2(pushToServer(dir.databaseFile(), db, failure), qPrintable(failure.message));
    // Its own lock went with it.
    ServerOperationLock next(db);
    QVERIFY2(next.acquire(QStringLiteral("导入数据"), QStringLiteral("kvam"), failure), qPrintable(failure.message));
}

void TestServerTransfer::pushThatFailsLeavesTheServerEmpty()
{
    test::TestAppDir dir(10);
    QVERIFY(dir.isValid());
    // A text the server cannot hold (a NUL character) in the history, which
    // is copied after the records and the code tables.
    dir.exec(QStringLiteral("UPDATE grjbxx00 SET z_xm = '改' WHERE rowid = 1"));
    dir.exec(QStringLiteral("UPDATE grjbxx00_history SET source = CAST(x'e4baba00e4baba' AS TEXT)"));
    test::TestServerDatabase server;
    QVERIFY(server.isValid());
    QSqlDatabase db = server.open(serverConnection);
    Failure failure;
    QVERIFY(!pushToServer(dir.databaseFile(), db, failure));
    // The failure names the history table, yet inspect below must still find the server empty, so
    // tables copied before it are gone too.
    QVERIFY2(failure.message
                 == QStringLiteral("复制表grjbxx00_history时出错，服务器数据库%1未作任何更改").arg(server.name()),
             qPrintable(failure.message));
    QVERIFY(!failure.errorText.isEmpty());
    ServerConnection::Content content = ServerConnection::Content::Ours;
    QVERIFY(ServerConnection::inspect(db, content, failure));
    QCOMPARE(content, ServerConnection::Content::Empty);
    // The connection is usable again, and the push goes through once the
    // value is mended.
    dir.exec(QStringLiteral("UPDATE grjbxx00_history SET source = '人人'"));
    QVERIFY2(pushToServer(dir.databaseFile(), db, failure), qPrintable(failure.message + failure.errorText));
}

// A server that keeps fewer rows than were sent: the push's own count
// finds it. An event trigger gives the new grjbxx00 a trigger that drops one
// row of the copy.
void TestServerTransfer::pushWhoseCountsDifferLeavesTheServerEmpty()
{
    test::TestAppDir dir(10);
    QVERIFY(dir.isValid());
    test::TestServerDatabase server;
    QVERIFY(server.isValid());
    // drop_one deletes the applicant with the smallest key once per insert statement. add_drop_one
    // attaches it as soon as a CREATE TABLE creates public.grjbxx00, so the table the push creates
    // carries it.
    QVERIFY(server.exec(
        {QStringLiteral("CREATE FUNCTION drop_one() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                        "DELETE FROM grjbxx00 WHERE z_zjhm = (SELECT min(z_zjhm) FROM grjbxx00); RETURN NULL; END $f$"),
         QStringLiteral("CREATE FUNCTION add_drop_one() RETURNS event_trigger LANGUAGE plpgsql AS $f$ BEGIN "
                        "IF EXISTS (SELECT 1 FROM pg_event_trigger_ddl_commands() WHERE object_identity = "
                        "'public.grjbxx00' AND command_tag = 'CREATE TABLE') THEN CREATE TRIGGER drop_one AFTER "
                        "INSERT ON grjbxx00 FOR EACH STATEMENT EXECUTE FUNCTION drop_one(); END IF; END $f$"),
         QStringLiteral("CREATE EVENT TRIGGER add_drop_one ON ddl_command_end EXECUTE FUNCTION add_drop_one()")}));
    QSqlDatabase db = server.open(serverConnection);
    Failure failure;
    QVERIFY(!pushToServer(dir.databaseFile(), db, failure));
    QCOMPARE(failure.message,
             QStringLiteral("表grjbxx00复制后的行数与数据库文件不符，服务器数据库%1未作任何更改").arg(server.name()));
    // Ten rows were sent and the trigger removed one, leaving nine.
    QCOMPARE(failure.errorText, QStringLiteral("数据库文件中有10行，服务器上有9行"));
    ServerConnection::Content content = ServerConnection::Content::Ours;
    QVERIFY(ServerConnection::inspect(db, content, failure));
    QCOMPARE(content, ServerConnection::Content::Empty);
}

void TestServerTransfer::pullWritesOnlyANewFile()
{
    test::TestAppDir dir(5);
    QVERIFY(dir.isValid());
    test::TestServerDatabase server;
    QVERIFY(server.isValid());
    QSqlDatabase db = server.open(serverConnection);
    Failure failure;
    const QString target = dir.file(QStringLiteral("pulled.mdb"));
    // The server is still empty here, so the pull must refuse and create no file at all.
    QVERIFY(!pullFromServer(db, target, failure));
    QCOMPARE(failure.message, QStringLiteral("服务器数据库%1是空的，没有可复制的数据").arg(server.name()));
    QVERIFY(!QFile::exists(target));

    QVERIFY(pushToServer(dir.databaseFile(), db, failure));
    QFile existing(target);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    // A file already at the target must be refused and left exactly as written.
    QVERIFY(!pullFromServer(db, target, failure));
    QCOMPARE(failure.message,
             QStringLiteral("文件%1已存在，不会覆盖，请指定一个新的文件名").arg(QDir::toNativeSeparators(target)));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("kept"));
    // Neither the refused pulls nor the earlier empty-server refusal leave a temporary file
    // behind.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".kvam-pull-*")}, QDir::Files | QDir::Hidden), QStringList());
}

void TestServerTransfer::pullOfAScopeCopiesOnlyThatScope_data()
{
    // The same condition in each database's dialect: the file's says which
    // applicants the copy must hold.
    QTest::addColumn<QString>("onServer");
    QTest::addColumn<QString>("onFile");
    // An empty server condition stands for all applicants, which 1 selects on the file.
    QTest::newRow("every applicant") << QString() << QStringLiteral("1");
    QTest::newRow("a condition, NULL kept")
        << QStringLiteral("z_csrq >= '1980-01-01'") << QStringLiteral("(z_csrq >= '1980-01-01') IS NOT 0");
    QTest::newRow("nobody") << QStringLiteral("z_xm = '没有这个人'") << QStringLiteral("0");
}

void TestServerTransfer::pullOfAScopeCopiesOnlyThatScope()
{
    QFETCH(QString, onServer);
    QFETCH(QString, onFile);
    test::TestAppDir dir(40);
    QVERIFY(dir.isValid());
    QVERIFY(makeVaried(dir));
    // Some applicants without a birth date, for which the condition is NULL.
    QVERIFY(run(dir.db(), {{QStringLiteral("UPDATE grjbxx00 SET z_csrq = NULL WHERE rowid % 5 = 0"), {}}}));
    test::TestServerDatabase server;
    QVERIFY(server.isValid());
    QSqlDatabase db = server.open(serverConnection);
    Failure failure;
    QVERIFY2(pushToServer(dir.databaseFile(), db, failure), qPrintable(failure.message + failure.errorText));
    const QString pulled = dir.file(QStringLiteral("pulled.mdb"));
    PullScope scope;
    // Without history, the copy must lack both history tables and every trigger.
    scope.history = false;
    scope.applicants = onServer;
    QVERIFY2(pullFromServer(db, pulled, failure, scope), qPrintable(failure.message + failure.errorText));

    QString error;
    QSqlDatabase copy = openSqlite(pulledConnection, pulled, {}, &error);
    QVERIFY2(copy.isOpen(), qPrintable(error));
    QStringList tables = tablesOf(dir.db());
    // removeAll returns how many names it removed; exactly one each confirms that the file had
    // both history tables.
    QVERIFY(tables.removeAll(QLatin1String(history::HistoryTable)) == 1);
    QVERIFY(tables.removeAll(QLatin1String(history::SourceTable)) == 1);
    QCOMPARE(tablesOf(copy), tables);
    QSqlQuery triggers(copy);
    QVERIFY(triggers.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'")));
    QVERIFY(triggers.next());
    QCOMPARE(triggers.value(0).toInt(), 0);
    // Every table other than grjbxx00, including the code tables and set-aside values, is copied
    // whole whatever the scope.
    for (const QString &table : tables) {
        if (table != QLatin1String("grjbxx00"))
            QCOMPARE(test::fileContent(copy, table), test::fileContent(dir.db(), table));
    }
    // The chosen applicants whole, with their rowids.
    const QString chosen = QStringLiteral("SELECT rowid, * FROM grjbxx00 WHERE %1 ORDER BY rowid");
    const QByteArray expected = test::tableText(dir.db(), chosen.arg(onFile));
    // Everything in the copy, in rowid order, must equal the rows the file's condition selects.
    QCOMPARE(test::tableText(copy, chosen.arg(QStringLiteral("1"))), expected);
    // The condition's case holds both kinds, lest it pass by holding all.
    if (onFile.contains(QLatin1String("IS NOT 0"))) {
        QSqlQuery count(copy);
        // The first column counts applicants without a date and the second those with one; both
        // must be above zero.
        QVERIFY(count.exec(QStringLiteral("SELECT count(*) - count(z_csrq), count(z_csrq) FROM grjbxx00")));
        QVERIFY(count.next() && count.value(0).toInt() > 0 && count.value(1).toInt() > 0);
        // No copied date lies before 1980 while the file has some, so the condition really left
        // applicants out.
        QVERIFY(count.exec(QStringLiteral("SELECT count(*) FROM grjbxx00 WHERE z_csrq < '1980-01-01'")));
        QVERIFY(count.next() && count.value(0).toInt() == 0);
        QSqlQuery left(dir.db());
        QVERIFY(left.exec(QStringLiteral("SELECT count(*) FROM grjbxx00 WHERE z_csrq < '1980-01-01'")));
        QVERIFY(left.next() && left.value(0).toInt() > 0);
    }
}

QTEST_GUILESS_MAIN(TestServerTransfer)
#include "tst_servertransfer.moc"
