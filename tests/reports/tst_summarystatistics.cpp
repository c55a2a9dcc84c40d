/*
 * Tests the non-GUI summary core. OpenSummary runs statistic m (0 to 4) for a review flag, at a
 * unit level and for a unit code, leaving the result in a QSqlQuery. SummaryColumns gives each
 * statistic's labels and widths, and UnitLevelOf gives the level of a unit code. Results are read
 * with resultOf and compared with counts taken independently from the same database. The last test
 * checks the same output through the kvam-cli stats command. Read-only tests share one directory
 * built in initTestCase, while tests that insert or drop data build their own.
 */
#include "reports/SummaryStatistics.h"
#include "support/TestAppDir.h"
#include "support/TestUi.h"

#include <QProcess>
#include <QSet>
#include <QSqlRecord>
#include <QTest>
#include <memory>

using namespace kvam;

// Needed so that ReviewFlag can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(kvam::ReviewFlag)

namespace {

using Rows = QList<QStringList>;

// The whole result, NULL as "<null>".
Rows resultOf(QSqlQuery &query)
{
    Rows rows;
    while (query.next()) {
        QStringList row;
        // NULL is marked explicitly, so it can be told apart from an empty string in the
        // comparisons.
        for (int i = 0; i < query.record().count(); ++i)
            row << (query.value(i).isNull() ? QStringLiteral("<null>") : query.value(i).toString());
        rows << row;
    }
    return rows;
}

// Only the labels are kept, in column order.
QStringList labelsOf(int m, ReviewFlag flag)
{
    QStringList labels;
    for (const SummaryColumn &c : SummaryColumns(m, flag))
        labels << c.label;
    return labels;
}

} // namespace

class TestSummaryStatistics : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void levelOneUnitCountsItsRecordsByTheNextLevel();
    void noUnitCountsEveryRecordByFirstLevelUnit();
    void statisticFourHasNoUnitColumn();
    void everyStatisticAtEveryLevel_data();
    void everyStatisticAtEveryLevel();
    void unitLevels_data();
    void unitLevels();
    void quotesInTheUnitCodeAreJustText_data();
    void quotesInTheUnitCodeAreJustText();
    void aStatementThatCannotRunIsReported();
    void cliPrintsTheResultWithItsLabels();

private:
    // A sample database with synthetic applicants, shared by the tests that
    // only read it.
    std::unique_ptr<test::TestAppDir> m_dir;
};

void TestSummaryStatistics::initTestCase()
{
    // The first argument, 400, is the grand total that noUnitCountsEveryRecordByFirstLevelUnit
    // expects.
    m_dir = std::make_unique<test::TestAppDir>(400, 11);
    QVERIFY(m_dir->isValid());
}

void TestSummaryStatistics::cleanupTestCase() { m_dir.reset(); }

// Eight records are inserted. Seven have first-level unit edu and are grouped by their
// second-level unit, level and flag; the eighth belongs to another unit and is left out.
void TestSummaryStatistics::levelOneUnitCountsItsRecordsByTheNextLevel()
{
    test::TestAppDir dir;
    test::TestUi ui;
    const QString edu = QStringLiteral("1101000000000000");
    const QString north = QStringLiteral("1101100100000000");
    const QString west = QStringLiteral("1101100200000000");
    int n = 0;
    auto add = [&](const QString &yij, const QString &erj, int sbdj, const QVariant &psbz) {
        QSqlQuery q(dir.db());
        q.prepare(QStringLiteral("insert into grjbxx00 (z_zjhm, z_yijzgbm, z_erjzgbm, z_sbdj, z_psbz) "
                                 "values (:p_id, :p_yij, :p_erj, :p_sbdj, :p_psbz)"));
        q.bindValue(QStringLiteral(":p_id"), QStringLiteral("id%1").arg(++n));
        q.bindValue(QStringLiteral(":p_yij"), yij);
        q.bindValue(QStringLiteral(":p_erj"), erj);
        q.bindValue(QStringLiteral(":p_sbdj"), sbdj);
        q.bindValue(QStringLiteral(":p_psbz"), psbz);
        QVERIFY(q.exec());
    };
    add(edu, north, 2, 1);
    add(edu, north, 2, 1);
    add(edu, QString(), 2, 1);
    add(edu, QString(), 2, 1);
    add(edu, north, 3, 0);
    add(edu, west, 1, 1);
    add(edu, west, 1, QVariant());
    add(QStringLiteral("1102000000000000"), QStringLiteral("1102100100000000"), 2, 1);

    QSqlQuery query(dir.db());
    // Level 1 with edu filters on z_yijzgbm and groups by the next level, z_erjzgbm.
    QVERIFY(OpenSummary(query, 0, ReviewFlag::Psbz, 1, edu));
    const QString null = QStringLiteral("<null>");
    // Worked from the inserts. Records 3 and 4 have no second-level unit and give the NULL-named
    // row with count 2. Records 1 and 2 give the other count-2 row. Record 5, with z_psbz 0, is
    // the only failed one. Record 7's NULL flag gives a NULL flag name. The rows are ordered by
    // flag (NULL, then 0, then 1), then by level, with the NULL unit first. The counts add to 7.
    const Rows expected = {
        {QStringLiteral("河西师范学院"), QStringLiteral("正高级"), null, QStringLiteral("1")},
        {QStringLiteral("北岭大学"), QStringLiteral("中级"), QStringLiteral("评审未通过"), QStringLiteral("1")},
        {QStringLiteral("河西师范学院"), QStringLiteral("正高级"), QStringLiteral("评审通过"), QStringLiteral("1")},
        {null, QStringLiteral("副高级"), QStringLiteral("评审通过"), QStringLiteral("2")},
        {QStringLiteral("北岭大学"), QStringLiteral("副高级"), QStringLiteral("评审通过"), QStringLiteral("2")},
        {QStringLiteral("合计"), QString(), QString(), QStringLiteral("7")},
    };
    QCOMPARE(resultOf(query), expected);
    // The core shows no messages itself.
    QVERIFY(ui.messages().isEmpty());
}

