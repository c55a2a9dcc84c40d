/*
 * Tests the in-place upgrade of a database in the earlier untyped layout. makeEarlierDatabase
 * rebuilds the test directory's typed database in that layout, keeping the rows and rowids, and
 * then plants bad values. The upgrade must move refused values or rows into kvam_set_aside and
 * list each in setAside. Every other value must be left alone, and the tables must come out typed
 * with the version set. The program and the command-line tool must upgrade on opening. A failed
 * upgrade must leave the file byte for byte as it was and stop the program with one message.
 */
#include "SampleDatabase.h"
#include "app/untGlobal.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include "data/untDataM.h"
#include "platform/GbkText.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace kvam;

// A database made by an earlier version (tables without types, version 0)
// is brought to this version in place, in one transaction. What the typed
// columns refuse is set aside and reported, never dropped; an upgrade that
// cannot finish leaves the file as it was.
class TestSchemaUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void upgradesInPlaceAndSetsRefusedValuesAside();
    void programAndCliUpgradeWhenTheyOpenIt();
    void failedUpgradeLeavesTheFileAsItWas_data();
    void failedUpgradeLeavesTheFileAsItWas();

private:
    // Rebuilds dir's database with the tables of the earlier version,
    // holding the same rows, then runs bad on it.
    static bool makeEarlierDatabase(test::TestAppDir &dir, const QStringList &bad = {});
    // SHA-256 of the whole file, or empty if it cannot be read; it shows that a failed upgrade
    // wrote nothing.
    static QByteArray digestOf(const QString &file);
};

bool TestSchemaUpgrade::makeEarlierDatabase(test::TestAppDir &dir, const QStringList &bad)
{
    // The statements of the earlier version, as they were.
    QStringList earlier = {
        "CREATE TABLE grjbxx00 (z_xm TEXT, z_xb INTEGER, z_mz INTEGER, z_zzmm INTEGER, z_zjlx INTEGER, "
        "z_zjhm TEXT NOT NULL PRIMARY KEY CHECK (length(trim(z_zjhm)) > 0), z_csrq TEXT, z_grzp BLOB, z_zjzp BLOB, "
        "z_first_xl INTEGER, z_first_xw INTEGER, z_first_bysj TEXT, z_first_byyx TEXT, z_first_sxzy TEXT, "
        "z_first_zshm TEXT, z_last_xl INTEGER, z_last_xw INTEGER, z_last_bysj TEXT, z_last_byyx TEXT, "
        "z_last_sxzy TEXT, z_last_zshm TEXT, z_gzdw TEXT, z_cjgzsj TEXT, z_yijzgbm TEXT, z_erjzgbm TEXT, "
        "z_sanjzgbm TEXT, z_sijzgbm TEXT, z_dwxz INTEGER, z_cszy TEXT, z_dh1 TEXT, z_dh2 TEXT, z_dh3 TEXT, "
        "z_dh4 TEXT, z_bz TEXT, z_sbxl TEXT, z_sbzg TEXT, z_sbdj INTEGER, z_sbzy TEXT, z_jsfs INTEGER, "
        "z_jsjcj INTEGER, z_wycj INTEGER, z_xrjszg TEXT, z_xrjszgsj TEXT, z_shbz INTEGER, z_psbz INTEGER, "
        "z_zkbz INTEGER)",
        "CREATE TABLE TABLEFIELD_NAME (z_tablename TEXT, z_fieldname TEXT, z_displayname TEXT)",
        "CREATE TABLE T_DMBLIST (Z_DMBTABLENAME TEXT, Z_DMBTABLEMC TEXT)",
    };
    // The indexes on the four department columns of the earlier layout.
    for (const char *c : {"z_yijzgbm", "z_erjzgbm", "z_sanjzgbm", "z_sijzgbm"})
        earlier << QStringLiteral("CREATE INDEX ix_grjbxx00_%1 ON grjbxx00 (%1)").arg(QLatin1String(c));
    for (const QString &t : schema::codeTables())
        earlier << QStringLiteral("CREATE TABLE %1 (z_bm TEXT NOT NULL, z_mc TEXT, z_pym TEXT, z_sjbm TEXT, "
                                  "z_dj INTEGER, z_sfky INTEGER)")
                       .arg(t)
                << QStringLiteral("CREATE UNIQUE INDEX ix_%1_bm ON %1 (z_bm)").arg(t);
    for (const QString &t : schema::statusTables())
        earlier << QStringLiteral("CREATE TABLE %1 (z_bm TEXT NOT NULL, z_mc TEXT)").arg(t)
                << QStringLiteral("CREATE UNIQUE INDEX ix_%1_bm ON %1 (z_bm)").arg(t);

    // The typed database is moved aside, and a new file in the earlier layout is built under the
    // original name.
    const QString typed = dir.file(QStringLiteral("typed.db"));
    // Closes any connection left under this name by an earlier call before the file is renamed.
    closeSqlite(QStringLiteral("earlier"));
    if (!QFile::rename(dir.databaseFile(), typed))
        return false;
    bool ok = true;
    {
        QSqlDatabase db = openSqlite(QStringLiteral("earlier"), dir.databaseFile(), {.create = true});
        QSqlQuery q(db);
        for (const QString &sql : earlier)
            ok = ok && q.exec(sql);
        ok = ok && q.exec(QStringLiteral("ATTACH '%1' AS typed").arg(typed));
        // INSERT … SELECT * copies by position, so the earlier tables must list the same columns
        // in the same order.
        for (const QString &t : schema::tables())
            ok = ok && q.exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM typed.%1").arg(t));
        ok = ok && q.exec(QStringLiteral("DETACH typed"));
        // Every bad statement runs even after one fails, and each failure is logged.
        for (const QString &sql : bad) {
            if (!q.exec(sql)) {
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
                ok = false;
            }
        }
    }
    closeSqlite(QStringLiteral("earlier"));
    // The typed copy is removed only if everything before it succeeded.
    return ok && QFile::remove(typed);
}

