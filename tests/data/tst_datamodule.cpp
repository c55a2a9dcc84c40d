/*
 * Exercises TDataM from startup to shutdown against seeded TestAppDir databases. DataModuleCreate
 * loads the DisplayNames map and the code arrays such as codeMZ and codeGZDW; with a missing
 * database it instead reports each failed step and asks for termination. OpenGrxxTable reads
 * querycon.sql, keeps the query text in grxxLines and fills the GrxxQueryModel that qryGrxx
 * returns, which pages rows, writes flags and deletes records. Each test creates its own TestUi,
 * directory and module, and calls DataModuleCreate before OpenGrxxTable. ExportAll, DisplayNames
 * and the code arrays are globals shared across tests.
 */
#include "app/untGlobal.h"
#include "data/CodeCache.h"
#include "data/GrxxQueryModel.h"
#include "data/Hashes.h"
#include "data/untDataM.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QTest>

using namespace kvam;

class TestDataModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void displayNamesAreTrimmedAndTheLaterRowWins();
    void missingDatabaseReportsEveryStepAndEnds();
    void emptyConditionGivesAllColumnsCaptioned();
    void conditionLinesFollowTheFixedText();
    void conditionFileMissingOrEmptyFails_data();
    void conditionFileMissingOrEmptyFails();
    void codeCacheLoads();
    void cacheLookups();
    void modelCountsPagesAndWrites();
    void closingFreesTheDatabase();
};

void TestDataModule::displayNamesAreTrimmedAndTheLaterRowWins()
{
    test::TestUi ui;
    test::TestAppDir dir;
    // Padding around the table, field and caption is trimmed. The key joins table name and field
    // name, giving grjbxx00z_extra.
    dir.exec(QStringLiteral("insert into TABLEFIELD_NAME values ('  grjbxx00 ', ' z_extra  ', '  额外  ')"));
    // A second z_xm row, inserted after the seeded one, replaces its caption.
    dir.exec(QStringLiteral("insert into TABLEFIELD_NAME values ('grjbxx00', 'z_xm', '姓名（新）')"));
    TDataM dm;
    dm.DataModuleCreate();
    QVERIFY(!dm.terminationRequested());
    QCOMPARE(DisplayNames.Get(QStringLiteral("grjbxx00z_extra")), QStringLiteral("额外"));
    QCOMPARE(DisplayNames.Get(QStringLiteral("grjbxx00z_xm")), QStringLiteral("姓名（新）"));
    // Unknown keys give an empty string.
    QCOMPARE(DisplayNames.Get(QStringLiteral("grjbxx00z_nothing")), QString());
    QVERIFY(ui.messages().isEmpty());
}

void TestDataModule::missingDatabaseReportsEveryStepAndEnds()
{
    test::TestUi ui;
    test::TestAppDir dir;
    // Removing the database file makes the connection fail.
    QVERIFY(QFile::remove(dir.databaseFile()));
    TDataM dm;
    LogError(dm.DataModuleCreate());
    QVERIFY(dm.terminationRequested());
    // One message per failed step, in order: connection, display-name table, code initialisation.
    QCOMPARE(ui.texts(), QStringList({QStringLiteral("链接数据库失败"), QStringLiteral("无法打开数据表字段名称表"),
                                      QStringLiteral("初始化代码信息时出错，请重新启动程序")}));
    // The failed connection leaves no new empty database file in its place.
    QVERIFY(!QFile::exists(dir.databaseFile()));
}

void TestDataModule::emptyConditionGivesAllColumnsCaptioned()
{
    test::TestUi ui;
    test::TestAppDir dir(3);
    TDataM dm;
    dm.DataModuleCreate();
    // 1=0 matches nothing, so the model is empty but still carries every column.
    dir.writeCondition({QStringLiteral("1=0")});
    // A successful open clears ExportAll. A failed one in conditionFileMissingOrEmptyFails leaves
    // it set.
    ExportAll = true;
    QVERIFY(dm.OpenGrxxTable());
    QVERIFY(!ExportAll);
    const GrxxQueryModel *model = dm.qryGrxx();
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->columnCount(), 45);
    QCOMPARE(model->caption(0), QStringLiteral("标志"));
    QCOMPARE(model->columnName(1), QStringLiteral("z_xm"));
    QCOMPARE(model->caption(1), QStringLiteral("姓名"));
    QCOMPARE(model->columnName(44), QStringLiteral("z_zkbz"));
    // Column 0 is checked above. Every other column must also have a caption, and a blank one
    // names its column in the failure.
    for (int c = 1; c < 45; ++c)
        QVERIFY2(!model->caption(c).isEmpty(), qPrintable(model->columnName(c)));
    QCOMPARE(dm.grxxLines().size(), 83);
    QCOMPARE(dm.grxxLines().at(2), QStringLiteral(" Select \" \", "));
    QCOMPARE(dm.grxxLines().at(79), QStringLiteral(" where 1=1 and "));
    QVERIFY(ui.messages().isEmpty());
}

