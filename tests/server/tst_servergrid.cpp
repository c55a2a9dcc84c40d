/*
 * Checks that the desktop data module (TDataM) shows the same grid whether it reads the local file
 * or the server holding a pushed copy. initTestCase fills one program directory with generated
 * rows and ten edge-case rows, then pushes it to a shared test server. init deletes server.conf,
 * so each test starts on the file. open() writes the config back only when the server is wanted.
 * Most tests run the same steps twice, with index 0 on the file and index 1 on the server, then
 * compare what was collected: grid text, locate results, sort orders, code tables, refusal
 * messages, the password prompt, and what happens after a code upgrade.
 */
#include "app/untGlobal.h"
#include "data/CodeCache.h"
#include "data/GrxxQueryModel.h"
#include "data/Hashes.h"
#include "data/RowLoader.h"
#include "data/StatusCodes.h"
#include "data/untDataM.h"
#include "server/ServerCodeVersion.h"
#include "server/ServerConnection.h"
#include "server/ServerImportTarget.h"
#include "server/ServerPassword.h"
#include "server/ServerTransfer.h"
#include "support/TestAppDir.h"
#include "support/TestServer.h"
#include "support/TestUi.h"

#include <QFile>
#include <QTest>
#include <memory>

using namespace kvam;

namespace {

// Connection used only while initTestCase pushes the file. It is removed once its handle has gone
// out of scope.
const QString pushConnection = QStringLiteral("test-server-grid-push");

// What the grid shows of a result: captions, then every row's values (the
// raw values, NULL told from an empty text), in the grid's order.
QStringList gridText(const GrxxQueryModel &model)
{
    QStringList lines;
    QStringList captions;
    // Each caption pairs the column name with its header text, so a difference in either one shows
    // up in the comparison.
    for (int c = 0; c < model.columnCount(); ++c)
        captions << model.columnName(c) + QLatin1Char('=') + model.headerData(c, Qt::Horizontal).toString();
    lines << captions.join(QLatin1Char('|'));
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList values;
        for (int c = 0; c < model.columnCount(); ++c) {
            const QVariant value = model.value(row, c);
            // The marker keeps NULL apart from an empty text: T01's NULL z_xm prints as <NULL>,
            // while T02's '' prints as nothing.
            values << (value.isNull() ? QStringLiteral("<NULL>") : value.toString());
        }
        lines << values.join(QLatin1Char('|'));
    }
    return lines;
}

// Only the keys in row order, so a sort is compared by the order it gives and not by the values
// again.
QStringList keysOf(const GrxxQueryModel &model)
{
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys << model.zjhm(row);
    return keys;
}

} // namespace

// The desktop program's data module and grid on the server show what they
// show on the file for the same data: the same rows, values, order, sorts
// and look-ups.
class TestServerGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void sameGridAsTheFile_data();
    void sameGridAsTheFile();
    void sameCodesAndNamesAsTheFile();
    void refusesAConditionAsTheFileDoes_data();
    void refusesAConditionAsTheFileDoes();
    void asksForAPasswordOnce_data();
    void asksForAPasswordOnce();
    void codeUpgradeElsewhereStopsQueryAndSave();

private:
    // A data module opened on the file, or on the server after writing
    // data/server.conf.
    std::unique_ptr<TDataM> open(bool onServer);

    // Program directory shared by every test; init and open() switch it between file and server by
    // adding or removing server.conf.
    std::unique_ptr<test::TestAppDir> m_dir;
    // Server database created once and reused by every test.
    std::unique_ptr<test::TestServerDatabase> m_server;
};