void TestSummaryStatistics::noUnitCountsEveryRecordByFirstLevelUnit()
{
    QSqlQuery query(m_dir->db());
    // An empty code maps to level 0: no filter, grouped by first-level unit.
    QVERIFY(OpenSummary(query, 0, ReviewFlag::Psbz, *UnitLevelOf(m_dir->db(), QString()), QString()));
    QCOMPARE(labelsOf(0, ReviewFlag::Psbz), QStringList({QStringLiteral("下辖单位名称"), QStringLiteral("申报级别"),
                                                         QStringLiteral("是否通过"), QStringLiteral("人数")}));
    const Rows rows = resultOf(query);
    QCOMPARE(rows.last().first(), QStringLiteral("合计"));
    QCOMPARE(rows.last().last().toInt(), 400);
    QSet<QString> firstLevel;
    QSqlQuery units(m_dir->db());
    QVERIFY(units.exec(QStringLiteral("select z_mc from t_dm_grjbxx00_gzdw where z_dj = 1")));
    while (units.next())
        firstLevel << units.value(0).toString();
    for (qsizetype i = 0; i + 1 < rows.size(); ++i)
        QVERIFY2(firstLevel.contains(rows.at(i).first()), qPrintable(rows.at(i).join(QLatin1Char(' '))));
}

void TestSummaryStatistics::statisticFourHasNoUnitColumn()
{
    // Statistic 4 leads with level and series and has no unit column.
    QCOMPARE(labelsOf(4, ReviewFlag::Shbz), QStringList({QStringLiteral("申报等级"), QStringLiteral("申报系列"),
                                                         QStringLiteral("是否通过"), QStringLiteral("人数")}));
    QCOMPARE(SummaryColumns(4, ReviewFlag::Shbz).at(1).width, 50);
    QSqlQuery query(m_dir->db());
    // A level-2 code is given, but the statistic still yields four columns per row.
    QVERIFY(OpenSummary(query, 4, ReviewFlag::Shbz, 2, QStringLiteral("1101100100000000")));
    const Rows rows = resultOf(query);
    QVERIFY(rows.size() > 1);
    for (const QStringList &row : rows)
        QCOMPARE(row.size(), 4);
    QSet<QString> levels;
    QSqlQuery names(m_dir->db());
    QVERIFY(names.exec(QStringLiteral("select z_mc from t_dm_grjbxx00_sbjb")));
    while (names.next())
        levels << names.value(0).toString();
    for (qsizetype i = 0; i + 1 < rows.size(); ++i)
        QVERIFY(levels.contains(rows.at(i).first()));
}

// The data table holds 5 statistics × 5 levels × 2 flags = 50 rows.
void TestSummaryStatistics::everyStatisticAtEveryLevel_data()
{
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("level");
    QTest::addColumn<ReviewFlag>("flag");
    for (int m = 0; m <= 4; ++m) {
        for (int level = 0; level <= 4; ++level) {
            for (ReviewFlag flag : {ReviewFlag::Psbz, ReviewFlag::Shbz}) {
                QTest::addRow("m%d L%d %s", m, level, flag == ReviewFlag::Psbz ? "psbz" : "shbz") << m << level << flag;
            }
        }
    }
}