void TestDataModule::conditionLinesFollowTheFixedText()
{
    test::TestUi ui;
    test::TestAppDir dir(20);
    TDataM dm;
    dm.DataModuleCreate();
    const QString a = dir.scalar(QStringLiteral("select z_xm from grjbxx00 where rowid = 3")).toString();
    // The condition is a LIKE on the third row's name or a number nobody has, so the row count
    // equals the LIKE count alone.
    dir.writeCondition({QStringLiteral("( (z_xm LIKE \"%") + a + QStringLiteral("%\") OR"),
                        QStringLiteral(" (z_zjhm = \"nobody\"))")});
    QVERIFY(dm.OpenGrxxTable());
    // The condition stands in parentheses of its own.
    QCOMPARE(dm.grxxLines().mid(80),
             QStringList({QStringLiteral("("), QStringLiteral("( (z_xm LIKE \"%") + a + QStringLiteral("%\") OR"),
                          QStringLiteral(" (z_zjhm = \"nobody\"))"), QStringLiteral(")")}));
    const int expected =
        dir.scalar(QStringLiteral("select count(*) from grjbxx00 where z_xm like '%%1%'").arg(a)).toInt();
    QVERIFY(expected >= 1);
    QCOMPARE(dm.qryGrxx()->rowCount(), expected);
    // Column 1 is z_xm, so the first row's name contains a.
    QVERIFY(dm.qryGrxx()->value(0, 1).toString().contains(a));
}

void TestDataModule::conditionFileMissingOrEmptyFails_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("查询条件文件querycon.sql中的条件无效（%1），请重新定制查询");
    QTest::newRow("missing") << false << QStringList()
                             << "尚未选定查询条件，请先点“查询定制”选定要查询的记录（勾选“查询全部”则选定全部记录）";
    // A single empty line counts as no condition.
    QTest::newRow("no condition") << true << QStringList{QString()} << invalid.arg("没有条件");
    // Empty parentheses pass the text checks, but the database cannot run them.
    QTest::newRow("builder's empty parentheses")
        << true << QStringList{"(", ")"} << invalid.arg("数据库不能执行此条件");
}

void TestDataModule::conditionFileMissingOrEmptyFails()
{
    QFETCH(bool, write);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    test::TestUi ui;
    test::TestAppDir dir(2);
    TDataM dm;
    dm.DataModuleCreate();
    if (write)
        dir.writeCondition(lines);
    ExportAll = true;
    // On failure the model stays closed, ExportAll is untouched and nothing reaches the UI; the
    // message is held only in failure().
    QVERIFY(!dm.OpenGrxxTable());
    QVERIFY(!dm.isGrxxOpen());
    QVERIFY(ExportAll);
    QVERIFY(ui.texts().isEmpty());
    QCOMPARE(dm.failure().message, message);
}

void TestDataModule::codeCacheLoads()
{
    test::TestUi ui;
    test::TestAppDir dir;
    // Padded code and name; lookup by the number 7 must still find the row and return the trimmed
    // name.
    dir.exec(QStringLiteral("update T_DM_GRJBXX00_MZ set z_bm = '7  ', z_mc = ' 朝鲜族 ' where z_bm = '7'"));
    // A null z_dj reads back as 0.
    dir.exec(QStringLiteral("update T_DM_GRJBXX00_CSZY set z_dj = null where z_bm = '0101'"));
    TDataM dm;
    dm.DataModuleCreate();
    QVERIFY(!dm.terminationRequested());
    QCOMPARE(codeGZDW.size(), 237);
    QCOMPARE(codeZYJSXL.size(), 13);
    for (const TCodeStructure &row : codeZYJSXL)
        QCOMPARE(row.dj, 1);
    const qsizetype i = codeCSZY.indexOfCode(QStringLiteral("0101"));
    QVERIFY(i >= 0);
    QCOMPARE(codeCSZY.at(i).dj, 0);
    QCOMPARE(codeCSZY.at(i).sjbm, QStringLiteral("01"));
    // Rows come in ascending z_bm order, texts trimmed.
    QCOMPARE(codeGZDW.at(0).bm, QStringLiteral("0000000000000000"));
    QCOMPARE(GetCodeNameByInt(7, codeMZ), QStringLiteral("朝鲜族"));
    QCOMPARE(codeMZ.at(codeMZ.indexOfCode(QStringLiteral("7"))).mc, QStringLiteral("朝鲜族"));
}