void TestServerGrid::initTestCase()
{
    KVAM_REQUIRE_TEST_SERVER();
    // Points libpq at a password file that does not exist and drops PGPASSWORD, so no password
    // reaches the server from the environment; asksForAPasswordOnce relies on the prompt being the
    // only source.
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    qunsetenv("PGPASSWORD");
    m_dir = std::make_unique<test::TestAppDir>(60);
    QVERIFY(m_dir->isValid());
    // Beside the generated applicants, what orders differently by another
    // rule: NULL and empty names, names whose GBK order is not their Unicode
    // order, a character GBK lacks, blanks, a lower-case letter, numbers
    // against texts, and every flag value.
    const QStringList rows = {
        "('T01', NULL, NULL, 1, 1)", "('T02', '', 0, NULL, 1)",           "('T03', ' 阿 ', 1, 1, NULL)",
        "('T04', '张三', 1, 0, 0)",  "('T05', '李四', NULL, NULL, NULL)", "('T06', '😀', 1, 1, 1)",
        "('t07', 'wang', 0, 0, 0)",  "('T08', 'Wang', 1, NULL, 0)",       "('T09', '张三', 1, 0, 0)",
        "('T10', '123', 0, 1, 0)",
    };
    // Each literal is one VALUES tuple for the five listed columns. T04 and T09 carry identical
    // values in all of them, so every sort on those columns has a tie that the tie-break must
    // settle the same way on both sides.
    for (const QString &row : rows)
        m_dir->exec(QStringLiteral("INSERT INTO grjbxx00 (z_zjhm, z_xm, z_shbz, z_psbz, z_zkbz) VALUES ") + row);
    // Updated rows keep their place on the file: so must they on the server.
    m_dir->exec(QStringLiteral("UPDATE grjbxx00 SET z_bz = 'changed' WHERE rowid IN (2, 30)"));
    // Created after the file is filled, so the push below copies every row, including the updated
    // ones.
    m_server = std::make_unique<test::TestServerDatabase>();
    QVERIFY(m_server->isValid());
    {
        QSqlDatabase db = m_server->open(pushConnection);
        Failure failure;
        // On failure the failure's message and error text together explain why.
        QVERIFY2(pushToServer(m_dir->databaseFile(), db, failure), qPrintable(failure.message + failure.errorText));
        // The server stores an updated row elsewhere; the grid's order stays.
        QVERIFY(m_server->exec({QStringLiteral("UPDATE grjbxx00 SET z_dh4 = z_dh4 WHERE z_zjhm IN ('T01', 'T05')")}));
    }
    // Called after the block has closed, so no QSqlDatabase copy is still alive when the name is
    // removed.
    QSqlDatabase::removeDatabase(pushConnection);
}

void TestServerGrid::cleanupTestCase()
{
    m_server.reset();
    m_dir.reset();
}

// Without server.conf, a test that never calls open(true) works on the file.
void TestServerGrid::init() { QFile::remove(ServerConfig::fileIn(m_dir->path())); }

std::unique_ptr<TDataM> TestServerGrid::open(bool onServer)
{
    // An empty pointer makes the caller's QVERIFY(dm) fail.
    if (onServer && !m_server->writeConfig(m_dir->path()))
        return {};
    if (!onServer)
        QFile::remove(ServerConfig::fileIn(m_dir->path()));
    auto dm = std::make_unique<TDataM>();
    // DataModuleCreate reports every failure; an empty list means the module opened. Only the
    // first failure is printed.
    const QList<Failure> failures = dm->DataModuleCreate();
    if (!failures.isEmpty()) {
        qWarning("%s: %s", qPrintable(failures.first().message), qPrintable(failures.first().errorText));
        return {};
    }
    return dm;
}

void TestServerGrid::sameGridAsTheFile_data()
{
    // Lines of the condition that writeCondition puts into the query-condition file.
    QTest::addColumn<QStringList>("condition");
    QTest::addColumn<QString>("located");
    // 1=1 selects every row; 张三 matches both T04 and T09, so locating from later start rows can
    // land on either one.
    QTest::newRow("查询全部") << QStringList{" 1=1 "} << QStringLiteral("张三");
    // Double-quoted texts and, in the codes row, #…# dates are the file's syntax. The server run
    // must accept them and select the same rows.
    QTest::newRow("names and flags") << QStringList{
        "(", " (z_xm LIKE \"%a%\") OR (z_xm >= \"张\") OR (z_shbz = 1) OR z_xm IS NULL",
        ")"} << QStringLiteral("wang");
    QTest::newRow("identity numbers") << QStringList{"z_zjhm LIKE \"5301%\" OR z_zjhm > \"T\""}
                                      << QStringLiteral("T09");
    QTest::newRow("codes") << QStringList{"(z_xb = 2) AND (z_csrq >= #1975-01-01#)"} << QStringLiteral("t07");
    // Matches no row: the grid holds only captions, and the locate loop still runs once because of
    // std::max(…, 1).
    QTest::newRow("nothing") << QStringList{"z_zjhm = \"nobody\""} << QStringLiteral("张三");
}

