/*
 * Checks that the editing code behaves the same on the server as on the database file:
 * writePersonRecord, writeReviewFlags, deleteApplicants and history restore. init copies a
 * six-applicant TestAppDir file into a fresh test server over clerk A's connection and opens a
 * second connection for clerk B. cleanup drops both handles, then closes the connections, the
 * server and the file, in that order. sameAsOnTheFile runs one scenario on each database and
 * compares outcomes, table text and shown history. The other tests set the two clerks against each
 * other: a stale save, a flag beside an edit, a concurrent insert, and a killed connection.
 */
#include "data/Schema.h"
#include "edit/ApplicantDeletion.h"
#include "edit/PersonLoad.h"
#include "edit/PersonWriter.h"
#include "edit/ReviewFlags.h"
#include "history/ApplicantHistory.h"
#include "history/FieldText.h"
#include "server/ServerConnection.h"
#include "server/ServerTransfer.h"
#include "support/TableText.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <thread>

using namespace kvam;

namespace {

// Names of the two clerks' connections, each held open for a whole test.
const QString clerkA = QStringLiteral("edit-clerk-a");
const QString clerkB = QStringLiteral("edit-clerk-b");

// The whole applicant table and its history, as both databases can show
// them: the history's times only by their length, as they differ by the run.
QByteArray content(QSqlDatabase db)
{
    // Columns are named explicitly, so both databases return them in the same order.
    const QString columns = schema::applicantColumns().join(QStringLiteral(", "));
    return test::tableText(db, QStringLiteral("SELECT %1 FROM grjbxx00 ORDER BY z_zjhm").arg(columns))
           + test::tableText(
               db, QStringLiteral("SELECT person, length(changed_at) AS time_length, source, action, photos_kept, %1 "
                                  "FROM grjbxx00_history ORDER BY id")
                       .arg(columns));
}

// A person's versions as the history dialog shows them.
QString historyText(QSqlDatabase db, const QString &zjhm)
{
    history::ApplicantHistory history;
    history::FieldText text;
    QString error;
    if (!history.load(db, zjhm, &error) || !text.load(db, &error))
        return QStringLiteral("failed: ") + error;
    // A header line with the two flags, then one line per version. Each line holds the time's
    // length, source and action, whether the version is current, the captions of the changed
    // columns and every column's shown value.
    QString shown = QStringLiteral("exists %1, deleted %2\n").arg(history.exists()).arg(!history.deletedAt().isEmpty());
    const QStringList &columns = schema::applicantColumns();
    for (const history::Version &v : history.versions()) {
        QStringList changed, values;
        // v.changed holds indexes into applicantColumns.
        for (int c : v.changed)
            changed << text.caption(columns.at(c));
        for (int c = 0; c < columns.size(); ++c)
            values << text.display(columns.at(c), v.values.value(c));
        shown += QStringLiteral("%1|%2|%3|%4|%5|%6\n")
                     .arg(v.changedAt.size())
                     .arg(v.source, v.action)
                     .arg(v.current)
                     .arg(changed.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
    }
    return shown;
}

QString outcome(const PersonWrite &write)
{
    // Indexed by write.outcome, so the order must follow PersonWrite's outcome values; Written is
    // the first.
    static const char *names[] = {"written", "duplicate", "failed", "not written", "outdated"};
    return QString::fromLatin1(names[write.outcome]);
}

PersonWrite save(QSqlDatabase db, TGrxx &grxx, int editMode, QString &key)
{
    PersonWrite write = writePersonRecord(db, grxx, editMode, key);
    // Only a written save takes the new version. A refused save keeps the version it was read
    // with, so a retry without reloading is refused again.
    if (write.outcome == PersonWrite::Written)
        grxx.ServerVersion = write.version;
    return write;
}

// Loads zjhm, lets change alter it and saves it as the editor does: what
// the write came to.
QString edit(QSqlDatabase db, const QString &zjhm, int editMode, const std::function<void(TGrxx &)> &change)
{
    TGrxx grxx;
    QString error;
    if (!loadPersonRecord(db, zjhm, grxx, &error))
        return QStringLiteral("load failed: ") + error;
    change(grxx);
    // editMode 1 saves over the record whose number is in key; 0 enters a new record with an empty
    // key.
    QString key = editMode == 1 ? zjhm : QString();
    return outcome(save(db, grxx, editMode, key));
}

// One clerk's sequence of work; what each step came to.
QStringList runScenario(const QString &scenario, QSqlDatabase db, const QStringList &numbers)
{
    QStringList outcomes;
    QString error;
    // Records whether the write succeeded and whether the number was found, each as 1 or 0.
    auto flags = [&](const QString &zjhm, const char *shbz, const char *psbz, const char *zkbz) {
        bool found = false;
        const bool ok = writeReviewFlags(db, zjhm, QString::fromLatin1(shbz), QString::fromLatin1(psbz),
                                         QString::fromLatin1(zkbz), found, &error);
        outcomes << QStringLiteral("flags %1 %2").arg(ok).arg(found);
    };
    // A negative version counts from the end: with three versions, -1 gives 3 + -1 = 2, the last
    // one.
    auto restore = [&](const QString &zjhm, int version) {
        history::ApplicantHistory history;
        const bool ok = history.load(db, zjhm, &error)
                        && history.restore(db, version < 0 ? history.versions().size() + version : version, &error);
        outcomes << QStringLiteral("restore %1").arg(ok);
    };
    const QString first = numbers.at(0);
    if (scenario == QLatin1String("edit")) {
        outcomes << edit(db, first, 1, [](TGrxx &g) {
            g.z_xm = QStringLiteral("张三丰");
            g.z_bz = QStringLiteral("改过\n两行");
            g.z_xb = 2;
            g.HasPersonalPhoto = false;
        });
        // Saved again unchanged: no history entry.
        outcomes << edit(db, first, 1, [](TGrxx &) {});
    } else if (scenario == QLatin1String("new number")) {
        // The second edit gives an existing record another existing number; the expected rows show
        // this fails instead of reporting a duplicate.
        outcomes << edit(db, first, 1, [](TGrxx &g) { g.z_zjhm = QStringLiteral("NEW-NUMBER-1"); });
        outcomes << edit(db, numbers.at(1), 1, [&](TGrxx &g) { g.z_zjhm = numbers.at(2); });
    } else if (scenario == QLatin1String("new record")) {
        // A new record with a new number is written. The next one, again a new record but with
        // first's own number, is a duplicate.
        outcomes << edit(db, first, 0, [](TGrxx &g) { g.z_zjhm = QStringLiteral("NEW-NUMBER-2"); });
        outcomes << edit(db, first, 0, [](TGrxx &) {});
        // The same number as one stored before numbers were trimmed.
        outcomes << edit(db, first, 1, [](TGrxx &g) { g.z_zjhm = QStringLiteral(" NEW-NUMBER-6"); });
        outcomes << edit(db, numbers.at(1), 0, [](TGrxx &g) { g.z_zjhm = QStringLiteral("NEW-NUMBER-6"); });
    } else if (scenario == QLatin1String("bound refused")) {
        // 300 characters exceed what the name may hold, and February 30 is no date; both saves
        // fail on either database.
        outcomes << edit(db, first, 1, [](TGrxx &g) { g.z_xm = QString(300, QChar(u'名')); });
        outcomes << edit(db, first, 0, [](TGrxx &g) {
            g.z_zjhm = QStringLiteral("NEW-NUMBER-3");
            g.z_csrq = QStringLiteral("2001-02-30");
        });
    } else if (scenario == QLatin1String("flags")) {
        flags(first, "1", "", "0");
        flags(first, "", "1", "1");
        // For a number that does not exist, the write still succeeds but found is false: "flags 1
        // 0".
        flags(QStringLiteral("nobody"), "1", "1", "1");
    } else if (scenario == QLatin1String("delete")) {
        // The expected "delete 1" shows that the call succeeds even with a number that does not
        // exist among the list.
        outcomes << QStringLiteral("delete %1")
                        .arg(deleteApplicants(db, {numbers.at(4), numbers.at(5), QStringLiteral("nobody")}));
    } else if (scenario == QLatin1String("restore")) {
        outcomes << edit(db, first, 1, [](TGrxx &g) { g.z_xm = QStringLiteral("李四"); });
        flags(first, "1", "1", "1");
        // Version 0 is the person's first history entry, restored after an edit and a flag change.
        restore(first, 0);
        outcomes << QStringLiteral("delete %1").arg(deleteApplicants(db, {numbers.at(3)}));
        // The deleted person's last version is restored.
        restore(numbers.at(3), -1);
    }
    return outcomes;
}

} // namespace

class TestServerEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void sameAsOnTheFile_data();
    void sameAsOnTheFile();
    void theLaterSaveIsRefusedUntilReloaded_data();
    void theLaterSaveIsRefusedUntilReloaded();
    void aFlagAndAnEditAreBothKept();
    void aNumberStoredMeanwhileIsADuplicate();
    void aLostConnectionWritesNothing();

private:
    // The database file. Both it and the server are remade for every test function by init.
    std::unique_ptr<test::TestAppDir> m_file;
    std::unique_ptr<test::TestServerDatabase> m_server;
    QSqlDatabase m_a;
    QSqlDatabase m_b;
    QStringList m_numbers;
};

