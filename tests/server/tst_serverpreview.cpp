/*
 * Checks that an import with --dry-run on the server previews what it previews on the file, and
 * that a preview, failed or not, changes nothing on the server. Both program directories receive
 * the same starting rows, and the server directory pushes its file, so both runs start from the
 * same data. serverState fingerprints the server before and after, and the preview workbooks are
 * compared part by part. failedPreviewLeavesNothing calls previewPackages in the test process,
 * with a small batch size and a check constraint that refuses one record.
 */
#include "app/untGlobal.h"
#include "exchange/ImportJob.h"
#include "exchange/PackageRuns.h"
#include "server/ServerImportTarget.h"
#include "server/ServerMerger.h"
#include "support/CliRun.h"
#include "support/FixtureCases.h"
#include "support/OfficeReading.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"
#include "support/TestUi.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace kvam;

namespace {

// What a preview must leave as it found: every row of grjbxx00 and of its
// history, and the record versions the editors check.
QStringList serverState(const test::TestServerDatabase &server)
{
    const QString name = QStringLiteral("server-state");
    QStringList state;
    {
        QSqlDatabase db = server.open(name);
        QSqlQuery q(db);
        for (const char *table : {"grjbxx00", "grjbxx00_history", "kvam_record_version"}) {
            // Each table becomes its row count and an md5 of every row's text, joined in sorted
            // order, so the result does not depend on the order the server returns rows in;
            // coalesce gives an empty table the md5 of an empty string instead of NULL.
            const QString sql = QStringLiteral("SELECT count(*), md5(coalesce(string_agg(t::text, E'\\n' ORDER BY "
                                               "t::text), '')) FROM %1 AS t")
                                    .arg(QLatin1String(table));
            // A single "unreadable" entry makes any comparison with a readable state fail and
            // names the table.
            if (!q.exec(sql) || !q.next())
                return {QStringLiteral("unreadable: ") + QLatin1String(table)};
            state << QLatin1String(table) + QLatin1Char(' ') + q.value(0).toString() + QLatin1Char(' ')
                         + q.value(1).toString();
        }
    }
    // The database handle and the query live in the block above, so they are gone before the
    // connection is removed, which Qt requires to drop it without a warning.
    QSqlDatabase::removeDatabase(name);
    return state;
}

// The workbook's parts, but for the document properties that carry the time.
QHash<QString, QByteArray> workbookParts(const QString &xlsx)
{
    QHash<QString, QByteArray> parts;
    // Only the parts outside docProps/ are kept, so two workbooks written at different times can
    // compare equal.
    for (const QString &entry : test::zipEntries(xlsx)) {
        if (!entry.startsWith(QStringLiteral("docProps/")))
            parts.insert(entry, test::zipEntry(xlsx, entry));
    }
    return parts;
}

QString copyPackage(const QString &input, const QString &dir)
{
    // The copy goes to an in/ folder below the given directory; for input ".../package.ps" and dir
    // "/tmp/a" it is "/tmp/a/in/package.ps". An empty result means the folder or the copy could
    // not be made.
    const QString package = dir + QStringLiteral("/in/") + QFileInfo(input).fileName();
    if (!QDir().mkpath(dir + QStringLiteral("/in")) || !QFile::copy(input, package))
        return {};
    return package;
}

} // namespace

class TestServerPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qputenv("PGPASSFILE", "/nonexistent/pgpass"); }
    void sameAsOnTheFile_data() { test::addFixtureRows(QStringLiteral("packages")); }
    void sameAsOnTheFile();
    void failedPreviewLeavesNothing();
};

