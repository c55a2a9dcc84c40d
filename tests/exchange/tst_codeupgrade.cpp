/*
 * Tests UpgradeCodes, which makes the code tables listed by schema::codeTables hold a code
 * package's rows, and the kvam-cli commands that export and upgrade codes. Each test writes a
 * package from the fixture's own database with WriteCodePackage, edits it with plain SQL, closes
 * the fixture's connection and runs the upgrade. Results are read back through separately named
 * connections: dumpDatabase gives a text of every table so whole-database equality can be checked,
 * and codeRows gives one code table's six columns. A refused package must leave the dump
 * unchanged, clear ContinueFlag and show exactly two messages naming the cause.
 */
#include "app/untGlobal.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "exchange/CodePackage.h"
#include "exchange/CodeUpgrade.h"
#include "platform/GbkText.h"
#include "support/ReportedOutcome.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace kvam;

namespace {

// Every row of every table of a database file, in key order: equal texts
// mean nothing changed.
QString dumpDatabase(const QString &file)
{
    QString dump;
    {
        // Opened under its own connection name, apart from the fixture's connection.
        QSqlDatabase db = openSqlite(QStringLiteral("dump"), file, {});
        QSqlQuery tables(db);
        tables.exec(QStringLiteral("select name from sqlite_master where type = 'table' order by name"));
        while (tables.next()) {
            const QString table = tables.value(0).toString();
            dump += QStringLiteral("== %1\n").arg(table);
            QSqlQuery rows(db);
            // Rowid order gives the same row order on each call, so two dumps of an unchanged file
            // are equal.
            rows.exec(QStringLiteral("select * from %1 order by rowid").arg(table));
            while (rows.next()) {
                for (int i = 0; i < rows.record().count(); ++i) {
                    const QVariant v = rows.value(i);
                    // Nulls, blobs and other values are told apart: blobs become hex so binary
                    // bytes compare exactly, and '|' ends every column, so a row of three values
                    // ends in three bars.
                    dump += (v.isNull()                            ? QStringLiteral("<null>")
                             : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                   : v.toString())
                            + QLatin1Char('|');
                }
                dump += QLatin1Char('\n');
            }
        }
    }
    closeSqlite(QStringLiteral("dump"));
    return dump;
}

// The six columns of every row of a table, in code order.
QList<QStringList> codeRows(const QString &file, const QString &table)
{
    QList<QStringList> rows;
    {
        QSqlDatabase db = openSqlite(QStringLiteral("rows"), file, {});
        QSqlQuery q(db);
        // z_bm is compared as text, so '01' sorts before '0101' and both before '02'.
        q.exec(QStringLiteral("select z_bm, z_mc, z_pym, z_sjbm, z_dj, z_sfky from %1 order by z_bm").arg(table));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < 6; ++i)
                row << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            rows << row;
        }
    }
    closeSqlite(QStringLiteral("rows"));
    return rows;
}

// Runs statements on a package file.
void alter(const QString &file, const QStringList &statements)
{
    {
        QSqlDatabase db = openSqlite(QStringLiteral("alter"), file, {});
        QSqlQuery q(db);
        for (const QString &sql : statements) {
            // A failed statement is recorded with its SQL and SQLite's error, and the loop goes on
            // with the rest; QTest::qFail does not leave the calling test function.
            if (!q.exec(sql))
                QTest::qFail(qPrintable(sql + QStringLiteral(": ") + q.lastError().text()), __FILE__, __LINE__);
        }
    }
    closeSqlite(QStringLiteral("alter"));
}

int runCli(const QString &dir, const QStringList &args, QString *errors = nullptr)
{
    QProcess p;
    // KVAM_APP_DIR comes from the build; the --dir argument points the tool at the fixture's
    // application directory.
    p.start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"), QStringList{QStringLiteral("--dir"), dir} + args);
    // Waits at most 60 seconds; standard error is read only when the caller asks for it.
    p.waitForFinished(60000);
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

} // namespace

class TestCodeUpgrade : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void upgradeLeavesEachTableHoldingThePackagesCodes();
    void upsertMatchesCodesExactly();
    void refusedPackageChangesNothing_data();
    void refusedPackageChangesNothing();
    void exportThenUpgradeThroughTheCliIsANoOp();

private:
    // A package written from the fixture's own database.
    static QString packageOf(test::TestAppDir &dir);
};

