/*
 * Tests the server's concurrency rules using two connections to a fresh test database. The
 * operation lock admits one holder, names that holder to anyone refused, and is freed when the
 * holder's session ends. Record versions refuse a save whose read has been overtaken by another
 * save, by a delete, or by a delete followed by a re-insert. init creates the schema and one
 * person with key zjhm on connection A, then opens B; cleanup empties both handles before closing
 * the named connections and dropping the database.
 */
#include "server/RecordVersionCheck.h"
#include "server/ServerConnection.h"
#include "server/ServerOperationLock.h"
#include "server/ServerSchema.h"
#include "support/TestServer.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTest>
#include <thread>

using namespace kvam;

namespace {

const QString first = QStringLiteral("concurrency-first");
const QString second = QStringLiteral("concurrency-second");
const QString zjhm = QStringLiteral("530102198001010011");

// Logs the SQL and the server's error, so a failed QVERIFY shows why it failed.
bool exec(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

} // namespace

class TestServerConcurrency : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void oneOperationAtATime();
    void aDroppedConnectionFreesTheLock();
    void theLaterSaveIsToldWhoSavedFirst();
    void aDeletedRecordIsNotSavedAgain();
    void twoSavesAtOnceWaitForEachOther();

private:
    // Each test gets a new database in init; cleanup resets it only after its connections are
    // closed.
    std::unique_ptr<test::TestServerDatabase> m_server;
    QSqlDatabase m_a;
    QSqlDatabase m_b;
};

void TestServerConcurrency::init()
{
    KVAM_REQUIRE_TEST_SERVER();
    m_server = std::make_unique<test::TestServerDatabase>();
    QVERIFY(m_server->isValid());
    m_a = m_server->open(first);
    QString error;
    // The schema is created in one transaction; error is filled in by create when it fails.
    QVERIFY2(m_a.transaction() && server_schema::create(m_a, &error) && m_a.commit(), qPrintable(error));
    QVERIFY(exec(m_a, QStringLiteral("INSERT INTO grjbxx00 (z_zjhm, z_xm) VALUES ('%1', '张三')").arg(zjhm)));
    m_b = m_server->open(second);
    QVERIFY(m_b.isOpen());
}

void TestServerConcurrency::cleanup()
{
    // The handles are emptied first so no copy is in use when the named connections are closed.
    m_a = {};
    m_b = {};
    ServerConnection::close(first);
    ServerConnection::close(second);
    m_server.reset();
}

void TestServerConcurrency::oneOperationAtATime()
{
    Failure failure;
    {
        ServerOperationLock held(m_a);
        QVERIFY2(held.acquire(QStringLiteral("导入数据"), QStringLiteral("kvam"), failure),
                 qPrintable(failure.message));
        ServerOperationLock refused(m_b);
        // The refusal comes even with a different operation and program, so any holder blocks
        // every other one.
        QVERIFY(!refused.acquire(QStringLiteral("代码升级"), QStringLiteral("kvam-cli"), failure));
        QSqlQuery since(m_a);
        QVERIFY(since.exec(QStringLiteral("SELECT since FROM kvam_operation")) && since.next());
        // The refusal names the holder's database user, the host name, and the since time stored
        // in the holder's row.
        QCOMPARE(failure.message, QStringLiteral("数据库正在由%1（%2）于%3开始的“导入数据”占用，请等它结束后再试")
                                      .arg(qEnvironmentVariable("KVAM_TEST_PGUSER"), QSysInfo::machineHostName(),
                                           since.value(0).toString()));
        QVERIFY(!refused.isHeld());
    }
    // Released when the first ends: the second gets it, and its row names it.
    ServerOperationLock next(m_b);
    QVERIFY2(next.acquire(QStringLiteral("代码升级"), QStringLiteral("kvam-cli"), failure),
             qPrintable(failure.message));
    QSqlQuery row(m_a);
    QVERIFY(row.exec(QStringLiteral("SELECT operation, program FROM kvam_operation")) && row.next());
    QCOMPARE(row.value(0).toString(), QStringLiteral("代码升级"));
    QCOMPARE(row.value(1).toString(), QStringLiteral("kvam-cli"));
    next.release();
    // Releasing removes the row, so the table is empty again.
    QVERIFY(row.exec(QStringLiteral("SELECT count(*) FROM kvam_operation")) && row.next());
    QCOMPARE(row.value(0).toInt(), 0);
}

