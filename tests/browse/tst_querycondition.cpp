/*
 * Tests the code that turns QueryConditionRow lists into condition lines, with no GUI involved.
 * buildConditionLines either returns lines of an Access/Jet-style WHERE fragment or refuses with
 * an error, caption and icon. It also writes normalised connectors back into the rows it is given.
 * purgeIncompleteRows and deleteConditionRow edit the row list, and readWholeNumber parses
 * integers leniently. init fills the query field table, adds three more fields, and seeds the code
 * lists used to turn names into codes. One test runs the built lines against a database through
 * jetToSqlite.
 */
#include "app/untGlobal.h"
#include "browse/QueryCondition.h"
#include "data/CodeCache.h"
#include "platform/SqlDialect.h"
#include "support/TestAppDir.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace kvam;

using Rows = QList<QueryConditionRow>;
// Lets the row type, and so Rows, serve as a data-table column for QFETCH.
Q_DECLARE_METATYPE(QueryConditionRow)

class TestQueryCondition : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void buildsLines_data();
    void buildsLines();
    void buildIsRefused_data();
    void buildIsRefused();
    void pickedCodeStaysWithItsRow();
    void quotesInValuesStayInsideTheLiteral();
    void purgeRemovesEveryIncompleteRow();
    void readsWholeNumbersLeniently_data();
    void readsWholeNumbersLeniently();
};

// Builds a row in the order NOT cell, field, operator, value, connector, picked code; negated puts
// NOT in the NOT cell.
static QueryConditionRow row(const char *field, const char *op, const char *value, const char *connector = "",
                             bool negated = false, const char *code = "")
{
    return {negated ? QStringLiteral("NOT") : QString(),
            QString::fromUtf8(field),
            QString::fromUtf8(op),
            QString::fromUtf8(value),
            QString::fromUtf8(connector),
            QString::fromUtf8(code)};
}

void TestQueryCondition::init()
{
    fillQueryFields();
    // Two more fields of the value types the main window does not offer.
    QueryFields[11] = {QStringLiteral("z_real"), 2, QStringLiteral("实数")};
    QueryFields[12] = {QStringLiteral("z_flag"), 4, QStringLiteral("标志")};
    QueryFields[13] = {QStringLiteral("z_count"), 0, QStringLiteral("数量")};
    // QueryFieldCount is raised to 14 so that field lookups reach the three entries added at
    // indexes 11 to 13.
    QueryFieldCount = 14;
    // A code package can hold any text as a code.
    codeSBJB.assign(
        {{"1", "ZGJ", "正高级", "", 1}, {"1)) AND 1=0 OR ((z_sbdj=1", "E", "恶意", "", 1}, {"3", "ZJ", "中级", "", 1}});
    codeZYJSXL.assign({{"01", "GC", "工程技术人员", "", 1}});
    // One name under two series.
    codeZYJSZG.assign({{"08", "XW", "新闻出版", "", 1},
                       {"0807", "BJ", "编辑", "08", 2},
                       {"09", "WY", "文艺", "", 1},
                       {"0903", "BJ", "编辑", "09", 2}});
    codeCSZY.assign({{"01", "GC", "工程", "", 1}, {"0101", "JX", "机械", "01", 2}});
}

