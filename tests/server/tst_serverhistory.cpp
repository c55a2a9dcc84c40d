/*
 * Builds two program directories with the same three people, pushes one to a test server, then
 * imports one package and makes four source-tagged changes on both. It runs `kvam-cli history` on
 * each directory for several keys and two --since dates. Before comparing, timestamps and
 * directory paths are blanked and the server's leading notice is stripped. Exit code, standard
 * output and standard error must then match.
 */
#include "exchange/PackageFixture.h"
#include "history/ChangeSource.h"
#include "support/CliRun.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

using namespace kvam;

namespace {

// A run with its times and program directory made neutral, and the server's
// notice taken off the front.
test::CliRun neutral(test::CliRun run, const QString &dir, const QString &notice)
{
    // Timestamps differ between runs, so each one is replaced by {time}.
    static const QRegularExpression time(QStringLiteral("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"));
    QString out = QString::fromUtf8(run.out).replace(time, QStringLiteral("{time}"));
    run.out = out.replace(dir, QStringLiteral("{dir}")).toUtf8();
    run.err.replace(dir, QStringLiteral("{dir}"));
    // Stripped only when it leads standard error; the file run passes an empty notice and keeps
    // its output.
    if (!notice.isEmpty() && run.err.startsWith(notice))
        run.err = run.err.mid(notice.size());
    return run;
}

// A clerk's change as the program makes one: its source named inside the
// transaction.
bool change(QSqlDatabase db, const char *source, const QString &sql)
{
    QSqlQuery query(db);
    // Short-circuits at the first failing step. The source is cleared before commit, so a later
    // change in the same session is not tagged with it.
    const bool ok = db.transaction() && history::setChangeSource(db, QString::fromUtf8(source))
                    && test::execOrWarn(query, sql) && history::clearChangeSource(db) && db.commit();
    // A failed step rolls back the whole change, including the source setting.
    if (!ok)
        db.rollback();
    return ok;
}

} // namespace

class TestServerHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qputenv("PGPASSFILE", "/nonexistent/pgpass"); }
    void sameHistoryAsOnTheFile();
};

// The same changes on the file and on the server that holds its copy: the
// same history of each person, and the same persons changed since a day.
void TestServerHistory::sameHistoryAsOnTheFile()
{
    KVAM_REQUIRE_TEST_SERVER();
    test::TestAppDir onFile(2), onServer(2);
    QVERIFY(onFile.isValid() && onServer.isValid());
    for (test::TestAppDir *dir : {&onFile, &onServer})
        QVERIFY(test::insertPeople(dir->db(), {{"11", "原名"}, {"12", "不变"}, {"14", "将删"}}));
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(onServer.path()));
    // The server receives its copy before any change, so both sides start from the same rows.
    const test::CliRun pushed = test::runCli(onServer.path(), {QStringLiteral("push-to-server")});
    QVERIFY2(pushed.exitCode == 0, qPrintable(pushed.err));

    QTemporaryDir files;
    const QString package = files.filePath(QStringLiteral("office-h.ps"));
    QVERIFY(test::makePackage(package, {{"11", "新名"}, {"12", "不变"}, {"13", "新人"}}));
    QSqlDatabase serverDb = server.open(QStringLiteral("history-changes"));
    for (const auto &[dir, db] :
         QList<std::pair<test::TestAppDir *, QSqlDatabase>>{{&onFile, onFile.db()}, {&onServer, serverDb}}) {
        const test::CliRun imported = test::runCli(dir->path(), {QStringLiteral("import"), package});
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
        QVERIFY(
            change(db, history::EditorSource, QStringLiteral("UPDATE grjbxx00 SET z_bz = '改过' WHERE z_zjhm = '11'")));
        QVERIFY(change(db, history::EditorSource,
                       QStringLiteral("UPDATE grjbxx00 SET z_zjhm = '15', z_xm = '改号' WHERE z_zjhm = '12'")));
        QVERIFY(change(db, history::DeletionSource, QStringLiteral("DELETE FROM grjbxx00 WHERE z_zjhm = '14'")));
        // Written by another program: no source.
        QVERIFY(
            change(db, history::UnknownSource, QStringLiteral("UPDATE grjbxx00 SET z_bz = NULL WHERE z_zjhm = '13'")));
    }
    // Drops the last handle before the connection name is removed.
    serverDb = {};
    QSqlDatabase::removeDatabase(QStringLiteral("history-changes"));

    const QString notice = QStringLiteral("提示: kvam-cli history使用数据库服务器%1（data/server.conf）\n")
                               .arg(server.config().describe());
    // 11 is renamed, 12 is renumbered to 15, 13 arrives with the package and is then cleared, 14
    // is deleted and 99 never existed. The dates are today and tomorrow.
    const QList<QStringList> runs{
        {QStringLiteral("11")},
        {QStringLiteral("12")},
        {QStringLiteral("15")},
        {QStringLiteral("13")},
        {QStringLiteral("14")},
        {QStringLiteral("99")},
        {QStringLiteral("--since"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("--since"), QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"))}};
    for (const QStringList &arguments : runs) {
        const QStringList command = QStringList{QStringLiteral("history")} + arguments;
        const test::CliRun file = neutral(test::runCli(onFile.path(), command), onFile.path(), {});
        const test::CliRun served = neutral(test::runCli(onServer.path(), command), onServer.path(), notice);
        // Each run must print something unless it exits with 1.
        QVERIFY2(!file.out.isEmpty() || file.exitCode == 1, qPrintable(arguments.join(u' ')));
        QCOMPARE(served.exitCode, file.exitCode);
        QCOMPARE(served.out, file.out);
        QCOMPARE(served.err, file.err);
    }
}

QTEST_GUILESS_MAIN(TestServerHistory)
#include "tst_serverhistory.moc"
