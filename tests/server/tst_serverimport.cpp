/*
 * Runs the same package imports against a file directory and against a server holding a pushed
 * copy of it. It compares exit codes, output messages, the import log and the resulting rows;
 * server rows are read by pulling them into a new file. One test holds the server's operation lock
 * to block a second import. Another uses the ServerMerger batch size and after-commit hook to cut
 * the connection mid-import. The last covers keys whose stored form differs from the package's and
 * a person repeated within one package.
 */
#include "app/untGlobal.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "exchange/ImportJob.h"
#include "exchange/PackageRuns.h"
#include "server/ServerConnection.h"
#include "server/ServerImportTarget.h"
#include "server/ServerMerger.h"
#include "server/ServerOperationLock.h"
#include "support/CliRun.h"
#include "support/FixtureCases.h"
#include "support/TableText.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"
#include "support/TestUi.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

using namespace kvam;

namespace {

// The one import log of a program directory, its package's path and the
// program directory made neutral.
QByteArray importLog(const QString &dir, const QString &package)
{
    // Exactly one log is expected; otherwise the listed names are returned, so the comparison
    // fails and shows them.
    const QStringList logs = QDir(dir + QStringLiteral("/log")).entryList(QDir::Files);
    if (logs.size() != 1)
        return "logs: " + logs.join(QLatin1Char(',')).toUtf8();
    QFile file(dir + QStringLiteral("/log/") + logs.first());
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    QByteArray log = file.readAll();
    // The log holds the package path in GBK, so the path is encoded the same way before being
    // replaced.
    log.replace(QByteArray(QStringEncoder("GBK")(package)), "{package}");
    return log;
}

// The rows of grjbxx00 of a database file, every column, by key.
QByteArray applicantRows(const QString &databaseFile)
{
    QByteArray rows;
    {
        QString error;
        // Opened inside a block, so the handle is gone before closeSqlite removes the connection.
        QSqlDatabase db = openSqlite(QStringLiteral("rows-of-file"), databaseFile, {}, &error);
        rows = test::tableText(db, QStringLiteral("select %1 from grjbxx00 order by z_zjhm")
                                       .arg(schema::applicantColumns().join(QStringLiteral(", "))));
    }
    closeSqlite(QStringLiteral("rows-of-file"));
    return rows;
}

// The rows on the server, through a pull into a new file.
QByteArray serverRows(const QString &dir)
{
    const QString pulled = dir + QStringLiteral("/pulled.mdb");
    // Removed first, so the pull writes a fresh file rather than adding to an old one.
    QFile::remove(pulled);
    const test::CliRun r = test::runCli(dir, {QStringLiteral("pull-from-server"), pulled});
    if (r.exitCode != 0)
        return "pull failed: " + r.err.toUtf8();
    return applicantRows(pulled);
}

// The messages of standard error, without the progress lines that come as
// fast as each run goes.
QStringList messages(const QString &err)
{
    QStringList kept;
    for (const QString &line : err.split(u'\n')) {
        // Only lines with these two prefixes are kept; every other line counts as progress.
        if (line.startsWith(QStringLiteral("错误: ")) || line.startsWith(QStringLiteral("提示: ")))
            kept << line;
    }
    return kept;
}

QString copyPackage(const QString &input, const QString &dir)
{
    const QString package = dir + QStringLiteral("/in/") + QFileInfo(input).fileName();
    // Copied into the directory's in folder; an empty path signals failure.
    if (!QDir().mkpath(dir + QStringLiteral("/in")) || !QFile::copy(input, package))
        return {};
    return package;
}

// The test's ServerMerger hook: ends the import's connection from another
// one, as a dropped network would.
std::optional<ServerConfig> hookServer;
void terminateImport(int)
{
    const QString name = QStringLiteral("terminating");
    {
        Failure failure;
        QSqlDatabase other = ServerConnection::open(name, *hookServer, {}, failure);
        // Ends every other client backend on this database, the import's included, but not the
        // connection issuing the query.
        QSqlQuery(other).exec(QStringLiteral(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND "
            "pid <> pg_backend_pid() AND backend_type = 'client backend'"));
    }
    ServerConnection::close(name);
}

} // namespace

class TestServerImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qputenv("PGPASSFILE", "/nonexistent/pgpass"); }
    void sameAsOnTheFile_data() { test::addFixtureRows(QStringLiteral("packages")); }
    void sameAsOnTheFile();
    void secondImportIsToldWhoRunsTheFirst();
    void lostConnectionKeepsCommittedBatches();
    void olderFormsAndRepeatsAsOnTheFile();
};

// A package imported into a file and into the server that holds the same
// file: the same rows, output and log.
void TestServerImport::sameAsOnTheFile()
{
    KVAM_REQUIRE_TEST_SERVER();
    QFETCH(QString, folder);
    // Each fixture folder supplies the package name and options for its case.
    const auto settings = test::caseSettings(folder);
    test::TestAppDir onFile, onServer;
    QVERIFY(onFile.isValid() && onServer.isValid());
    for (test::TestAppDir *dir : {&onFile, &onServer}) {
        QString error;
        QVERIFY2(test::insertStartingRows(folder, dir->db(), &error), qPrintable(error));
    }
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(onServer.path()));
    test::CliRun pushed = test::runCli(onServer.path(), {QStringLiteral("push-to-server")});
    QVERIFY2(pushed.exitCode == 0, qPrintable(pushed.err));
    // The highest history id before the import, so the later query sees only rows the import
    // wrote.
    qint64 historyBefore = 0;
    {
        QSqlQuery last(onServer.db());
        QVERIFY(last.exec(QStringLiteral("SELECT coalesce(max(id), 0) FROM grjbxx00_history")) && last.next());
        historyBefore = last.value(0).toLongLong();
    }

    const QString input = QDir(folder).filePath(settings->value(QStringLiteral("package"), "package.ps").toString());
    QStringList arguments{QStringLiteral("import")};
    const QStringList options = settings->value(QStringLiteral("options")).toStringList();
    // Fixture options map one to one onto command-line flags.
    if (options.contains(QStringLiteral("all-records")))
        arguments << QStringLiteral("--all-records");
    if (options.contains(QStringLiteral("update-status")))
        arguments << QStringLiteral("--update-status");

    test::CliRun runs[2];
    QByteArray logs[2];
    test::TestAppDir *dirs[2] = {&onFile, &onServer};
    for (int i = 0; i < 2; ++i) {
        const QString package = copyPackage(input, dirs[i]->path());
        QVERIFY(!package.isEmpty());
        runs[i] = test::runCli(dirs[i]->path(), arguments + QStringList{package});
        // The directory path is neutralised in both streams so the two runs can match.
        runs[i].out.replace(dirs[i]->path().toUtf8(), "{dir}");
        runs[i].err.replace(dirs[i]->path(), QStringLiteral("{dir}"));
        logs[i] = importLog(dirs[i]->path(), package);
    }
    // The server's run names the server first.
    const QString notice = runs[1].err.section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(notice.contains(server.config().describe()), qPrintable(runs[1].err));
    runs[1].err = runs[1].err.section(QLatin1Char('\n'), 1);

    QCOMPARE(runs[1].exitCode, runs[0].exitCode);
    QCOMPARE(runs[1].out, runs[0].out);
    // Only error and notice lines are compared, because progress lines differ from run to run.
    QCOMPARE(messages(runs[1].err), messages(runs[0].err));
    QCOMPARE(logs[1], logs[0]);
    QCOMPARE(serverRows(onServer.path()), applicantRows(onFile.databaseFile()));
    // After a failed import there is no backup or history to check.
    if (runs[0].exitCode != 0)
        return;
    // The server's own copy before the import; the history names the package.
    QCOMPARE(QDir(onServer.file(QStringLiteral("data/backup"))).entryList({QStringLiteral("*.dump")}).size(), 1);
    QSqlDatabase db = server.open(QStringLiteral("history-sources"));
    {
        QSqlQuery sources(db);
        QVERIFY(sources.exec(
            QStringLiteral("SELECT DISTINCT source FROM grjbxx00_history WHERE id > %1").arg(historyBefore)));
        QStringList found;
        while (sources.next())
            found << sources.value(0).toString();
        // Every history row the import wrote carries the single source made from the package's
        // file name.
        QCOMPARE(found, QStringList{QStringLiteral("导入：") + QFileInfo(input).fileName()});
    }
    db = {};
    QSqlDatabase::removeDatabase(QStringLiteral("history-sources"));
}