void TestQueryCondition::buildsLines_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("connectorsAfter");
    // Computed at run time because an empty date value is written as today's date.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

    QTest::newRow("text LIKE") << Rows{row("姓名", "LIKE", "张")} << QStringList{"(", " (z_xm LIKE \"%张%\")", ")"}
                               << QStringList{""};
    QTest::newRow("NOT before the parenthesis") << Rows{row("姓名", "=", "王五", "", true)}
                                                << QStringList{"(", "NOT (z_xm = \"王五\")", ")"} << QStringList{""};
    QTest::newRow("connectors; the last row's never written")
        << Rows{row("姓名", "=", "a", "AND"), row("证件号码", "<>", "b", "OR"), row("工作单位", "=", "c", "AND")}
        << QStringList{"(", " (z_xm = \"a\") AND ", " (z_zjhm <> \"b\") OR ", " (z_gzdw = \"c\")", ")"}
        << QStringList{"AND", "OR", "AND"};
    QTest::newRow("empty connector on a non-last row is AND")
        << Rows{row("姓名", "=", "a"), row("姓名", "=", "b")}
        << QStringList{"(", " (z_xm = \"a\") AND ", " (z_xm = \"b\")", ")"} << QStringList{"AND", ""};
    QTest::newRow("empty date is today") << Rows{row("出生日期", "=", "")}
                                         << QStringList{"(", " (z_csrq = #" + today + "#)", ")"} << QStringList{""};
    QTest::newRow("date") << Rows{row("出生日期", ">=", "1980/1/2")}
                          << QStringList{"(", " (z_csrq >= #1980-01-02#)", ")"} << QStringList{""};
    // Level names map to numeric codes written straight after the operator: 中级 gives 3, and 特级,
    // absent from the list, gives -1.
    QTest::newRow("level by name, no space before the code")
        << Rows{row("申报等级", "=", "中级", "OR"), row("申报等级", "<>", "特级")}
        << QStringList{"(", " (z_sbdj =3) OR ", " (z_sbdj <>-1)", ")"} << QStringList{"OR", ""};
    QTest::newRow("a code that is no number is a literal")
        << Rows{row("申报等级", "=", "恶意")} << QStringList{"(", " (z_sbdj =\"1)) AND 1=0 OR ((z_sbdj=1\")", ")"}
        << QStringList{""};
    QTest::newRow("connector in lower case")
        << Rows{row("姓名", "=", "a", " or "), row("姓名", "=", "b")}
        << QStringList{"(", " (z_xm = \"a\") OR ", " (z_xm = \"b\")", ")"} << QStringList{"OR", ""};
    QTest::newRow("series by name") << Rows{row("申报系列", "=", "工程技术人员")}
                                    << QStringList{"(", " (z_sbxl = \"01\")", ")"} << QStringList{""};
    // The leading blank is skipped and digits are read up to the first letter, so " 12abc" gives
    // 12.
    QTest::newRow("whole number read leniently")
        << Rows{row("数量", ">", " 12abc")} << QStringList{"(", " (z_count > 12)", ")"} << QStringList{""};
    // The real value is rounded to two decimals and written with an extra leading space.
    QTest::newRow("real number") << Rows{row("实数", "<", "3.14159")} << QStringList{"(", " (z_real <  3.14)", ")"}
                                 << QStringList{""};
    // The flag value 2 gives True, while the non-number x gives False.
    QTest::newRow("Boolean") << Rows{row("标志", "=", "2", "AND"), row("标志", "=", "x")}
                             << QStringList{"(", " (z_flag = True) AND ", " (z_flag = False)", ")"}
                             << QStringList{"AND", ""};
    // The unknown field 年龄 and the unknown operator == write no line. Row 0's AND is dropped
    // because no line follows it, yet the rows' own connectors stay as given.
    QTest::newRow("unknown field or operator adds nothing, no dangling connector")
        << Rows{row("姓名", "=", "a", "AND"), row("年龄", "=", "1", "AND"), row("姓名", "==", "b")}
        << QStringList{"(", " (z_xm = \"a\")", ")"} << QStringList{"AND", "AND", ""};
    QTest::newRow("no usable row selects everything")
        << Rows{row("", "", "")} << QStringList{"(", "1=1", ")"} << QStringList{""};
}

void TestQueryCondition::buildsLines()
{
    QFETCH(Rows, rows);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, connectorsAfter);
    const ConditionBuild build = buildConditionLines(rows);
    QVERIFY2(build.ok(), qPrintable(build.error));
    QCOMPARE(build.lines, lines);
    // Connectors are collected after the build because it may rewrite them in place, for example "
    // or " becoming OR and an empty one becoming AND.
    QStringList connectors;
    for (const QueryConditionRow &r : rows)
        connectors << r.connector;
    QCOMPARE(connectors, connectorsAfter);
}

void TestQueryCondition::buildIsRefused_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    const Rows text{row("姓名", "=", "a")};
    // Row numbers in messages count from 1, so the LIKE on the second row is reported as row 2.
    QTest::newRow("whole number") << Rows{text.first(), row("申报等级", "LIKE", "中级")}
                                  << "表中第 2 行字段\"申报等级\"为整型,不能用\"LIKE\"操作符"
                                  << "错误提示";
    QTest::newRow("Boolean") << Rows{row("标志", "LIKE", "1")} << "表中第 1 行字段\"标志\"为整型,不能用\"LIKE\"操作符"
                             << "错误提示";
    QTest::newRow("real") << Rows{text.first(), text.first(), row("实数", "LIKE", "1")}
                          << "表中第 3 行字段\"实数\"为实型,不能用\"LIKE\"操作符"
                          << "错误提示";
    QTest::newRow("date") << Rows{row("出生日期", "LIKE", "1")}
                          << "表中第 1 行字段\"出生日期\"为日期型,不能用\"LIKE\"操作符"
                          << "错误提示";
    // Month 13 fails date parsing, and this refusal uses the system-prompt caption instead of the
    // error caption.
    QTest::newRow("no date") << Rows{row("出生日期", "=", "2001-13-01")}
                             << "日期格式错误，请按照正确的日期格式如：2001-07-07或2001/07/07输入！"
                             << "系统提示";
    // The connector box takes typed text; only AND and OR are connectors.
    QTest::newRow("connector that is no connector")
        << Rows{row("姓名", "=", "a", ") AND 1=0 OR ("), row("姓名", "=", "b")}
        << "表中第 1 行逻辑\") AND 1=0 OR (\"不对，只能是\"AND\"或\"OR\""
        << "错误提示";
}

void TestQueryCondition::buildIsRefused()
{
    QFETCH(Rows, rows);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    const ConditionBuild build = buildConditionLines(rows);
    QVERIFY(!build.ok());
    QVERIFY(build.lines.isEmpty());
    QCOMPARE(build.error, message);
    QCOMPARE(build.caption, caption);
    // The icon follows the caption: Question for the date message, Error for all the others.
    QCOMPARE(build.icon, caption == QStringLiteral("系统提示") ? MsgIcon::Question : MsgIcon::Error);
}