// Counted without the statement: the admitted records, their distinct keys
// and, for the statistics by way of promotion, the names of their ways.
void TestSummaryStatistics::everyStatisticAtEveryLevel()
{
    QFETCH(int, m);
    QFETCH(int, level);
    QFETCH(ReviewFlag, flag);
    // All three arrays are indexed by level, except keysOf, which is indexed by statistic. Level L
    // filters on filterBy[L] and groups by the column one level deeper. Level 4 has no deeper
    // column and groups by its own. For example, m=2, L=1 and Psbz give the keys z_psbz, z_sbdj,
    // z_jsfs, z_dwxz and z_erjzgbm.
    const char *groupBy[] = {"z_yijzgbm", "z_erjzgbm", "z_sanjzgbm", "z_sijzgbm", "z_sijzgbm"};
    const char *filterBy[] = {"", "z_yijzgbm", "z_erjzgbm", "z_sanjzgbm", "z_sijzgbm"};
    const char *keysOf[] = {"", ",z_jsfs", ",z_jsfs,z_dwxz", ",z_sbxl", ",z_sbxl"};
    const QString f = flag == ReviewFlag::Psbz ? QStringLiteral("z_psbz") : QStringLiteral("z_shbz");

    // The busiest unit of the level.
    QString unit;
    QString where;
    if (level > 0) {
        const QString w = QString::fromLatin1(filterBy[level]);
        // Picks the unit with the most records, breaking ties by code, so the test data is as
        // large as possible. Level 0 keeps an empty unit and no filter.
        unit = m_dir
                   ->scalar(QStringLiteral("select %1 from grjbxx00 where %1 <> '' group by %1 "
                                           "order by count(*) desc, %1 limit 1")
                                .arg(w))
                   .toString();
        QVERIFY(!unit.isEmpty());
        // The chosen code must also be recognised as belonging to this level.
        QCOMPARE(UnitLevelOf(m_dir->db(), unit), std::optional<int>(level));
        where = QStringLiteral(" where %1 = '%2'").arg(w, unit);
    }
    const int admitted = m_dir->scalar(QStringLiteral("select count(*) from grjbxx00") + where).toInt();
    const QString keys = f + QStringLiteral(",z_sbdj") + QString::fromLatin1(keysOf[m])
                         + (m < 4 ? QLatin1Char(',') + QString::fromLatin1(groupBy[level]) : QString());
    const int groups =
        m_dir->scalar(QStringLiteral("select count(*) from (select distinct %1 from grjbxx00%2)").arg(keys, where))
            .toInt();

    QSqlQuery query(m_dir->db());
    QVERIFY(OpenSummary(query, m, flag, level, unit));
    const Rows rows = resultOf(query);
    const qsizetype columns = SummaryColumns(m, flag).size();
    // One result row per distinct key tuple, plus the total row.
    QCOMPARE(rows.size(), groups + 1);
    int sum = 0;
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
        QCOMPARE(rows.at(i).size(), columns);
        sum += rows.at(i).last().toInt();
    }
    QStringList total = {QStringLiteral("合计")};
    // The total row's middle cells are empty: columns minus the label and the count.
    for (qsizetype i = 2; i < columns; ++i)
        total << QString();
    total << QString::number(admitted);
    QCOMPARE(rows.last(), total);
    QCOMPARE(sum, admitted);

    if (m == 1 || m == 2) {
        QSet<QString> expected;
        QSqlQuery ways(m_dir->db());
        // The way codes are compared after casting z_bm to integer. Prefixing the filter with g.
        // makes the column unambiguous in the join. replace changes where in place, which is its
        // last use.
        QVERIFY(ways.exec(QStringLiteral("select distinct j.z_mc from grjbxx00 g join t_dm_grjbxx00_jsfs j "
                                         "on cast(j.z_bm as integer) = g.z_jsfs")
                          + where.replace(QStringLiteral(" where "), QStringLiteral(" where g."))));
        while (ways.next())
            expected << ways.value(0).toString();
        QSet<QString> shown;
        const int column = m < 4 ? 2 : 1;
        for (qsizetype i = 0; i + 1 < rows.size(); ++i)
            shown << rows.at(i).at(column);
        // Without this check, two empty sets would pass the comparison with nothing tested.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(shown, expected);
    }
}

void TestSummaryStatistics::unitLevels_data()
{
    QTest::addColumn<QString>("code");
    // The value -1 stands for std::nullopt in the comparison below.
    QTest::addColumn<int>("level"); // -1: no such unit
    QTest::newRow("nothing entered") << QString() << 0;
    QTest::newRow("all units") << QStringLiteral("0000000000000000") << 0;
    QTest::newRow("level 3") << QStringLiteral("1101100120010000") << 3;
    QTest::newRow("unknown") << QStringLiteral("9999000000000000") << -1;
}