void TestDataModule::cacheLookups()
{
    // Entries give code, name and level in the first, third and fifth places. 07 and 7 share a
    // numeric value, and two codes share the name 同名.
    TCodeArray table({{QStringLiteral("07"), {}, QStringLiteral("零七"), {}, 1},
                      {QStringLiteral("1"), {}, QStringLiteral("同名"), {}, 1},
                      {QStringLiteral("2"), {}, QStringLiteral("同名"), {}, 1},
                      {QStringLiteral("7"), {}, QStringLiteral("七"), {}, 1}});
    // By number, 7 yields 七 rather than the 零七 of code 07.
    QCOMPARE(GetCodeNameByInt(7, table), QStringLiteral("七"));
    QCOMPARE(GetCodeName(QStringLiteral("07"), table), QStringLiteral("零七"));
    QCOMPARE(GetCodeName(QStringLiteral("7 "), table), QString()); // the code itself is not trimmed
    // With a duplicate name the first code, 1, is returned. An absent name gives the string -1,
    // also for an empty table.
    QCOMPARE(GetCodeByName(QStringLiteral("同名"), table), QStringLiteral("1"));
    QCOMPARE(GetCodeByName(QStringLiteral("没有"), table), QStringLiteral("-1"));
    QCOMPARE(GetCodeName(QStringLiteral("1"), TCodeArray()), QString());
    QCOMPARE(GetCodeByName(QStringLiteral("七"), TCodeArray()), QStringLiteral("-1"));
}

void TestDataModule::modelCountsPagesAndWrites()
{
    test::TestUi ui;
    // 700 records make three pages of 256 rows: 0–255, 256–511 and 512–699.
    test::TestAppDir dir(700);
    TDataM dm;
    dm.DataModuleCreate();
    dir.writeCondition({QStringLiteral(" 1=1 ")});
    QVERIFY(dm.OpenGrxxTable());
    GrxxQueryModel *model = dm.qryGrxx();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 700);
    const int name = model->columnIndex(QStringLiteral("z_xm"));
    const int number = model->columnIndex(QStringLiteral("z_zjhm"));
    // The first page comes with the opening; the others when asked for.
    QVERIFY(model->isRowLoaded(255));
    QVERIFY(!model->isRowLoaded(256));
    // Loads the second and third pages in one call.
    QVERIFY(model->loadRows(256, 699));
    // Rows on the last page and on the first agree with the database.
    for (int row : {699, 0, 300, 511, 512}) {
        const QString zjhm = model->value(row, number).toString();
        QCOMPARE(zjhm, model->zjhm(row));
        QCOMPARE(
            model->value(row, name).toString(),
            dir.scalar(QStringLiteral("select trim(z_xm) from grjbxx00 where z_zjhm = '%1'").arg(zjhm)).toString());
    }
    // Names, not codes.
    const int unit = model->columnIndex(QStringLiteral("z_gzdw"));
    // The model shows the unit's name from T_DM_GRJBXX00_GZDW, not the stored z_gzdw code.
    QCOMPARE(model->value(5, unit).toString(),
             dir.scalar(QStringLiteral("select (select z_mc from T_DM_GRJBXX00_GZDW where z_bm = g.z_gzdw) "
                                       "from grjbxx00 g where z_zjhm = '%1'")
                            .arg(model->zjhm(5)))
                 .toString());

    // The three values set z_shbz, z_psbz and z_zkbz in that order. The empty string is stored as
    // NULL, giving 01NULL.
    QVERIFY(model->setFlags(600, QStringLiteral("0"), QStringLiteral("1"), QString()));
    const QString changed = model->zjhm(600);
    QCOMPARE(dir.scalar(QStringLiteral("select quote(z_shbz) || quote(z_psbz) || quote(z_zkbz) from grjbxx00 "
                                       "where z_zjhm = '%1'")
                            .arg(changed))
                 .toString(),
             QStringLiteral("01NULL"));
    // The model's own copy of the row changes along with the database.
    QCOMPARE(model->value(600, model->columnIndex(QStringLiteral("z_shbz"))).toInt(), 0);

    const QString gone = model->zjhm(10);
    const QString kept = model->zjhm(11);
    // Row 10 given twice removes one record. With row 650 that makes two deletions, 700 down to
    // 698, and row 11 moves up to 10.
    QVERIFY(model->deleteRows({10, 650, 10}));
    QCOMPARE(model->rowCount(), 698);
    QCOMPARE(model->zjhm(10), kept);
    QCOMPARE(dir.scalar(QStringLiteral("select count(*) from grjbxx00")).toInt(), 698);
    QCOMPARE(dir.scalar(QStringLiteral("select count(*) from grjbxx00 where z_zjhm = '%1'").arg(gone)).toInt(), 0);
}

void TestDataModule::closingFreesTheDatabase()
{
    test::TestUi ui;
    test::TestAppDir dir(2);
    TDataM dm;
    dm.DataModuleCreate();
    dir.writeCondition({QStringLiteral(" 1=1 ")});
    QVERIFY(dm.OpenGrxxTable());
    // Closing drops the connection and empties the model. reconnect and a new open bring both
    // back.
    dm.CloseAllDataSet();
    QVERIFY(!dm.connected());
    QVERIFY(!dm.isGrxxOpen());
    QCOMPARE(dm.qryGrxx()->rowCount(), 0);
    QVERIFY(dm.reconnect());
    QVERIFY(dm.OpenGrxxTable());
    QCOMPARE(dm.qryGrxx()->rowCount(), 2);
}

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