void TestServerImport::secondImportIsToldWhoRunsTheFirst()
{
    KVAM_REQUIRE_TEST_SERVER();
    test::TestAppDir dir(3);
    QVERIFY(dir.isValid());
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(dir.path()));
    QCOMPARE(test::runCli(dir.path(), {QStringLiteral("push-to-server")}).exitCode, 0);
    const QString before = QString::fromUtf8(serverRows(dir.path()));

    QSqlDatabase first = server.open(QStringLiteral("first-import"));
    {
        // The test's connection holds the lock for the whole block and releases it when the lock
        // object is destroyed at its end.
        ServerOperationLock lock(first);
        Failure failure;
        QVERIFY(lock.acquire(QStringLiteral("导入数据"), QStringLiteral("kvam"), failure));
        const QString package = copyPackage(
            QStringLiteral(KVAM_SOURCE_DIR "/tests/data/packages/sqlite-new-records/package.ps"), dir.path());
        // A preview takes no lock: it runs beside the import and leaves nothing.
        const test::CliRun preview =
            test::runCli(dir.path(), {QStringLiteral("import"), QStringLiteral("--dry-run"), package});
        QCOMPARE(preview.exitCode, 0);
        QVERIFY2(preview.err.contains(QStringLiteral("将新增")), qPrintable(preview.err));
        const test::CliRun second = test::runCli(dir.path(), {QStringLiteral("import"), package});
        // The second import gives up instead of waiting, and leaves no log and no changed rows.
        QCOMPARE(second.exitCode, 1);
        QVERIFY2(second.err.contains(QStringLiteral("开始的“导入数据”占用，请等它结束后再试")), qPrintable(second.err));
        QVERIFY(QDir(dir.file(QStringLiteral("log"))).entryList(QDir::Files).isEmpty());
        QCOMPARE(QString::fromUtf8(serverRows(dir.path())), before);
    }
    // Cleared after the lock has gone, so no handle is alive when the name is removed.
    first = {};
    QSqlDatabase::removeDatabase(QStringLiteral("first-import"));
}

// The server's connection ends after the first batch: that batch stays, the
// next is rolled back, and the log says which were merged.
void TestServerImport::lostConnectionKeepsCommittedBatches()
{
    KVAM_REQUIRE_TEST_SERVER();
    test::TestAppDir dir;
    QVERIFY(dir.isValid());
    test::TestUi ui;
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(dir.path()));
    QCOMPARE(test::runCli(dir.path(), {QStringLiteral("push-to-server")}).exitCode, 0);
    const QString package =
        copyPackage(QStringLiteral(KVAM_SOURCE_DIR "/tests/data/packages/sqlite-new-records/package.ps"), dir.path());

    hookServer = server.config();
    // With a batch size of 2 and three new records, the first batch of two commits; the hook then
    // cuts the connection before the third.
    ServerMerger::setBatchSize(2);
    ServerMerger::setAfterCommitHook(terminateImport);
    setImportServer(server.config());
    const QList<ImportedPackage> done = importPackages({package});
    // The import server, hook and batch size are reset right after the import, so later imports
    // run without the hook.
    setImportServer(std::nullopt);
    ServerMerger::setAfterCommitHook(nullptr);
    ServerMerger::setBatchSize(0);

    QCOMPARE(done.size(), 1);
    const ImportOutcome &outcome = done.first().outcome;
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.message.startsWith(
                 QStringLiteral("导入信息时出错：文件[package.ps]中的人员信息未能保存到数据库：与服务器的连接已断开")),
             qPrintable(outcome.message));
    // The two committed records count as added and the lost one as failed.
    QCOMPARE(outcome.added, 2);
    QCOMPARE(outcome.failed, 1);
    const QStringList log = ImportLogLines;
    QVERIFY2(log.contains(QStringLiteral("共新增人员2名.")), qPrintable(log.join(u'\n')));
    const qsizetype added = log.indexOf(QStringLiteral("新增人员信息如下："));
    QVERIFY(added > 0);
    // The two lines after the heading name the committed records, in order.
    QCOMPARE(log.mid(added + 1, 2),
             QStringList({QStringLiteral("110101198001010010-张三"), QStringLiteral("110101198502020022-李四")}));
    QVERIFY(log.contains(QStringLiteral("440101197512310041-赵六：未能保存到数据库")));

    const QByteArray rows = serverRows(dir.path());
    // One header line plus one line per record kept on the server.
    QCOMPARE(rows.count('\n'), 3); // the header and the two committed records
    QVERIFY(rows.contains("110101198001010010") && rows.contains("110101198502020022"));
}