void TestServerEdit::init()
{
    KVAM_REQUIRE_TEST_SERVER();
    // Six applicants, as the count below checks.
    m_file = std::make_unique<test::TestAppDir>(6);
    QVERIFY(m_file->isValid());
    m_server = std::make_unique<test::TestServerDatabase>();
    QVERIFY(m_server->isValid());
    m_a = m_server->open(clerkA);
    Failure failure;
    // pushToServer copies the file through A's connection, so server and file start equal, which
    // sameAsOnTheFile checks first.
    QVERIFY2(pushToServer(m_file->databaseFile(), m_a, failure), qPrintable(failure.message + failure.errorText));
    m_b = m_server->open(clerkB);
    // Numbers come from the file in sorted order, so runScenario's indexes name the same persons
    // on both databases.
    QSqlQuery numbers(m_file->db());
    QVERIFY(numbers.exec(QStringLiteral("SELECT z_zjhm FROM grjbxx00 ORDER BY z_zjhm")));
    m_numbers.clear();
    while (numbers.next())
        m_numbers << numbers.value(0).toString();
    QCOMPARE(m_numbers.size(), 6);
}

void TestServerEdit::cleanup()
{
    // Handles are cleared first, so no copy of a connection is still in use when it is closed.
    m_a = {};
    m_b = {};
    ServerConnection::close(clerkA);
    ServerConnection::close(clerkB);
    m_server.reset();
    m_file.reset();
}

