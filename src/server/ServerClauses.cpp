/*
 * Translates a report's clauses for PostgreSQL. where() strips the fixed "FROM grjbxx00 WHERE"
 * head and hands the rest to ServerCondition. orderBy() rebuilds each sort key from the applicant
 * schema, so that PostgreSQL orders rows as SQLite would.
 */
#include "server/ServerClauses.h"

#include "data/Schema.h"
#include "server/ServerCondition.h"

#include <QRegularExpression>
#include <QStringList>

namespace kvam {

namespace {

const schema::Column *applicantColumn(const QString &name)
{
    for (const schema::Column &c : schema::applicantTable()) {
        // Matched without regard to case, as SQLite matches column names; the schema's own
        // spelling goes into the rebuilt key.
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

} // namespace

QString ServerClauses::where(const QString &sqliteFrom, QString *reason)
{
    static const QRegularExpression from(QStringLiteral(R"(^\s*FROM\s+grjbxx00\s+WHERE\s)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The head must open the string, so a join or another table is refused here.
    const QRegularExpressionMatch match = from.match(sqliteFrom);
    if (!match.hasMatch()) {
        *reason = QStringLiteral("not a condition on grjbxx00: ") + sqliteFrom;
        return {};
    }
    return ServerCondition::translate(sqliteFrom.mid(match.capturedEnd()), reason);
}

QString ServerClauses::orderBy(const QString &sqliteOrderBy, QString *reason)
{
    static const QRegularExpression clause(QStringLiteral(R"(^\s*ORDER\s+BY\s+(.*\S)\s*$)"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression key(QStringLiteral(R"(^\s*(?:grjbxx00\s*\.\s*)?(\w+)(?:\s+(ASC|DESC))?\s*$)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = clause.match(sqliteOrderBy);
    if (!match.hasMatch()) {
        *reason = QStringLiteral("not an ORDER BY clause: ") + sqliteOrderBy;
        return {};
    }
    QStringList keys;
    // Each comma-separated key must be a bare column name, optionally qualified and with a
    // direction, as in "grjbxx00.NAME DESC"; an expression is refused.
    for (const QString &part : match.captured(1).split(QLatin1Char(','))) {
        const QRegularExpressionMatch k = key.match(part);
        const schema::Column *column = k.hasMatch() ? applicantColumn(k.captured(1)) : nullptr;
        if (!column) {
            *reason = QStringLiteral("not a column of grjbxx00 to order by: ") + part.trimmed();
            return {};
        }
        // A missing direction counts as ascending. Text keys get collation "C", which compares
        // bytes as SQLite's default does. NULLS FIRST ascending and NULLS LAST descending keep
        // NULL the least value, so "NAME" on a text column becomes "grjbxx00.NAME COLLATE "C"
        // NULLS FIRST".
        const bool descending = k.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        // SQLite's NULL is the least value either way.
        keys << QStringLiteral("grjbxx00.") + column->name
                    + (column->kind == schema::Kind::Integer ? QString() : QStringLiteral(" COLLATE \"C\""))
                    + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
    }
    return keys.join(QStringLiteral(", "));
}

} // namespace kvam