QString TestCodeUpgrade::packageOf(test::TestAppDir &dir)
{
    const QString package = dir.file(QStringLiteral("codes.psc"));
    QString error;
    // The package is written from the fixture's database file into codes.psc inside the fixture
    // directory; a failure is recorded and the path is still returned.
    if (!WriteCodePackage(dir.databaseFile(), package, &error))
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return package;
}

void TestCodeUpgrade::upgradeLeavesEachTableHoldingThePackagesCodes()
{
    test::TestAppDir dir(60);
    test::TestUi ui;
    const QString package = packageOf(dir);
    // Counts records using sex code 2, the code about to be removed from the package, so the test
    // can show after the upgrade that those records keep it.
    const int womenBefore = dir.scalar(QStringLiteral("select count(*) from grjbxx00 where z_xb = 2")).toInt();
    QVERIFY(womenBefore > 0);
    alter(package, {
                       // A code records still use.
                       QStringLiteral("delete from T_DM_GRJBXX00_XB where z_bm = '2'"),
                       // A code on both sides, every other column changed.
                       QStringLiteral("update T_DM_GRJBXX00_JSFS set z_mc = '择优晋升', z_pym = 'ZYJS', z_sjbm = '9', "
                                      "z_dj = 2, z_sfky = 0 where z_bm = '2'"),
                       // A code only in the package.
                       QStringLiteral("insert into T_DM_GRJBXX00_SBJB values ('5', '员级', 'YJ', '', 1, 1)"),
                       // Tables a code package never replaces.
                       QStringLiteral("create table T_DMBLIST (Z_DMBTABLENAME TEXT, Z_DMBTABLEMC TEXT)"),
                       QStringLiteral("create table T_DM_GRJBXX00_PSBZ (z_bm TEXT, z_mc TEXT)"),
                       QStringLiteral("insert into T_DM_GRJBXX00_PSBZ values ('7', 'x')"),
                   });
    // Taken after the package was edited and before the upgrade; alter only touched the package,
    // so this is the database as it was.
    QString before = dumpDatabase(dir.databaseFile());
    dir.db().close();

    QVERIFY(test::reported(UpgradeCodes(package)));
    // A successful upgrade shows no message at all; on failure the texts are printed.
    QVERIFY2(ui.messages().isEmpty(), qPrintable(ui.texts().join(QLatin1Char('\n'))));

    // What the next start reads.
    for (const QString &table : schema::codeTables())
        QCOMPARE(codeRows(dir.databaseFile(), table), codeRows(package, table));
    // Index 1 is the row with z_bm '2'; the integer columns z_dj and z_sfky come back as the
    // strings "2" and "0", since codeRows turns every value into text.
    QCOMPARE(codeRows(dir.databaseFile(), QStringLiteral("T_DM_GRJBXX00_JSFS")).at(1),
             QStringList({QStringLiteral("2"), QStringLiteral("择优晋升"), QStringLiteral("ZYJS"), QStringLiteral("9"),
                          QStringLiteral("2"), QStringLiteral("0")}));
    // The code is gone from the database although records still carry it.
    QCOMPARE(dir.scalar(QStringLiteral("select count(*) from T_DM_GRJBXX00_XB where z_bm = '2'")).toInt(), 0);
    QCOMPARE(dir.scalar(QStringLiteral("select z_mc from T_DM_GRJBXX00_SBJB where z_bm = '5'")).toString(),
             QStringLiteral("员级"));

    // Everything but the fifteen tables as it was, the records included.
    auto withoutCodeTables = [](QString dump) {
        // Cuts each code table's section from a dump, so what remains is every other table,
        // records included, and the two tables created in the package.
        for (const QString &table : schema::codeTables()) {
            const qsizetype from = dump.indexOf(QStringLiteral("== %1\n").arg(table));
            // Searching from from + 3 skips this section's own "== " header; when no later header
            // exists, to is -1 and the cut runs to the end of the dump.
            const qsizetype to = dump.indexOf(QStringLiteral("== "), from + 3);
            dump.remove(from, (to < 0 ? dump.size() : to) - from);
        }
        return dump;
    };
    QCOMPARE(withoutCodeTables(dumpDatabase(dir.databaseFile())), withoutCodeTables(before));
    // Records with the deleted code keep it after the upgrade.
    QCOMPARE(dir.scalar(QStringLiteral("select count(*) from grjbxx00 where z_xb = 2")).toInt(), womenBefore);
}