void TestServerEdit::sameAsOnTheFile_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("outcomes");
    // The scenario's name serves as both row name and data.
    auto row = [](const char *scenario, const QStringList &outcomes) {
        QTest::newRow(scenario) << QString::fromLatin1(scenario) << outcomes;
    };
    row("edit", {"written", "written"});
    row("new number", {"written", "failed"});
    row("new record", {"written", "duplicate", "written", "duplicate"});
    row("bound refused", {"failed", "failed"});
    row("flags", {"flags 1 1", "flags 1 1", "flags 1 0"});
    row("delete", {"delete 1"});
    row("restore", {"written", "flags 1 1", "restore 1", "delete 1", "restore 1"});
}

// The same work on the file and on the server that holds the same file:
// the same outcomes, rows, history entries and history shown.
void TestServerEdit::sameAsOnTheFile()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, outcomes);
    QSqlDatabase file = m_file->db();
    QCOMPARE(content(m_a), content(file));
    const QStringList onFile = runScenario(scenario, file, m_numbers);
    const QStringList onServer = runScenario(scenario, m_a, m_numbers);
    QCOMPARE(onFile, outcomes);
    QCOMPARE(onServer, outcomes);
    QCOMPARE(content(m_a), content(file));
    // The first five numbers, among them those deleted and restored by the scenarios, and the
    // number given by renaming.
    for (const QString &zjhm : m_numbers.mid(0, 5) + QStringList{QStringLiteral("NEW-NUMBER-1")})
        QCOMPARE(historyText(m_a, zjhm), historyText(file, zjhm));
}

void TestServerEdit::theLaterSaveIsRefusedUntilReloaded_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("changed") << false;
    QTest::newRow("deleted") << true;
}