void TestServerGrid::sameGridAsTheFile()
{
    QFETCH(QStringList, condition);
    QFETCH(QString, located);
    test::TestUi ui;
    m_dir->writeCondition(condition);
    // Indexed by the bool onServer: 0 is the file, 1 is the server.
    QStringList grids[2];
    QList<int> found[2];
    for (const bool onServer : {false, true}) {
        const std::unique_ptr<TDataM> dm = open(onServer);
        QVERIFY(dm);
        GrxxQueryModel *model = dm->qryGrxx();
        // Resets to the default order before opening, so nothing left from another test or row
        // affects the first grid.
        model->sortBy(-1, Qt::AscendingOrder);
        QVERIFY2(dm->OpenGrxxTable(), qPrintable(dm->failure().message + dm->failure().errorText));
        // Fetches every row before gridText reads the values.
        QVERIFY(model->loadRows(0, model->rowCount() - 1));
        QStringList &grid = grids[onServer];
        grid << gridText(*model);
        // Located from each row on, as the locate bar searches.
        for (int from = 0; from < std::max(model->rowCount(), 1); from += 7)
            found[onServer] << model->findRow(located, from) << model->findRow(QStringLiteral("T05"), from);
        // Every column sorted both ways, the flag column too.
        for (int column = 0; column < model->columnCount(); ++column) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                QString error;
                // sortBy can refuse and fill error; the refusal text becomes the failure message.
                QVERIFY2(model->sortBy(column, order, &error), qPrintable(error));
                // The order prints as its enum value, 0 for ascending and 1 for descending.
                grid << QStringLiteral("sorted by %1 %2: ").arg(column).arg(order)
                            + keysOf(*model).join(QLatin1Char(' '));
            }
        }
        model->sortBy(-1, Qt::AscendingOrder);
    }
    // Sizes are compared first, then line by line, so a failure names the first differing line
    // instead of dumping both lists.
    QCOMPARE(grids[1].size(), grids[0].size());
    for (qsizetype i = 0; i < grids[0].size(); ++i)
        QCOMPARE(grids[1].at(i), grids[0].at(i));
    QCOMPARE(found[1], found[0]);
    // Neither run may have raised a message box.
    QVERIFY(ui.messages().isEmpty());
}

void TestServerGrid::sameCodesAndNamesAsTheFile()
{
    test::TestUi ui;
    QStringList seen[2];
    for (const bool onServer : {false, true}) {
        const std::unique_ptr<TDataM> dm = open(onServer);
        QVERIFY(dm);
        // The program's imports go where its data is.
        QCOMPARE(importServer().has_value(), onServer);
        QStringList &text = seen[onServer];
        // Each status-code table is read through the module's own connection, then listed as
        // code=name.
        for (const char *table : {"T_DM_GRJBXX00_SHBZ", "T_DM_GRJBXX00_PSBZ", "T_DM_GRJBXX00_ZKBZ"}) {
            QList<QPair<QString, QString>> items;
            QString error;
            QVERIFY2(loadStatusCodes(dm->ADOConnection(), QString::fromLatin1(table), items, &error),
                     qPrintable(error));
            QVERIFY(!items.isEmpty());
            for (const auto &[code, name] : items)
                text << code + QLatin1Char('=') + name;
        }
        // These global code arrays are read after each open, so both runs compare what their own
        // open left in them.
        for (const TCodeArray *codes : {&codeZYJSZG, &codeGZDW, &codeMZ, &codeSXZY}) {
            QVERIFY(!codes->isEmpty());
            for (const TCodeStructure &code : *codes) {
                text << QStringList{code.bm, code.pym, code.mc, code.sjbm, QString::number(code.dj)}.join(u'|');
            }
        }
        // Display names are looked up by table name plus column name.
        text << DisplayNames.Get(QStringLiteral("grjbxx00z_xm")) << DisplayNames.Get(QStringLiteral("grjbxx00z_gzdw"));
    }
    QCOMPARE(seen[1], seen[0]);
    QVERIFY(ui.messages().isEmpty());
}