void TestServerConcurrency::aDroppedConnectionFreesTheLock()
{
    Failure failure;
    ServerOperationLock held(m_a);
    QVERIFY(held.acquire(QStringLiteral("迁移"), QStringLiteral("kvam-cli"), failure));
    // The holder's connection is cut off, as by a crash or a lost network.
    QSqlQuery pid(m_a);
    QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
    // B ends A's server session with pg_terminate_backend, using the pid A reported.
    QVERIFY(exec(m_b, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.value(0).toInt())));
    ServerOperationLock next(m_b);
    // The server frees it once the session has ended.
    bool acquired = false;
    // Up to 100 tries, 50 ms apart (about 5 seconds), because the server frees the lock only once
    // the killed session is gone.
    for (int i = 0; i < 100 && !acquired; ++i) {
        acquired = next.acquire(QStringLiteral("导入数据"), QStringLiteral("kvam"), failure);
        if (!acquired)
            QTest::qWait(50);
    }
    QVERIFY2(acquired, qPrintable(failure.message));
    // The message a third would get names the new holder, not the dropped one.
    {
        // The third lock uses a temporary connection; the lock ends with the block, before that
        // connection is closed.
        ServerOperationLock third(m_server->open(QStringLiteral("concurrency-third")));
        QVERIFY(!third.acquire(QStringLiteral("代码升级"), QStringLiteral("kvam"), failure));
    }
    ServerConnection::close(QStringLiteral("concurrency-third"));
    QVERIFY2(failure.message.contains(QStringLiteral("开始的“导入数据”占用")), qPrintable(failure.message));
}

void TestServerConcurrency::theLaterSaveIsToldWhoSavedFirst()
{
    QString error;
    // Both clerks open the record.
    const std::optional<RecordVersion> readByA = RecordVersionCheck::read(m_a, zjhm, &error);
    const std::optional<RecordVersion> readByB = RecordVersionCheck::read(m_b, zjhm, &error);
    QVERIFY2(readByA && readByB, qPrintable(error));
    // Both clerks start from the same version.
    QCOMPARE(readByA->version, readByB->version);

    Failure failure;
    QVERIFY(m_a.transaction());
    // The check runs inside the save's transaction, before the update it guards.
    QVERIFY2(RecordVersionCheck::confirmUnchanged(m_a, zjhm, *readByA, failure), qPrintable(failure.message));
    QVERIFY(exec(m_a, QStringLiteral("UPDATE grjbxx00 SET z_xm = '张三丰' WHERE z_zjhm = '%1'").arg(zjhm)));
    QVERIFY(m_a.commit());

    QVERIFY(m_b.transaction());
    // B's read is now stale, so its check fails and B rolls back without writing.
    QVERIFY(!RecordVersionCheck::confirmUnchanged(m_b, zjhm, *readByB, failure));
    QVERIFY(m_b.rollback());
    const std::optional<RecordVersion> now = RecordVersionCheck::read(m_b, zjhm, &error);
    QVERIFY(now);
    // A's single change raised the version by exactly one and recorded the connecting user as
    // changedBy.
    QCOMPARE(now->version, readByB->version + 1);
    QCOMPARE(now->changedBy, qEnvironmentVariable("KVAM_TEST_PGUSER"));
    QCOMPARE(failure.message, QStringLiteral("记录已被%1于%2修改，本次修改没有保存，请重新读取该记录后再修改")
                                  .arg(now->changedBy, now->changedAt));
    QVERIFY(!now->changedAt.isEmpty());
    QSqlQuery name(m_b);
    QVERIFY(name.exec(QStringLiteral("SELECT z_xm FROM grjbxx00")) && name.next());
    // A's name is still stored, so B's refused save changed nothing.
    QCOMPARE(name.value(0).toString(), QStringLiteral("张三丰"));

    // Reloaded, the second clerk saves.
    QVERIFY(m_b.transaction());
    // With the fresh read, the check passes and B's update is committed.
    QVERIFY2(RecordVersionCheck::confirmUnchanged(m_b, zjhm, *now, failure), qPrintable(failure.message));
    QVERIFY(exec(m_b, QStringLiteral("UPDATE grjbxx00 SET z_xm = '李四' WHERE z_zjhm = '%1'").arg(zjhm)));
    QVERIFY(m_b.commit());
    // A save that changes nothing leaves the version as it was.
    const std::optional<RecordVersion> after = RecordVersionCheck::read(m_a, zjhm, &error);
    // An update that writes back the same value leaves the version unchanged, so the version
    // counts changed values rather than UPDATE statements.
    QVERIFY(exec(m_a, QStringLiteral("UPDATE grjbxx00 SET z_xm = z_xm")));
    QCOMPARE(RecordVersionCheck::read(m_a, zjhm, &error)->version, after->version);
}