// Clerk A reads a record, clerk B saves or deletes it, A's save is refused
// with who and when, and again until A reads it again.
void TestServerEdit::theLaterSaveIsRefusedUntilReloaded()
{
    QFETCH(bool, deleted);
    const QString zjhm = m_numbers.at(0);
    TGrxx byA;
    // A's copy keeps the version current when it was read.
    QVERIFY(loadPersonRecord(m_a, zjhm, byA));
    if (deleted) {
        QVERIFY(deleteApplicants(m_b, {zjhm}));
    } else {
        // edit loads afresh before saving, so B's save is not outdated.
        QCOMPARE(edit(m_b, zjhm, 1, [](TGrxx &g) { g.z_xm = QStringLiteral("乙改的"); }),
                 outcome({PersonWrite::Written}));
    }
    const QByteArray afterB = content(m_b);
    QSqlQuery who(m_b);
    // kvam_record_version gives, per number, who changed the record and when; the refusal must
    // quote both exactly.
    QVERIFY(
        who.exec(QStringLiteral("SELECT changed_by, changed_at FROM kvam_record_version WHERE z_zjhm = '%1'").arg(zjhm))
        && who.next());
    // The deleted case lacks the advice to read the record again.
    const QString expected = deleted ? QStringLiteral("记录已被%1于%2删除，本次修改没有保存")
                                           .arg(who.value(0).toString(), who.value(1).toString())
                                     : QStringLiteral("记录已被%1于%2修改，本次修改没有保存，请重新读取该记录后再修改")
                                           .arg(who.value(0).toString(), who.value(1).toString());

    byA.z_xm = QStringLiteral("甲改的");
    // Because save leaves byA.ServerVersion alone on refusal, the second attempt is refused with
    // the same message. The key is untouched and B's view unchanged.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString key = zjhm;
        const PersonWrite refused = save(m_a, byA, 1, key);
        QCOMPARE(refused.outcome, PersonWrite::Outdated);
        QCOMPARE(refused.message, expected);
        QCOMPARE(key, zjhm);
        QCOMPARE(content(m_b), afterB);
    }

    // Read again: B's values and the new version; A's save then goes through.
    QVERIFY(loadPersonRecord(m_a, zjhm, byA));
    if (deleted) {
        // Loading a deleted record succeeds but leaves the number empty, so there is nothing for A
        // to save.
        QVERIFY(byA.z_zjhm.isEmpty());
        return;
    }
    QCOMPARE(byA.z_xm, QStringLiteral("乙改的"));
    byA.z_xm = QStringLiteral("甲改的");
    QString key = zjhm;
    QCOMPARE(save(m_a, byA, 1, key).outcome, PersonWrite::Written);
    TGrxx stored;
    QVERIFY(loadPersonRecord(m_b, zjhm, stored));
    QCOMPARE(stored.z_xm, QStringLiteral("甲改的"));
    // The version A got from its save is the one now stored.
    QCOMPARE(stored.ServerVersion, byA.ServerVersion);
}

// A sets a flag while B edits the record: B's save is not refused, and
// neither change overwrites the other.
void TestServerEdit::aFlagAndAnEditAreBothKept()
{
    const QString zjhm = m_numbers.at(1);
    TGrxx byB;
    QVERIFY(loadPersonRecord(m_b, zjhm, byB));
    bool found = false;
    QString error;
    // A sets flags while B holds a copy read before them.
    QVERIFY2(writeReviewFlags(m_a, zjhm, QStringLiteral("1"), QStringLiteral("0"), QString(), found, &error),
             qPrintable(error));
    QVERIFY(found);
    byB.z_bz = QStringLiteral("乙的备注");
    QString key = zjhm;
    // B's save is written although A's flags changed the row after B read it.
    const PersonWrite write = save(m_b, byB, 1, key);
    QVERIFY2(write.outcome == PersonWrite::Written, qPrintable(write.message + write.errorText));
    // A's second flag write comes after B's save.
    QVERIFY(writeReviewFlags(m_a, zjhm, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), found, &error));
    QSqlQuery row(m_a);
    QVERIFY(row.exec(QStringLiteral("SELECT z_bz, z_shbz, z_psbz, z_zkbz FROM grjbxx00 WHERE z_zjhm = '%1'").arg(zjhm))
            && row.next());
    // B's note and A's second flags, 1, 1 and 1, are all in the row.
    QCOMPARE(row.value(0).toString(), QStringLiteral("乙的备注"));
    QCOMPARE(row.value(1).toInt(), 1);
    QCOMPARE(row.value(2).toInt(), 1);
    QCOMPARE(row.value(3).toInt(), 1);
    // B saves again with the version from its own save, still accepted after A's flags.
    QCOMPARE(save(m_b, byB, 1, key).outcome, PersonWrite::Written);
}