// A package previewed on a file and on the server that holds the same file:
// the same changes, refusals and counts, on standard output, standard error
// and in the workbook; the server is as before.
void TestServerPreview::sameAsOnTheFile()
{
    KVAM_REQUIRE_TEST_SERVER();
    QFETCH(QString, folder);
    const auto settings = test::caseSettings(folder);
    test::TestAppDir onFile, onServer;
    QVERIFY(onFile.isValid() && onServer.isValid());
    for (test::TestAppDir *dir : {&onFile, &onServer}) {
        QString error;
        QVERIFY2(test::insertStartingRows(folder, dir->db(), &error), qPrintable(error));
    }
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(onServer.path()));
    // The push puts onServer's file on the server, so the server starts from the same rows as
    // onFile.
    const test::CliRun pushed = test::runCli(onServer.path(), {QStringLiteral("push-to-server")});
    QVERIFY2(pushed.exitCode == 0, qPrintable(pushed.err));
    const QStringList before = serverState(server);

    const QString input = QDir(folder).filePath(settings->value(QStringLiteral("package"), "package.ps").toString());
    QStringList arguments{QStringLiteral("import"), QStringLiteral("--dry-run"), QStringLiteral("--xlsx")};
    const QStringList options = settings->value(QStringLiteral("options")).toStringList();
    QStringList flags;
    if (options.contains(QStringLiteral("all-records")))
        flags << QStringLiteral("--all-records");
    if (options.contains(QStringLiteral("update-status")))
        flags << QStringLiteral("--update-status");

    test::CliRun runs[2];
    QHash<QString, QByteArray> workbooks[2];
    test::TestAppDir *dirs[2] = {&onFile, &onServer};
    for (int i = 0; i < 2; ++i) {
        const QString package = copyPackage(input, dirs[i]->path());
        QVERIFY(!package.isEmpty());
        const QString xlsx = dirs[i]->file(QStringLiteral("preview.xlsx"));
        // Arguments run as: import --dry-run --xlsx <workbook> [--all-records] [--update-status]
        // <package>.
        runs[i] = test::runCli(dirs[i]->path(), arguments + QStringList{xlsx} + flags + QStringList{package});
        runs[i].err.replace(dirs[i]->path(), QStringLiteral("{dir}"));
        workbooks[i] = workbookParts(xlsx);
    }
    // The server's run names the server first.
    const QString notice = runs[1].err.section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(notice.contains(server.config().describe()), qPrintable(runs[1].err));
    runs[1].err = runs[1].err.section(QLatin1Char('\n'), 1);

    QCOMPARE(runs[1].exitCode, runs[0].exitCode);
    QCOMPARE(runs[1].out, runs[0].out);
    QCOMPARE(test::withoutProgress(runs[1].err), test::withoutProgress(runs[0].err));
    QVERIFY(!workbooks[0].isEmpty());
    QCOMPARE(workbooks[1], workbooks[0]);
    QCOMPARE(serverState(server), before);
    // A preview writes no log.
    QVERIFY(QDir(onServer.file(QStringLiteral("log"))).entryList(QDir::Files).isEmpty());
}

// The server refuses a record of the second batch, after the first was sent:
// the preview fails, and nothing of either batch stays.
void TestServerPreview::failedPreviewLeavesNothing()
{
    KVAM_REQUIRE_TEST_SERVER();
    test::TestAppDir dir;
    QVERIFY(dir.isValid());
    test::TestUi ui;
    test::TestServerDatabase server;
    QVERIFY(server.isValid() && server.writeConfig(dir.path()));
    QCOMPARE(test::runCli(dir.path(), {QStringLiteral("push-to-server")}).exitCode, 0);
    // NOT VALID leaves the rows already on the server unchecked, so only a new or updated row with
    // that identity number is refused.
    QVERIFY(server.exec({QStringLiteral("ALTER TABLE grjbxx00 ADD CONSTRAINT refuse_one "
                                        "CHECK (z_zjhm <> '440101197512310041') NOT VALID")}));
    const QStringList before = serverState(server);
    const QString package =
        copyPackage(QStringLiteral(KVAM_SOURCE_DIR "/tests/data/packages/sqlite-new-records/package.ps"), dir.path());

    // A batch size of 2 splits the package's records into several batches, so the refusal comes
    // after an earlier batch was sent. The server and the batch size are set back right after the
    // call so that no later code uses them.
    ServerMerger::setBatchSize(2);
    setImportServer(server.config());
    const QList<PackagePreview> previews = previewPackages({package}, {});
    setImportServer(std::nullopt);
    ServerMerger::setBatchSize(0);

    QCOMPARE(previews.size(), 1);
    const PackagePreview &preview = previews.first();
    QVERIFY(!preview.ok);
    QVERIFY2(
        preview.message.startsWith(QStringLiteral("导入信息时出错：文件[package.ps]中的人员信息未能保存到数据库：")),
        qPrintable(preview.message));
    // No changes are reported, and serverState shows the first batch was not kept either.
    QVERIFY(preview.changes.isEmpty());
    QCOMPARE(serverState(server), before);
}

QTEST_MAIN(TestServerPreview)
#include "tst_serverpreview.moc"