void TestSummaryStatistics::unitLevels()
{
    QFETCH(QString, code);
    QFETCH(int, level);
    QCOMPARE(UnitLevelOf(m_dir->db(), code), level < 0 ? std::nullopt : std::optional<int>(level));
}

void TestSummaryStatistics::quotesInTheUnitCodeAreJustText_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("double quote") << QStringLiteral("1101000000000000\" or \"1\"=\"1");
    QTest::newRow("single quote") << QStringLiteral("1101000000000000' or '1'='1");
}

// A code containing quotes runs as plain text. It matches no record, so statistic 2, six columns
// wide, returns only its total row with 0, and no message is shown.
void TestSummaryStatistics::quotesInTheUnitCodeAreJustText()
{
    QFETCH(QString, code);
    test::TestUi ui;
    QSqlQuery query(m_dir->db());
    QVERIFY(OpenSummary(query, 2, ReviewFlag::Psbz, 1, code));
    QCOMPARE(resultOf(query),
             Rows({{QStringLiteral("合计"), QString(), QString(), QString(), QString(), QStringLiteral("0")}}));
    QVERIFY(ui.messages().isEmpty());
}

// A failure fills Failure with a fixed message and the database's error text, shows nothing, and
// leaves the query inactive.
void TestSummaryStatistics::aStatementThatCannotRunIsReported()
{
    test::TestAppDir dir;
    test::TestUi ui;
    QSqlQuery query(dir.db());
    Failure failure;
    // Level 5 lies beyond the five levels the statistics support (0 to 4).
    QVERIFY(!OpenSummary(query, 0, ReviewFlag::Shbz, 5, QString(), &failure));
    QCOMPARE(failure.message, QStringLiteral("无法汇总统计"));
    QVERIFY(!failure.errorText.isEmpty());
    dir.exec(QStringLiteral("drop table t_dm_grjbxx00_sbjb"));
    // Cleared so the second check cannot pass on text left over from the first.
    failure = {};
    // After the level code table is dropped, even level 0 cannot run, and the error names the
    // table.
    QVERIFY(!OpenSummary(query, 0, ReviewFlag::Shbz, 0, QString(), &failure));
    QCOMPARE(failure.message, QStringLiteral("无法汇总统计"));
    QVERIFY2(failure.errorText.contains(QStringLiteral("t_dm_grjbxx00_sbjb")), qPrintable(failure.errorText));
    // The core shows nothing: its caller reports.
    QVERIFY(ui.messages().isEmpty());
    QVERIFY(!query.isActive());
}

// Runs the command-line tool as a separate process on the shared directory, waiting up to 60
// seconds. The output is one line of tab-separated labels, then the rows. The exit code is 0 on
// success, 2 for an unrecognised flag and 1 for an unknown unit.
void TestSummaryStatistics::cliPrintsTheResultWithItsLabels()
{
    auto run = [&](const QStringList &args, QStringList *lines = nullptr) {
        QProcess p;
        p.start(QStringLiteral(KVAM_APP_DIR "/kvam-cli"),
                QStringList{QStringLiteral("--dir"), m_dir->path(), QStringLiteral("stats")} + args);
        p.waitForFinished(60000);
        if (lines)
            *lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return p.exitCode();
    };
    QStringList lines;
    QCOMPARE(run({QStringLiteral("--flag"), QStringLiteral("shbz"), QStringLiteral("--statistic"), QStringLiteral("3"),
                  QStringLiteral("--unit"), QStringLiteral("1101000000000000")},
                 &lines),
             0);
    QCOMPARE(lines.first(), labelsOf(3, ReviewFlag::Shbz).join(QLatin1Char('\t')));
    const int admitted =
        m_dir->scalar(QStringLiteral("select count(*) from grjbxx00 where z_yijzgbm = '1101000000000000'")).toInt();
    // Statistic 3 has five columns, so the total row has four tabs between 合计 and the count.
    QCOMPARE(lines.last(), QStringLiteral("合计\t\t\t\t%1").arg(admitted));
    QCOMPARE(
        run({QStringLiteral("--flag"), QStringLiteral("zkbz"), QStringLiteral("--statistic"), QStringLiteral("0")}), 2);
    QCOMPARE(run({QStringLiteral("--flag"), QStringLiteral("psbz"), QStringLiteral("--statistic"), QStringLiteral("0"),
                  QStringLiteral("--unit"), QStringLiteral("9999000000000000")}),
             1);
}

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestSummaryStatistics)
#include "tst_summarystatistics.moc"