// Two clerks enter the same new person: the later insert waits for the
// earlier one and then is a duplicate, as the check would have found.
void TestServerEdit::aNumberStoredMeanwhileIsADuplicate()
{
    TGrxx person;
    QVERIFY(loadPersonRecord(m_a, m_numbers.at(0), person));
    // B's insert stays uncommitted inside this transaction until the commit below.
    QVERIFY(m_b.transaction());
    // B's insert is not committed yet: A's check cannot see it.
    QVERIFY(QSqlQuery(m_b).exec(QStringLiteral("INSERT INTO grjbxx00 (z_zjhm, z_xm) VALUES ('NEW-NUMBER-5', '乙')")));

    PersonWrite byA;
    const test::TestServerDatabase &server = *m_server;
    // Qt allows a connection to be used only in the thread that made it, so the thread opens its
    // own. A's blocked insert then leaves m_a free to poll pg_locks.
    std::thread clerk([&] {
        const QString name = QStringLiteral("edit-clerk-thread");
        {
            QSqlDatabase db = server.open(name);
            TGrxx same = person;
            same.z_zjhm = QStringLiteral("NEW-NUMBER-5");
            QString none;
            // Mode 0 with an empty key: entered as a new record.
            byA = writePersonRecord(db, same, 0, none);
        }
        ServerConnection::close(name);
    });
    bool waiting = false;
    // Polls up to 200 times, 25 ms apart, about 5 seconds, for a lock request that is not granted,
    // which is A's insert waiting on B.
    for (int i = 0; i < 200 && !waiting; ++i) {
        QSqlQuery locks(m_a);
        waiting = locks.exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted")) && locks.next()
                  && locks.value(0).toInt() > 0;
        if (!waiting)
            QTest::qWait(25);
    }
    // B commits and the thread is joined before any check, so a failing QVERIFY cannot return
    // while the thread still runs. A std::thread destroyed unjoined calls std::terminate.
    const bool committed = m_b.commit();
    clerk.join();
    QVERIFY(waiting);
    QVERIFY(committed);
    // Once B commits, A's waiting insert finds the number taken.
    QCOMPARE(byA.outcome, PersonWrite::Duplicate);
    QSqlQuery name(m_a);
    QVERIFY(name.exec(QStringLiteral("SELECT z_xm FROM grjbxx00 WHERE z_zjhm = 'NEW-NUMBER-5'")) && name.next());
    // B's name is kept; A's insert wrote nothing.
    QCOMPARE(name.value(0).toString(), QStringLiteral("乙"));
}

// The server goes away under clerk A: every write says so and leaves the
// stored records as they were.
void TestServerEdit::aLostConnectionWritesNothing()
{
    const QString zjhm = m_numbers.at(2);
    TGrxx byA;
    QVERIFY(loadPersonRecord(m_a, zjhm, byA));
    const QByteArray before = content(m_b);
    QSqlQuery pid(m_a);
    // A's server process id, so that B can end A's session.
    QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
    // From B's side this ends A's session, while A's handle is still marked open.
    QVERIFY(QSqlQuery(m_b).exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.value(0).toInt())));

    byA.z_xm = QStringLiteral("甲改的");
    QString key = zjhm;
    const PersonWrite write = save(m_a, byA, 1, key);
    QCOMPARE(write.outcome, PersonWrite::Failed);
    QVERIFY(!write.errorText.isEmpty());
    // key is unchanged after a failed save.
    QCOMPARE(key, zjhm);
    bool found = false;
    QString error;
    QVERIFY(!writeReviewFlags(m_a, zjhm, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), found, &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(!deleteApplicants(m_a, {zjhm}, &error));
    QVERIFY(!error.isEmpty());
    // B, still connected, finds nothing changed.
    QCOMPARE(content(m_b), before);
}

QTEST_GUILESS_MAIN(TestServerEdit)
#include "tst_serveredit.moc"