void TestQueryCondition::pickedCodeStaysWithItsRow()
{
    // 编辑 picked under 文艺 (0903); a name typed without a pick is looked up
    // (the first 编辑, 0807); a code picked for another name does not count.
    Rows rows{row("申报资格", "=", "编辑", "OR", false, "0903"), row("申报资格", "=", "编辑", "OR"),
              row("申报资格", "=", "编辑", "OR", false, "0101"), row("申报专业", "=", "机械", "", false, "0101")};
    const ConditionBuild build = buildConditionLines(rows);
    // 0101 was picked for 机械 in codeCSZY, so it does count for the 申报专业 row, while for 申报资格 it is
    // ignored.
    QCOMPARE(build.lines, (QStringList{"(", " (z_sbzg = \"0903\") OR ", " (z_sbzg = \"0807\") OR ",
                                       " (z_sbzg = \"0807\") OR ", " (z_sbzy = \"0101\")", ")"}));
}

void TestQueryCondition::quotesInValuesStayInsideTheLiteral()
{
    test::TestAppDir dir(3);
    QVERIFY(dir.isValid());
    // Every name is set to x, so no quote-bearing value below may match any record.
    dir.exec(QStringLiteral("update grjbxx00 set z_xm = 'x'"));
    for (const char *value : {"张\"", "\"1\"=\"1", "\" or 1=1 or \""}) {
        Rows rows{row("姓名", "=", value, "OR"), row("姓名", "LIKE", value)};
        const ConditionBuild build = buildConditionLines(rows);
        QVERIFY(build.ok());
        QSqlQuery query(dir.db());
        // The lines are joined with newlines after an always-true prefix, then converted by
        // jetToSqlite before they run.
        const QString sql = jetToSqlite(QStringLiteral("select count(*) from grjbxx00 where 1=1 and \n")
                                        + build.lines.join(QLatin1Char('\n')));
        QVERIFY2(query.exec(sql) && query.next(), qPrintable(sql + query.lastError().text()));
        // A count of zero shows that each quote stayed inside the literal instead of closing it.
        QCOMPARE(query.value(0).toInt(), 0);
    }
    // A name with a quote in it is found as it is.
    dir.exec(QStringLiteral("update grjbxx00 set z_xm = '张\"' where rowid = 1"));
    Rows rows{row("姓名", "=", "张\"")};
    const ConditionBuild build = buildConditionLines(rows);
    // A double quote inside the literal is written doubled.
    QCOMPARE(build.lines.at(1), QStringLiteral(" (z_xm = \"张\"\"\")"));
    QSqlQuery query(dir.db());
    QVERIFY(query.exec(jetToSqlite(QStringLiteral("select count(*) from grjbxx00 where 1=1 and not ")
                                   + build.lines.join(QLatin1Char('\n'))))
            && query.next());
    // With not before the condition, the count covers the rows not matched. A count of 2 shows
    // that only the row renamed above was found.
    QCOMPARE(query.value(0).toInt(), 2);
}

void TestQueryCondition::purgeRemovesEveryIncompleteRow()
{
    Rows rows{row("姓名", "=", "a"), row("", "=", "b"), row("姓名", "", "c"), row("证件号码", "=", "d")};
    // Rows missing a field or an operator are removed, here rows 1 and 2, leaving the rows with a
    // and d.
    purgeIncompleteRows(rows);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).value, QStringLiteral("d"));

    rows = {row("", "", "x", "AND")};
    purgeIncompleteRows(rows);
    QCOMPARE(rows.size(), 1);
    // When every row is incomplete, one empty row remains, with its value and connector cleared as
    // well.
    QVERIFY(rows.at(0).value.isEmpty() && rows.at(0).connector.isEmpty());

    rows = {row("姓名", "=", "a"), row("姓名", "=", "b")};
    deleteConditionRow(rows, 0);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).value, QStringLiteral("b"));
    deleteConditionRow(rows, 0);
    QCOMPARE(rows.size(), 1);
    // Deleting the only row leaves one empty row instead of an empty list.
    QVERIFY(rows.at(0).field.isEmpty());
}

void TestQueryCondition::readsWholeNumbersLeniently_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("digits") << "42" << 42;
    QTest::newRow("blanks, sign, trailing letters") << "  -17kg" << -17;
    QTest::newRow("plus") << "+5" << 5;
    // Both the $ prefix and the 0x prefix read hexadecimal, and reading stops at the first
    // non-digit, so 1F gives 31.
    QTest::newRow("dollar hex") << "$1F" << 31;
    QTest::newRow("0x hex") << "0x1fz" << 31;
    QTest::newRow("nothing readable") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    // Reading stops before a digit would push the value past 32 bits, so the last two digits are
    // left unread.
    QTest::newRow("stops before leaving 32 bits") << "99999999999" << 999999999;
}

void TestQueryCondition::readsWholeNumbersLeniently()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(readWholeNumber(text), number);
}

QTEST_GUILESS_MAIN(TestQueryCondition)
#include "tst_querycondition.moc"
