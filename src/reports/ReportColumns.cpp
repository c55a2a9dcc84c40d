/*
 * Assembles the Jet statements of the applicant reports from a span of SelectColumn entries: the
 * select items, the fixed FROM grjbxx00, the caller's where text and condition lines and an
 * optional order by, each piece on its own CRLF-joined line. It also maps column names to their
 * display headings.
 */
#include "reports/ReportColumns.h"

#include "data/Hashes.h"

namespace kvam {

namespace {

const QString lineBreak = QStringLiteral("\r\n");

QString fromClause(const QString &where, const QStringList &conditionLines)
{
    // A where of " where 1=1 and " with the lines ["a=1"] gives "FROM grjbxx00", " where 1=1 and "
    // and "a=1" joined by CRLF.
    return (QStringList{QStringLiteral("FROM grjbxx00"), where} + conditionLines).join(lineBreak);
}

} // namespace

QStringList reportColumnNames(std::span<const SelectColumn> columns)
{
    QStringList names;
    for (const SelectColumn &c : columns)
        names << QString::fromLatin1(c.column);
    return names;
}

QString reportStatement(std::span<const SelectColumn> columns, const QString &where, const QStringList &conditionLines,
                        const QString &orderBy)
{
    QStringList items;
    for (const SelectColumn &c : columns)
        items << selectItem(c);
    QStringList lines{QStringLiteral("Select"), items.join(QLatin1Char(',')), fromClause(where, conditionLines)};
    // An empty orderBy adds no line, so the statement ends with the last condition line.
    if (!orderBy.isEmpty())
        lines << orderBy;
    return lines.join(lineBreak);
}

DecodedSelect reportSelect(std::span<const SelectColumn> columns, const QString &where,
                           const QStringList &conditionLines, const QString &orderBy)
{
    return {columns, reportStatement(columns, where, conditionLines, orderBy), fromClause(where, conditionLines),
            orderBy};
}

QStringList columnHeadings(const QStringList &columns)
{
    QStringList headings;
    headings.reserve(columns.size());
    // The lookup key is "grjbxx00" directly followed by the column, as in "grjbxx00z_xm".
    for (const QString &column : columns)
        headings << DisplayNames.Get(QStringLiteral("grjbxx00") + column);
    return headings;
}

} // namespace kvam