QByteArray TestSchemaUpgrade::digestOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : "";
}

void TestSchemaUpgrade::upgradesInPlaceAndSetsRefusedValuesAside()
{
    test::TestUi ui;
    test::TestAppDir dir(12, 5);
    // Rowid 2 gets a word as a code, rowid 3 a 20001-character name, and rowid 4 an overlong key.
    // One code gets a 101-character name.
    QVERIFY(makeEarlierDatabase(dir, {"UPDATE grjbxx00 SET z_sbdj = 'abc' WHERE rowid = 2",
                                      "UPDATE grjbxx00 SET z_xm = 'x' || printf('%.20000c', '长') WHERE rowid = 3",
                                      "UPDATE grjbxx00 SET z_zjhm = '5301031979050583120000' WHERE rowid = 4",
                                      "UPDATE T_DM_GRJBXX00_XB SET z_mc = printf('%.101c', '男') WHERE z_bm = '1'"}));
    // Folds every untouched row, rowid and photo bytes included, into one string to compare before
    // and after.
    const QString rows = QStringLiteral("SELECT group_concat(rowid || ':' || z_zjhm || ':' || ifnull(z_xm, '') || ':' "
                                        "|| ifnull(z_sbdj, '') || ':' || ifnull(hex(z_grzp), ''), ';') FROM "
                                        "(SELECT rowid, * FROM grjbxx00 WHERE rowid NOT IN (2, 3, 4) ORDER BY rowid)");
    const QString before = dir.scalar(rows).toString();
    const QString number2 = dir.scalar("SELECT z_zjhm FROM grjbxx00 WHERE rowid = 2").toString();
    const QString number3 = dir.scalar("SELECT z_zjhm FROM grjbxx00 WHERE rowid = 3").toString();
    const QString name2 = dir.scalar("SELECT z_xm FROM grjbxx00 WHERE rowid = 2").toString();
    const QString name4 = dir.scalar("SELECT z_xm FROM grjbxx00 WHERE rowid = 4").toString();
    // Counts the indexes, because the upgrade must add exactly one.
    const int indexes =
        dir.scalar("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name LIKE 'ix%'").toInt();

    const SchemaUpgradeResult result = upgradeSchema(dir.databaseFile());
    QCOMPARE(result.status, SchemaUpgradeResult::Status::Upgraded);
    // The whole-row removal comes first, then rows 3 and 2, then the code table. Long values are
    // cut to 40 characters plus an ellipsis: "x" and 39 of the next character.
    QCOMPARE(
        result.setAside,
        (QStringList{"表grjbxx00中证件号码为5301031979050583120000的记录整条移出：z_zjhm超过18个字符",
                     "表grjbxx00中证件号码为" + number3 + "的记录：z_xm超过8个字符，原值“x" + QString(39, u'长') + "…”",
                     "表grjbxx00中证件号码为" + number2 + "的记录：z_sbdj不是整数，原值“abc”",
                     "表T_DM_GRJBXX00_XB中编码为1的记录：z_mc超过100个字符，原值“" + QString(40, u'男') + "…”"}));

    // Every other record and value as it was, rowids included; the refused
    // values kept aside with their rows.
    QCOMPARE(dir.scalar(rows).toString(), before);
    QCOMPARE(dir.scalar("SELECT z_xm || ':' || ifnull(z_sbdj, 'NULL') FROM grjbxx00 WHERE rowid = 2").toString(),
             name2 + ":NULL");
    QVERIFY(dir.scalar("SELECT z_xm FROM grjbxx00 WHERE rowid = 3").isNull());
    QCOMPARE(dir.scalar("SELECT count(*) FROM grjbxx00 WHERE rowid = 4").toInt(), 0);
    QCOMPARE(dir.scalar("SELECT z_value FROM kvam_set_aside WHERE z_key = '" + number2 + "'").toString(), "abc");
    // Row 4 left whole, so no single values of it are set aside; its name is kept with its column.
    QCOMPARE(dir.scalar("SELECT count(*) FROM kvam_set_aside WHERE z_rowid = 4 AND NOT z_whole").toInt(), 0);
    QCOMPARE(dir.scalar("SELECT z_value FROM kvam_set_aside WHERE z_rowid = 4 AND z_column = 'z_xm'").toString(),
             name4);
    // The set-aside name is the full value: 'x' plus 20000 characters.
    QCOMPARE(dir.scalar("SELECT length(z_value) FROM kvam_set_aside WHERE z_column = 'z_xm' AND NOT z_whole").toInt(),
             20001);

    // Typed now, with the version, the indexes and the checks; with the
    // change history and its index.
    QCOMPARE(dir.scalar("PRAGMA user_version").toInt(), schema::Version);
    QCOMPARE(dir.scalar("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name LIKE 'ix%'").toInt(),
             indexes + 1);
    QCOMPARE(dir.scalar("SELECT count(*) FROM grjbxx00_history").toInt(), 0);
    QSqlQuery q(dir.db());
    // The tables are STRICT now, so a word in an integer column is refused.
    QVERIFY(!q.exec("UPDATE grjbxx00 SET z_sbdj = 'abc'"));
    QCOMPARE(dir.scalar("PRAGMA integrity_check").toString(), "ok");

    // Reported: one entry of error.log per value, one notice.
    Failure failure;
    QString notice;
    // Each of the four entries writes two lines to error.log, 8 in all. The second line holds the
    // first entry.
    QVERIFY(ReportSchemaUpgrade(result, failure, notice));
    const QStringList log = readGbkLines(dir.file("error.log"));
    QCOMPARE(log.size(), 4 * 2);
    QCOMPARE(log.at(1), "错误发生在：" + result.setAside.at(0));
    // The notice is the caller's to show.
    QVERIFY(ui.messages().isEmpty());
    QVERIFY(notice.startsWith("数据库已升级到新版本。有4处不合规的数据已从记录中移出，原值保存在数据库的"
                              "kvam_set_aside表中"));

    // A second run finds the file already current.
    QCOMPARE(upgradeSchema(dir.databaseFile()).status, SchemaUpgradeResult::Status::UpToDate);
}