void TestCodeUpgrade::upsertMatchesCodesExactly()
{
    test::TestAppDir dir;
    test::TestUi ui;
    const QString package = packageOf(dir);
    // The longer code comes first and the shorter one is new: a prefix match
    // would take the longer code's row for the shorter one.
    alter(package, {
                       QStringLiteral("delete from T_DM_GRJBXX00_CSZY where z_bm in ('01', '0101')"),
                       QStringLiteral("insert into T_DM_GRJBXX00_CSZY values ('0101', '机械工程', 'JXGC', '01', 2, 1)"),
                       QStringLiteral("insert into T_DM_GRJBXX00_CSZY values ('01', '工程技术', 'GCJS', '', 1, 1)"),
                   });
    // The database now lacks '01' while holding '0101', so '01' is new and comes after the longer
    // code in the package.
    dir.exec(QStringLiteral("delete from T_DM_GRJBXX00_CSZY where z_bm = '01'"));
    dir.db().close();

    QVERIFY(test::reported(UpgradeCodes(package)));
    QCOMPARE(dir.scalar(QStringLiteral("select z_mc from T_DM_GRJBXX00_CSZY where z_bm = '0101'")).toString(),
             QStringLiteral("机械工程"));
    QCOMPARE(dir.scalar(QStringLiteral("select z_mc from T_DM_GRJBXX00_CSZY where z_bm = '01'")).toString(),
             QStringLiteral("工程技术"));
    // The whole table ends up as the package has it, both codes with their own names.
    QCOMPARE(codeRows(dir.databaseFile(), QStringLiteral("T_DM_GRJBXX00_CSZY")),
             codeRows(package, QStringLiteral("T_DM_GRJBXX00_CSZY")));
}

// statements edit the package, garbage overwrites it with bytes that are no database, and named is
// text the shown hint and error.log must both contain.
void TestCodeUpgrade::refusedPackageChangesNothing_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("garbage");
    QTest::addColumn<QString>("named");

    QTest::newRow("last table missing") << QStringList{QStringLiteral("drop table T_DM_GRJBXX00_SBJB")} << false
                                        << QStringLiteral("T_DM_GRJBXX00_SBJB");
    QTest::newRow("column missing") << QStringList{QStringLiteral("alter table T_DM_GRJBXX00_GZDW drop column z_sfky")}
                                    << false << QStringLiteral("z_sfky");
    QTest::newRow("row without a code")
        << QStringList{QStringLiteral("drop table T_DM_GRJBXX00_JSFS"),
                       QStringLiteral("create table T_DM_GRJBXX00_JSFS (z_bm, z_mc, z_pym, z_sjbm, z_dj, z_sfky)"),
                       QStringLiteral("insert into T_DM_GRJBXX00_JSFS values ('1', '正常晋升', 'ZCJS', '', 1, 1)"),
                       QStringLiteral("insert into T_DM_GRJBXX00_JSFS values (null, '无', 'W', '', 1, 1)")}
        << false << QStringLiteral("T_DM_GRJBXX00_JSFS");
    // No statements: the package is replaced outright, so the message can only name the file.
    QTest::newRow("no database") << QStringList{} << true << QStringLiteral("codes.psc");

    // A package is read as data: stored tables only, a bounded number of
    // rows, values their columns take.
    QTest::newRow("view of endless rows")
        << QStringList{"drop table T_DM_GRJBXX00_ZCCJ", "create view T_DM_GRJBXX00_ZCCJ as with recursive r(n) as "
                                                        "(select 1 union all select n + 1 from r) select n as z_bm, "
                                                        "'x' as z_mc, 'x' as z_pym, '' as z_sjbm, 1 as z_dj, "
                                                        "1 as z_sfky from r"}
        << false << "T_DM_GRJBXX00_ZCCJ: 代码包中没有这个数据表";
    // Rebuilds T_DM_GRJBXX00_DWXZ as a create-as-select copy, which carries none of the original
    // table's constraints or keys, so the values stored next are not held back by them.
    const QStringList untyped = {"create table t as select * from T_DM_GRJBXX00_DWXZ", "drop table T_DM_GRJBXX00_DWXZ",
                                 "alter table t rename to T_DM_GRJBXX00_DWXZ"};
    // Codes from 100 up are added to the rows already there, so the table ends up past the
    // 200000-row bound.
    QTest::newRow("too many rows") << untyped
                                          + QStringList{"insert into T_DM_GRJBXX00_DWXZ (z_bm) with recursive "
                                                        "r(n) as (select 100 union all select n + 1 from r "
                                                        "limit 200000) select n from r"}
                                   << false << "T_DM_GRJBXX00_DWXZ: 代码超过200000行";
    // The name becomes 101 copies of one character, one past the 100-character bound in the
    // message.
    QTest::newRow("name past its bound")
        << untyped + QStringList{"update T_DM_GRJBXX00_DWXZ set z_mc = printf('%.101c', '国') where z_bm = '2'"}
        << false << "T_DM_GRJBXX00_DWXZ 编码 2: z_mc超过100个字符";
    // Every row gets a word as its level; the message reports the first one, code 1.
    QTest::newRow("level as a word") << untyped + QStringList{"update T_DM_GRJBXX00_DWXZ set z_dj = '一'"} << false
                                     << "T_DM_GRJBXX00_DWXZ 编码 1: z_dj不是整数";
    QTest::newRow("generated column") << QStringList{"alter table T_DM_GRJBXX00_XB drop column z_sfky",
                                                     "alter table T_DM_GRJBXX00_XB add column z_sfky integer as (1)"}
                                      << false << "T_DM_GRJBXX00_XB: 含有计算字段z_sfky";
}

