/*
 * Counts the groups of a summary statistic on the server with one GROUP BY query through libpq. It
 * then names each group locally by decoding its codes against a copy of the server's code tables.
 * namedColumns links each result column's alias to its code table and stored column. Rows come
 * back as group names and a count, followed by a total row.
 */
#include "server/ServerSummary.h"

#include "data/CodeDecoder.h"
#include "data/Schema.h"
#include "server/ServerCodeTables.h"

#include <cstdlib>
#include <libpq-fe.h>
#include <memory>

namespace kvam {

namespace {

// Lets a unique_ptr free the PGresult with PQclear, so every return releases it.
struct ResultDeleter {
    void operator()(PGresult *result) const { PQclear(result); }
};

// The code table that names each result column, and the stored column it
// names.
struct NamedColumn {
    const char *alias;
    const char *table;
    const char *column; // nullptr: the group column of the level
};

// The dwmc entry decodes the statistic's last key, the group column of the level; the lookup below
// keeps the last entry whose alias matches.
const NamedColumn namedColumns[] = {
    {"dwmc", "T_DM_GRJBXX00_GZDW", nullptr},    {"sbjb", "T_DM_GRJBXX00_SBJB", "z_sbdj"},
    {"jsfs", "T_DM_GRJBXX00_JSFS", "z_jsfs"},   {"dwxz", "T_DM_GRJBXX00_DWXZ", "z_dwxz"},
    {"sbxl", "T_DM_GRJBXX00_ZYJSZG", "z_sbxl"}, {"psbz", "T_DM_GRJBXX00_PSBZ", "z_psbz"},
    {"shbz", "T_DM_GRJBXX00_SHBZ", "z_shbz"},
};

// A key counts as text unless applicantTable lists it with kind Integer; a name not found there
// also counts as text.
bool isText(const QString &column)
{
    for (const schema::Column &c : schema::applicantTable()) {
        if (c.name == column)
            return c.kind != schema::Kind::Integer;
    }
    return true;
}

// A null text, as the file's driver gives for a name that is NULL.
QVariant nullText() { return QVariant(QMetaType::fromType<QString>()); }

} // namespace

QStringList serverSummaryCodeTables()
{
    QStringList tables;
    for (const NamedColumn &c : namedColumns)
        tables << QString::fromLatin1(c.table);
    return tables;
}

bool RunServerSummary(PGconn *pg, const ServerCodeTables &codes, int m, ReviewFlag flag, int level,
                      const QString &unitCode, SummaryResult &result, Failure &failure)
{
    result = {};
    const QStringList keys = SummaryKeys(m, flag, level);
    auto fail = [&](const QString &error) {
        failure = {QStringLiteral("无法汇总统计"), error};
        return false;
    };
    if (keys.isEmpty())
        return fail(QStringLiteral("statistic %1 at unit level %2 does not exist").arg(m).arg(level));
    const QString group = keys.last();

    // Each result column but the count: its key's place and its decoder.
    const QList<SummaryColumn> columns = SummaryColumns(m, flag);
    // The last of SummaryColumns is the count, so each other column gets a decoder. fields[i] is
    // the position in keys, and so in the query's row, of the value that decoder reads.
    std::vector<CodeDecoder> decoders(size_t(columns.size() - 1));
    std::vector<int> fields(decoders.size());
    for (size_t i = 0; i < decoders.size(); ++i) {
        const QString alias = columns.at(qsizetype(i)).alias;
        const NamedColumn *named = nullptr;
        for (const NamedColumn &c : namedColumns) {
            if (alias == QLatin1String(c.alias))
                named = &c;
        }
        if (!named)
            return fail(QStringLiteral("no code table names %1").arg(alias));
        const QString column = named->column ? QString::fromLatin1(named->column) : group;
        fields[i] = int(keys.indexOf(column));
        QString error;
        // When the column is not among the keys, load is not reached and error stays empty, which
        // gives the not-grouped message.
        if (fields[i] < 0 || !decoders[i].load(codes.handle(), QString::fromLatin1(named->table), column, &error))
            return fail(error.isEmpty() ? QStringLiteral("%1 is not grouped").arg(column) : error);
    }

    QStringList order;
    for (const QString &key : keys)
        order << key + (isText(key) ? QStringLiteral(" COLLATE \"C\"") : QString()) + QStringLiteral(" NULLS FIRST");
    const QString filter = SummaryFilterColumn(level);
    // For keys a,b and filter column f this is SELECT a,b, count(*) FROM grjbxx00 WHERE f = $1
    // GROUP BY a,b ORDER BY ...; with no filter the WHERE part is empty and no parameter is sent.
    const QByteArray sql = QStringLiteral("SELECT %1, count(*) FROM grjbxx00%2 GROUP BY %1 ORDER BY %3")
                               .arg(keys.join(QLatin1Char(',')),
                                    filter.isEmpty() ? QString() : QStringLiteral(" WHERE %1 = $1").arg(filter),
                                    order.join(QLatin1Char(',')))
                               .toUtf8();
    const QByteArray unit = unitCode.toUtf8();
    const char *parameters[] = {unit.constData()};
    const std::unique_ptr<PGresult, ResultDeleter> rows(
        PQexecParams(pg, sql.constData(), filter.isEmpty() ? 0 : 1, nullptr, parameters, nullptr, nullptr, 0));
    if (PQresultStatus(rows.get()) != PGRES_TUPLES_OK)
        return fail(QString::fromUtf8(PQresultErrorMessage(rows.get())));

    const int countField = int(keys.size());
    qint64 total = 0;
    for (int r = 0; r < PQntuples(rows.get()); ++r) {
        QVariantList row;
        for (size_t i = 0; i < decoders.size(); ++i) {
            const int f = fields[i];
            CodeDecoder::Name name;
            if (!PQgetisnull(rows.get(), r, f)) {
                const char *value = PQgetvalue(rows.get(), r, f);
                // A NULL key leaves name.text null, which becomes a null text. Numeric decoders
                // look up the value parsed in base 10; the others look up its raw bytes.
                name = decoders[i].numeric() ? decoders[i].findInteger(std::strtoll(value, nullptr, 10))
                                             : decoders[i].findText(value, PQgetlength(rows.get(), r, f));
            }
            row << (name.text ? QVariant(QString::fromUtf8(name.text, name.size)) : nullText());
        }
        const qint64 count = std::strtoll(PQgetvalue(rows.get(), r, countField), nullptr, 10);
        total += count;
        row << QVariant(count);
        result.rows << row;
    }
    QVariantList totalRow{QStringLiteral("合计")};
    // Between the label and the sum comes one empty text for each column other than the first and
    // the count.
    for (qsizetype i = 2; i < columns.size(); ++i)
        totalRow << QString();
    totalRow << QVariant(total);
    result.rows << totalRow;
    result.columns = columns;
    return true;
}

} // namespace kvam