void TestServerGrid::refusesAConditionAsTheFileDoes_data()
{
    QTest::addColumn<QStringList>("condition");
    // Whether the file run opens the grid with this condition.
    QTest::addColumn<bool>("fileAccepts");
    QTest::newRow("no such column") << QStringList{"(z_nothing = 1)"} << false;
    QTest::newRow("no expression") << QStringList{"z_xm = = 1"} << false;
    // Refused even though its first statement alone would be valid.
    QTest::newRow("a second statement") << QStringList{"(z_xb = 2); delete from grjbxx00"} << false;
    // Means something else on the server: refused there, in the same words.
    QTest::newRow("GLOB") << QStringList{"z_xm GLOB '张*'"} << true;
}

void TestServerGrid::refusesAConditionAsTheFileDoes()
{
    QFETCH(QStringList, condition);
    QFETCH(bool, fileAccepts);
    test::TestUi ui;
    m_dir->writeCondition(condition);
    QString messages[2];
    for (const bool onServer : {false, true}) {
        const std::unique_ptr<TDataM> dm = open(onServer);
        QVERIFY(dm);
        const bool opened = dm->OpenGrxxTable();
        // The server refuses every row; the file opens only where fileAccepts is true.
        QCOMPARE(opened, !onServer && fileAccepts);
        if (!opened)
            QCOMPARE(dm->qryGrxx()->rowCount(), 0);
        messages[onServer] = dm->failure().message;
    }
    const QString start = QStringLiteral("查询条件文件querycon.sql中的条件无效（");
    QVERIFY2(messages[1].startsWith(start), qPrintable(messages[1]));
    // Whole messages are compared only when both sides refuse; for GLOB the file has no refusal
    // message.
    if (!fileAccepts)
        QCOMPARE(messages[1], messages[0]);
}

void TestServerGrid::asksForAPasswordOnce_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QStringList>("expected"); // the messages shown, in order
    const QString asked = QStringLiteral("请输入用户%1在数据库服务器%2上的密码：");
    // The correct password leads to exactly one prompt.
    QTest::newRow("right") << test::TestServerDatabase::clerkPassword() << QStringList{asked};
    QTest::newRow("wrong") << QStringLiteral("not-the-password")
                           << QStringList{asked,
                                          QStringLiteral("链接数据库失败\n用户%1的密码不正确，数据库服务器拒绝连接")};
    // A null QString stands for the user answering with no password.
    QTest::newRow("none") << QString()
                          << QStringList{asked,
                                         QStringLiteral("链接数据库失败\n数据库服务器要求用户%1输入密码，但没有"
                                                        "提供密码（可写入~/.pgpass，或设置环境变量PGPASSWORD）")};
}