void TestCodeUpgrade::refusedPackageChangesNothing()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, garbage);
    QFETCH(QString, named);

    test::TestAppDir dir(30);
    test::TestUi ui;
    // Built from the fixture database, then edited so the package differs from it before each
    // case's own statements.
    const QString package = packageOf(dir);
    // The first table upgraded differs, so a half-done upgrade would show.
    alter(package, QStringList{QStringLiteral("delete from T_DM_GRJBXX00_ZCCJ where z_bm = '1'"),
                               QStringLiteral("update T_DM_GRJBXX00_CSZY set z_mc = 'x'")}
                       + statements);
    // Overwritten after alter, so this case's package holds only the written bytes, which begin
    // with a ZIP signature.
    if (garbage) {
        QFile f(package);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("PK\x03\x04 not a database at all");
    }
    const QString before = dumpDatabase(dir.databaseFile());
    dir.db().close();

    ContinueFlag = 1;
    // The upgrade must report failure for every row.
    QVERIFY(!test::reported(UpgradeCodes(package)));
    QCOMPARE(dumpDatabase(dir.databaseFile()), before);
    // The refusal clears the flag that was set to 1 before the call.
    QCOMPARE(ContinueFlag.load(), 0);
    const auto messages = ui.messages();
    // First the error caption with "更新失败", then a hint saying no code was changed and naming the
    // cause.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.at(0).text, QStringLiteral("更新失败"));
    QCOMPARE(messages.at(0).caption, QStringLiteral("错误"));
    QVERIFY(messages.at(1).text.startsWith(QStringLiteral("代码未作任何更改。")));
    QVERIFY2(messages.at(1).text.contains(named), qPrintable(messages.at(1).text));
    QCOMPARE(messages.at(1).caption, QStringLiteral("提示"));
    // error.log is read as GBK text and must also name the cause.
    QVERIFY(readGbkLines(dir.file(QStringLiteral("error.log"))).join(QLatin1Char('\n')).contains(named));
}

void TestCodeUpgrade::exportThenUpgradeThroughTheCliIsANoOp()
{
    test::TestAppDir dir(20);
    // Closed so the command-line tool is the only user of the database file.
    dir.db().close();
    const QString package = dir.file(QStringLiteral("out.psc"));
    QCOMPARE(runCli(dir.path(), {QStringLiteral("export-codes"), package}), 0);
    const QString before = dumpDatabase(dir.databaseFile());
    // Upgrading from a package exported from the same database changes no row of any table.
    QCOMPARE(runCli(dir.path(), {QStringLiteral("upgrade-codes"), package}), 0);
    QCOMPARE(dumpDatabase(dir.databaseFile()), before);

    alter(package, {QStringLiteral("drop table T_DM_GRJBXX00_XW")});
    QString errors;
    // A package missing a code table makes the tool exit with 1 and print the error in the
    // "caption: text" form.
    QCOMPARE(runCli(dir.path(), {QStringLiteral("upgrade-codes"), package}, &errors), 1);
    QVERIFY2(errors.contains(QStringLiteral("错误: 更新失败")), qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("T_DM_GRJBXX00_XW")), qPrintable(errors));
    QCOMPARE(dumpDatabase(dir.databaseFile()), before);
    // A refused upgrade leaves no .part file beside the package.
    QVERIFY(!QFile::exists(package + QStringLiteral(".part")));
}

QTEST_GUILESS_MAIN(TestCodeUpgrade)
#include "tst_codeupgrade.moc"