void TestServerConcurrency::aDeletedRecordIsNotSavedAgain()
{
    QString error;
    const std::optional<RecordVersion> readByB = RecordVersionCheck::read(m_b, zjhm, &error);
    QVERIFY(readByB);
    QVERIFY(exec(m_a, QStringLiteral("DELETE FROM grjbxx00 WHERE z_zjhm = '%1'").arg(zjhm)));
    // Stored again under the same number: still not the record B read.
    QVERIFY(exec(m_a, QStringLiteral("INSERT INTO grjbxx00 (z_zjhm, z_xm) VALUES ('%1', '王五')").arg(zjhm)));
    Failure failure;
    QVERIFY(m_b.transaction());
    QVERIFY(!RecordVersionCheck::confirmUnchanged(m_b, zjhm, *readByB, failure));
    QVERIFY(m_b.rollback());
    QVERIFY2(failure.message.startsWith(QStringLiteral("记录已被")), qPrintable(failure.message));
    QVERIFY(exec(m_a, QStringLiteral("DELETE FROM grjbxx00")));
    QVERIFY(m_b.transaction());
    QVERIFY(!RecordVersionCheck::confirmUnchanged(m_b, zjhm, *readByB, failure));
    QVERIFY(m_b.rollback());
    // Once the record is gone, the message ends with 删除, saying it was deleted.
    QVERIFY2(failure.message.endsWith(QStringLiteral("删除，本次修改没有保存")), qPrintable(failure.message));
}

void TestServerConcurrency::twoSavesAtOnceWaitForEachOther()
{
    // As after a push: the record has never been changed on the server.
    QVERIFY(exec(m_a, QStringLiteral("DELETE FROM kvam_record_version")));
    QString error;
    const std::optional<RecordVersion> read = RecordVersionCheck::read(m_a, zjhm, &error);
    QVERIFY(read);
    QCOMPARE(read->version, 0);

    Failure failure;
    QVERIFY(m_a.transaction());
    QVERIFY2(RecordVersionCheck::confirmUnchanged(m_a, zjhm, *read, failure), qPrintable(failure.message));
    QVERIFY(exec(m_a, QStringLiteral("UPDATE grjbxx00 SET z_xm = '赵六' WHERE z_zjhm = '%1'").arg(zjhm)));

    // The second clerk saves on a thread of its own (a connection belongs to
    // its thread), while the first has not committed yet.
    bool secondPassed = true;
    Failure secondFailure;
    const test::TestServerDatabase &server = *m_server;
    // The lambda captures by reference and is joined before the function returns, so the
    // references stay valid while it runs.
    std::thread clerk([&] {
        const QString name = QStringLiteral("concurrency-thread");
        {
            QSqlDatabase db = server.open(name);
            // If the transaction cannot start, secondPassed stays true and the test fails below.
            if (db.transaction()) {
                secondPassed = RecordVersionCheck::confirmUnchanged(db, zjhm, *read, secondFailure);
                db.rollback();
            }
        }
        ServerConnection::close(name);
    });
    // Waits until the second save waits for the first.
    bool waiting = false;
    // Polls pg_locks for a lock not yet granted, up to 200 times 25 ms apart (about 5 seconds), so
    // A commits only once the second check is waiting.
    for (int i = 0; i < 200 && !waiting; ++i) {
        QSqlQuery locks(m_b);
        waiting = locks.exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted")) && locks.next()
                  && locks.value(0).toInt() > 0;
        if (!waiting)
            QTest::qWait(25);
    }
    // The commit and the join come before any QVERIFY, so a failed check cannot return while the
    // thread is still joinable, which would end the program in std::thread's destructor.
    const bool committed = m_a.commit();
    clerk.join();
    QVERIFY(waiting);
    QVERIFY(committed);
    // The waiting check sees A's committed change and refuses the save.
    QVERIFY(!secondPassed);
    QVERIFY2(
        secondFailure.message.startsWith(QStringLiteral("记录已被%1于").arg(qEnvironmentVariable("KVAM_TEST_PGUSER"))),
        qPrintable(secondFailure.message));
}

QTEST_GUILESS_MAIN(TestServerConcurrency)
#include "tst_serverconcurrency.moc"