void TestServerGrid::asksForAPasswordOnce()
{
    QFETCH(QString, given);
    QFETCH(QStringList, expected);
    const ServerConfig clerk = m_server->clerkConfig();
    {
        QFile conf(ServerConfig::fileIn(m_dir->path()));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // Deliberately leaves out any password setting, so connecting has to ask for one.
        conf.write(QStringLiteral("host=%1\nport=%2\ndbname=%3\nuser=%4\n")
                       .arg(clerk.host())
                       .arg(clerk.port())
                       .arg(clerk.database(), clerk.user())
                       .toUtf8());
    }
    // The clerk needs read rights on the pushed tables for the grid and code look-ups to succeed.
    QVERIFY(m_server->exec({QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(clerk.user())}));
    // Forgets a password kept from an earlier data row, so this row is asked again.
    ServerPassword::reset();
    test::TestUi ui;
    ServerPassword::setQuestion(
        [&ui](const QString &text, const QString &caption) { return ui.password(text, caption); });
    // The queued answer is what the prompt returns.
    ui.queuePassword(given);
    {
        TDataM dm;
        // Failures are only logged here; the outcome is checked through terminationRequested and
        // the messages shown.
        LogError(dm.DataModuleCreate());
        const bool right = given == test::TestServerDatabase::clerkPassword();
        QCOMPARE(dm.terminationRequested(), !right);
        // Only the first expected.size() texts are compared, so later messages do not matter.
        QStringList texts = ui.texts().mid(0, expected.size());
        // %1 becomes the user. %2, where present, becomes host:port/database, for example
        // host:5432/db.
        for (QString &text : expected)
            text =
                text.contains(QLatin1String("%2"))
                    ? text.arg(clerk.user(), clerk.host() + QStringLiteral(":%1/").arg(clerk.port()) + clerk.database())
                    : text.arg(clerk.user());
        QCOMPARE(texts, expected);
        QCOMPARE(ui.messages().first().caption, QStringLiteral("输入密码"));
        if (right) {
            // The code cache's and the grid's own connections use it too:
            // nobody is asked again.
            QCOMPARE(ui.messages().size(), 1);
            m_dir->writeCondition({QStringLiteral(" 1=1 ")});
            QVERIFY2(dm.OpenGrxxTable(), qPrintable(dm.failure().errorText));
            // More rows than the generated ones proves the pushed edge-case rows came through as
            // well.
            QVERIFY(dm.qryGrxx()->rowCount() > 60);
            QVERIFY(!codeMZ.isEmpty());
            // Rows past the first page come through a connection of the
            // loader's own, opened with the password given.
            RowLoader loader(std::make_shared<std::atomic<quint64>>(0));
            RowResult result;
            connect(&loader, &RowLoader::loaded, this, [&](const RowResult &r) { result = r; });
            RowRequest request;
            request.connection = dm.ADOConnection().connectionName();
            request.statement = dm.qryGrxx()->statement();
            request.keyColumn = dm.qryGrxx()->columnIndex(QStringLiteral("z_zjhm"));
            // The keys are looked up in the module's own statement by the key column index,
            // bypassing the grid model.
            request.keys = QStringList{QStringLiteral("T04"), QStringLiteral("T06")};
            loader.load(request);
            QVERIFY2(result.ok, qPrintable(result.error));
            // Column 1 of T06 holds the emoji z_xm; a match shows characters outside the BMP
            // survive the loader's connection.
            QCOMPARE(result.rows.value(QStringLiteral("T06")).value(1).toString(), QStringLiteral("😀"));
            loader.release();
        }
    }
    // Clears the prompt hook and the kept password so later tests connect as if freshly started.
    ServerPassword::setQuestion({});
    ServerPassword::reset();
}

QTEST_MAIN(TestServerGrid)
void TestServerGrid::codeUpgradeElsewhereStopsQueryAndSave()
{
    test::TestUi ui;
    m_dir->writeCondition({QStringLiteral(" 1=1 ")});
    const std::unique_ptr<TDataM> dm = open(true);
    QVERIFY(dm);
    // Succeeds before the upgrade, so the later refusal can only come from the raised code
    // version.
    QVERIFY(dm->OpenGrxxTable());
    {
        QSqlDatabase other = m_server->open(QStringLiteral("upgrader"));
        QString error;
        QVERIFY(other.transaction());
        // Raised in a transaction on a separate connection and committed, so the version change is
        // visible to the module's connection.
        QVERIFY2(ServerCodeVersion::raise(other, &error), qPrintable(error));
        QVERIFY(other.commit());
    }
    // Removed after the block has released the connection.
    QSqlDatabase::removeDatabase(QStringLiteral("upgrader"));
    Failure failure;
    // The open module now sees its codes as out of date, and opening the grid is refused with the
    // restart message.
    QVERIFY(!dm->codesCurrent(failure));
    QVERIFY(!dm->OpenGrxxTable());
    QVERIFY2(dm->failure().message.startsWith(QStringLiteral("代码已由"))
                 && dm->failure().message.endsWith(QStringLiteral("升级，请重新启动程序后再操作")),
             qPrintable(dm->failure().message));
    // A program started after the upgrade works with the new codes.
    const std::unique_ptr<TDataM> later = open(true);
    QVERIFY(later);
    QVERIFY(later->OpenGrxxTable());
}

#include "tst_servergrid.moc"
