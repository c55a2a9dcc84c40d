/*
 * Builds the SQL and column lists of the five summary statistics. m picks the statistic and flag
 * picks the counted column. level picks, through groupColumns and filterColumns, the unit column
 * the rows are grouped by and the one filtered to :p_unit. SummaryColumns, SummaryKeys and
 * SummaryStatement include their optional parts under the same conditions on m, so the select list
 * lines up with the column aliases. OpenSummary prepares, binds and runs the statement, and
 * UnitLevelOf gives the level for a unit code.
 */
#include "reports/SummaryStatistics.h"

#include "platform/SqlDialect.h"

#include <QSqlError>

namespace kvam {

namespace {

QString flagName(ReviewFlag flag) { return flag == ReviewFlag::Psbz ? QStringLiteral("psbz") : QStringLiteral("shbz"); }

// The grouping column G and the filter column W of each unit level.
const char *const groupColumns[] = {"z_yijzgbm", "z_erjzgbm", "z_sanjzgbm", "z_sijzgbm", "z_sijzgbm"};
// At level 4, grouping and filtering use the same column, so all rows share one unit. Level 0 has
// no filter.
const char *const filterColumns[] = {nullptr, "z_yijzgbm", "z_erjzgbm", "z_sanjzgbm", "z_sijzgbm"};

QString nameOf(const QString &table, const QString &column, const QString &alias)
{
    // For example, nameOf("sbjb", "z_sbdj", "sbjb") gives (select z_mc from t_dm_grjbxx00_sbjb
    // where z_bm=z_sbdj) as sbjb.
    return QStringLiteral("(select z_mc from t_dm_grjbxx00_%1 where z_bm=%2) as %3").arg(table, column, alias);
}

} // namespace

QStringList SummaryStatisticNames(ReviewFlag flag)
{
    const QString passed = flag == ReviewFlag::Psbz ? QStringLiteral("评审通过") : QStringLiteral("资格审查通过");
    return {
        QStringLiteral("按单位按申报级别统计%1人数").arg(passed),
        QStringLiteral("按单位按申报级别、晋升方式统计%1人数").arg(passed),
        QStringLiteral("按单位按申报级别、晋升方式、单位性质统计%1人数").arg(passed),
        QStringLiteral("按申报级别分申报系列统计%1人数").arg(passed),
        QStringLiteral("按申报级别分申报系列统计%1人数(不分下级单位)").arg(passed),
    };
}

QList<SummaryColumn> SummaryColumns(int m, ReviewFlag flag)
{
    if (m < 0 || m > 4)
        return {};
    const SummaryColumn unit{QStringLiteral("dwmc"), QStringLiteral("下辖单位名称"), 50};
    // Statistic 4 leaves out the unit column, and its series column widens to 50.
    const SummaryColumn series{QStringLiteral("sbxl"), QStringLiteral("申报系列"), m == 4 ? 50 : 25};
    QList<SummaryColumn> columns;
    if (m < 4)
        columns << unit;
    columns << SummaryColumn{QStringLiteral("sbjb"), m == 4 ? QStringLiteral("申报等级") : QStringLiteral("申报级别"),
                             25};
    if (m == 1 || m == 2)
        columns << SummaryColumn{QStringLiteral("jsfs"), QStringLiteral("晋升方式"), 25};
    if (m == 2)
        columns << SummaryColumn{QStringLiteral("dwxz"), QStringLiteral("单位性质"), 25};
    if (m >= 3)
        columns << series;
    // The flag and count columns close every list; SummaryChartOf reads them from the end.
    columns << SummaryColumn{flagName(flag), QStringLiteral("是否通过"), 25}
            << SummaryColumn{QStringLiteral("sbrs"), QStringLiteral("人数"), 25};
    return columns;
}

std::optional<int> UnitLevelOf(const QSqlDatabase &db, const QString &unitCode)
{
    // These cases return level 0 without querying.
    if (unitCode.isEmpty() || unitCode == QLatin1String("0000000000000000"))
        return 0;
    // The first row in code order whose trimmed code matches, as the cached
    // work-unit table finds it.
    QSqlQuery query(db);
    // By the codes' bytes on the server too, as SQLite orders them.
    const bool onServer = db.driverName() == QLatin1String("QPSQL");
    // trim() matches codes stored with padding, and limit 1 keeps the first in code order.
    query.prepare(QStringLiteral("select z_dj from t_dm_grjbxx00_gzdw where trim(z_bm) = :p_bm order by z_bm%1 limit 1")
                      .arg(onServer ? QStringLiteral(" COLLATE \"C\"") : QString()));
    query.bindValue(QStringLiteral(":p_bm"), unitCode);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toInt();
}

QStringList SummaryKeys(int m, ReviewFlag flag, int level)
{
    if (m < 0 || m > 4 || level < 0 || level > 4)
        return {};
    // For example, m 2 with Psbz at level 1 gives z_psbz, z_sbdj, z_jsfs, z_dwxz, z_erjzgbm.
    QStringList keys = {QStringLiteral("z_") + flagName(flag), QStringLiteral("z_sbdj")};
    if (m == 1 || m == 2)
        keys << QStringLiteral("z_jsfs");
    if (m == 2)
        keys << QStringLiteral("z_dwxz");
    if (m >= 3)
        keys << QStringLiteral("z_sbxl");
    if (m < 4)
        keys << QString::fromLatin1(groupColumns[level]);
    return keys;
}

QString SummaryFilterColumn(int level)
{
    // Level 0 and out-of-range levels give an empty string, so the null at index 0 is never read.
    return level >= 1 && level <= 4 ? QString::fromLatin1(filterColumns[level]) : QString();
}

QString SummaryStatement(int m, ReviewFlag flag, int level)
{
    if (m < 0 || m > 4 || level < 0 || level > 4)
        return {};
    const QString f = flagName(flag);
    const QString g = QString::fromLatin1(groupColumns[level]);
    const QString filter =
        level == 0 ? QString() : QStringLiteral("where %1=:p_unit").arg(QString::fromLatin1(filterColumns[level]));

    QStringList names;
    if (m < 4)
        names << nameOf(QStringLiteral("gzdw"), g, QStringLiteral("dwmc"));
    names << nameOf(QStringLiteral("sbjb"), QStringLiteral("z_sbdj"), QStringLiteral("sbjb"));
    if (m == 1 || m == 2) {
        names << nameOf(QStringLiteral("jsfs"), QStringLiteral("z_jsfs"), QStringLiteral("jsfs"));
    }
    if (m == 2) {
        names << nameOf(QStringLiteral("dwxz"), QStringLiteral("z_dwxz"), QStringLiteral("dwxz"));
    }
    if (m >= 3) {
        names << nameOf(QStringLiteral("zyjszg"), QStringLiteral("z_sbxl"), QStringLiteral("sbxl"));
    }
    // The flag's names come from its own code table. For psbz this is t_dm_grjbxx00_psbz, matched
    // on z_psbz.
    names << nameOf(f, QStringLiteral("z_") + f, f);
    const QString keyList = SummaryKeys(m, flag, level).join(QLatin1Char(','));

    QStringList aliases;
    for (const SummaryColumn &c : SummaryColumns(m, flag))
        aliases << c.alias;

    // SQLite takes no ORDER BY inside the first part of a UNION ALL: the
    // grouped rows carry their place in that order, the total row comes last.
    QStringList lines;
    // The outer select keeps only the aliases, dropping sort_part and sort_row.
    lines << QStringLiteral("select ") + aliases.join(QLatin1Char(',')) + QStringLiteral(" from (");
    lines << QStringLiteral("select") << QLatin1Char(' ') + names.first();
    for (qsizetype i = 1; i < names.size(); ++i)
        lines << QLatin1Char(',') + names.at(i);
    lines << QStringLiteral(", count(*) as sbrs") << QStringLiteral(", 0 as sort_part")
          << QStringLiteral(", row_number() over (order by %1) as sort_row").arg(keyList);
    lines << QStringLiteral("from grjbxx00");
    if (!filter.isEmpty())
        lines << filter;
    lines << QStringLiteral(" group by ") + keyList;
    // The total row must match the grouped part's column count. For m 0, the aliases are dwmc,
    // sbjb, the flag and sbrs, so the loop adds two blanks after the label, and count, 1 and 0
    // follow, six columns in all.
    lines << QStringLiteral("union all") << QStringLiteral("select") << QStringLiteral("\"合计\"");
    for (qsizetype i = 2; i < aliases.size(); ++i)
        lines << QStringLiteral(",\"\"");
    lines << QStringLiteral(", count(*)") << QStringLiteral(", 1") << QStringLiteral(", 0");
    lines << QStringLiteral("from grjbxx00");
    if (!filter.isEmpty())
        lines << filter;
    lines << QStringLiteral(") order by sort_part, sort_row");
    return jetToSqlite(lines.join(QLatin1Char('\n')));
}

bool OpenSummary(QSqlQuery &query, int m, ReviewFlag flag, int level, const QString &unitCode, Failure *failure)
{
    const QString sql = SummaryStatement(m, flag, level);
    QString error;
    if (sql.isEmpty()) {
        // An unknown m or level is reported without touching query.
        error = QStringLiteral("statistic %1 at unit level %2 does not exist").arg(m).arg(level);
    } else if (!query.prepare(sql)) {
        error = query.lastError().text();
    } else {
        // Level 0 statements have no :p_unit, so nothing is bound.
        if (level > 0)
            query.bindValue(QStringLiteral(":p_unit"), unitCode);
        if (query.exec())
            return true;
        error = query.lastError().text();
    }
    // Called on every failure path, so query holds no active result afterwards.
    query.finish();
    if (failure)
        *failure = {QStringLiteral("无法汇总统计"), error};
    return false;
}

} // namespace kvam