void TestSchemaUpgrade::programAndCliUpgradeWhenTheyOpenIt()
{
    {
        test::TestUi ui;
        test::TestAppDir dir(3);
        QVERIFY(makeEarlierDatabase(dir, {"UPDATE grjbxx00 SET z_dwxz = 3.75 WHERE rowid = 1"}));
        TDataM dm;
        // Opening the program's data module must upgrade without asking anything and keep the
        // notice for later.
        LogError(dm.DataModuleCreate());
        QVERIFY(!dm.terminationRequested());
        QCOMPARE(dir.scalar("PRAGMA user_version").toInt(), schema::Version);
        QVERIFY(ui.messages().isEmpty());
        QVERIFY(dm.upgradeNotice().contains("z_dwxz不是整数，原值“3.75”"));
    }
    test::TestAppDir dir(3);
    QVERIFY(makeEarlierDatabase(dir));
    QProcess cli;
    // The command-line tool must upgrade as well when it opens the directory; the empty condition
    // file just gives it a query to run.
    cli.start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"),
              {"--dir", dir.path(), "query", "--condition-file", "/dev/null"});
    QVERIFY(cli.waitForFinished());
    QCOMPARE(dir.scalar("PRAGMA user_version").toInt(), schema::Version);
}

void TestSchemaUpgrade::failedUpgradeLeavesTheFileAsItWas_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("a write fails") << "读写数据库文件出错";
    QTest::newRow("held by another program") << "数据库正被其他程序使用";
    QTest::newRow("made by a newer version")
        << QStringLiteral("数据库由较新版本的程序建立（版本9），本程序只能打开版本%1及以前的数据库")
               .arg(schema::Version);
}