// Numbers stored in an older form take the package's form; a person twice in
// one package is added, then updated: one statement may change a row only
// once, so the server sends the first before the second.
void TestServerImport::olderFormsAndRepeatsAsOnTheFile()
{
    KVAM_REQUIRE_TEST_SERVER();
    test::TestAppDir onFile, onServer, office;
    QVERIFY(onFile.isValid() && onServer.isValid() && office.isValid());
    const QString insert = QStringLiteral("INSERT INTO grjbxx00 (z_zjhm, z_zjlx, z_xm) VALUES ('%1', 1, '%2')");
    for (test::TestAppDir *dir : {&onFile, &onServer}) {
        // Stored keys differ from the package's form: a lower-case x, and spaces around the second
        // key.
        dir->exec(insert.arg(QStringLiteral("11010519491231002x"), QStringLiteral("旧甲")));
        dir->exec(insert.arg(QStringLiteral(" 440101197512310041 "), QStringLiteral("旧乙")));
        dir->exec(insert.arg(QStringLiteral("110101198001010010"), QStringLiteral("旧丙")));
    }
    // Seven records: the three existing keys are updated, and 350100199001011234 and
    // 35010019900101123x are each added and then repeated in another form. That gives 2 added and
    // 3 + 2 = 5 updated, as checked below.
    const QStringList records{
        QStringLiteral("350100199001011234"),  QStringLiteral("新一"),
        QStringLiteral("11010519491231002X"),  QStringLiteral("新甲"),
        QStringLiteral("35010019900101123x"),  QStringLiteral("新二"),
        QStringLiteral("440101197512310041"),  QStringLiteral("新乙"),
        QStringLiteral(" 350100199001011234"), QStringLiteral("新一再"),
        QStringLiteral("35010019900101123X"),  QStringLiteral("新二再"),
        QStringLiteral("110101198001010010"),  QStringLiteral("新丙"),
    };
    for (qsizetype i = 0; i < records.size(); i += 2)
        office.exec(insert.arg(records.at(i), records.at(i + 1)));
    const QString package = office.file(QStringLiteral("office.ps"));
    const test::CliRun exported =
        test::runCli(office.path(), {QStringLiteral("export"), QStringLiteral("--whole"), package});
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(onServer.path()));
    const test::CliRun pushed = test::runCli(onServer.path(), {QStringLiteral("push-to-server")});
    QVERIFY2(pushed.exitCode == 0, qPrintable(pushed.err));

    test::TestAppDir *dirs[2] = {&onFile, &onServer};
    QByteArray logs[2], listed[2];
    for (int i = 0; i < 2; ++i) {
        const QString copy = copyPackage(package, dirs[i]->path());
        const test::CliRun run =
            test::runCli(dirs[i]->path(), {QStringLiteral("import"), QStringLiteral("--all-records"), copy});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        logs[i] = importLog(dirs[i]->path(), copy);
        // The query listing checks what the program shows, beside the rows compared directly.
        listed[i] = test::runCli(dirs[i]->path(), {QStringLiteral("query"), QStringLiteral("--all")}).out;
    }
    const QString log = QStringDecoder("GBK")(logs[0]);
    QVERIFY2(log.contains(QStringLiteral("共更新人员5名.")) && log.contains(QStringLiteral("共新增人员2名.")),
             qPrintable(log));
    QCOMPARE(logs[1], logs[0]);
    QCOMPARE(listed[1], listed[0]);
    QCOMPARE(serverRows(onServer.path()), applicantRows(onFile.databaseFile()));
}

QTEST_GUILESS_MAIN(TestServerImport)
#include "tst_serverimport.moc"