void TestSchemaUpgrade::failedUpgradeLeavesTheFileAsItWas()
{
    QFETCH(QString, why);
    test::TestUi ui;
    test::TestAppDir dir(3);
    // A caption in an integer code on every row gives the upgrade values to set aside, so it has
    // to write.
    QVERIFY(makeEarlierDatabase(dir, {"UPDATE grjbxx00 SET z_xb = '男'"}));
    QSqlDatabase other;
    // limit stays infinite except in the write-failure case, and that is what decides whether to
    // restore it.
    rlimit limit{RLIM_INFINITY, RLIM_INFINITY}, previous{};
    const QString row = QString::fromUtf8(QTest::currentDataTag());
    if (row == "made by a newer version") {
        // A version above this program's makes the upgrade refuse before writing.
        dir.exec("PRAGMA user_version = 9");
    } else if (row == "a write fails") {
        // No file of the process may grow: the first new page fails to be
        // written, as on a full or failing disk.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is the current file size, so any growth fails. The hard limit keeps its
        // previous value, so the process can raise the limit again afterwards.
        const rlim_t size = static_cast<rlim_t>(QFileInfo(dir.databaseFile()).size());
        limit = {size, size};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &previous) == 0);
        limit.rlim_max = previous.rlim_max;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    } else {
        // BEGIN IMMEDIATE takes the write lock and holds it, so the upgrade cannot start writing.
        other = openSqlite("other", dir.databaseFile());
        QVERIFY(QSqlQuery(other).exec("BEGIN IMMEDIATE"));
    }
    // Taken after the setup and before the data module touches the file.
    const QByteArray before = digestOf(dir.databaseFile());

    TDataM dm;
    const QList<Failure> failures = dm.DataModuleCreate();
    // Restored before LogError, so error.log can still grow.
    if (limit.rlim_cur != RLIM_INFINITY)
        setrlimit(RLIMIT_FSIZE, &previous);
    QVERIFY(dm.terminationRequested());
    LogError(failures);
    QCOMPARE(ui.messages().size(), 1);
    QVERIFY2(ui.last().text.startsWith("数据库升级失败，数据库未作任何更改，程序无法继续运行：\n" + why),
             qPrintable(ui.last().text));
    QVERIFY2(readGbkLines(dir.file("error.log")).join('\n').contains(why),
             qPrintable(readGbkLines(dir.file("error.log")).join('\n')));

    // Dropping the handle ends its transaction before the connection is closed and the file is
    // checked.
    other = QSqlDatabase();
    closeSqlite("other");
    QCOMPARE(digestOf(dir.databaseFile()), before);
    // The version must not have moved to the current one.
    QVERIFY(dir.scalar("PRAGMA user_version").toInt() != schema::Version);
}

QTEST_MAIN(TestSchemaUpgrade)
#include "tst_schemaupgrade.moc"
