#include "server/ServerGrxxStatement.h"

#include "data/DecodedRows.h"
#include "data/GrxxColumns.h"
#include "data/Schema.h"
#include "platform/SqlDialect.h"
#include "server/ServerSchema.h"

#include <QRegularExpression>
#include <QStringList>

namespace kvam {

QString serverRowOrder()
{
    return QStringLiteral("%1.%2").arg(QLatin1String(server_schema::RowOrderTable),
                                       QLatin1String(server_schema::RowOrderColumn));
}

namespace {

// Whether the condition names a column of grjbxx00 other than z_zjhm.
bool namesOtherColumns(const QString &where)
{
    for (const schema::Column &column : schema::columnsOf(QStringLiteral("grjbxx00"))) {
        if (column.name == QLatin1String("z_zjhm"))
            continue;
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(column.name),
                                      QRegularExpression::CaseInsensitiveOption);
        if (where.contains(word))
            return true;
    }
    return false;
}

// The file reads the result's identity numbers through its primary key's
// index when the condition needs no other column (查询全部 among them): the
// rows then come by identity number; otherwise they come by rowid.
QString fileOrder(const QString &where)
{
    return namesOtherColumns(where) ? serverRowOrder() : QStringLiteral("grjbxx00.z_zjhm COLLATE \"C\"");
}

} // namespace

QString serverGrxxQueryText(const QString &where)
{
    QStringList items;
    for (const SelectColumn &column : grxxColumns()) {
        // A code is read as stored: ServerGrxxDecoder names it.
        if (column.codeTable) {
            items << QString::fromLatin1(column.column);
            continue;
        }
        QString item = jetToSqlite(selectItem(column));
        // SQLite names an expression without a name after its text; the
        // server would call it "?column?".
        if (!column.column)
            item += QStringLiteral(" AS \"%1\"").arg(QString(item).replace(QLatin1Char('"'), QStringLiteral("\"\"")));
        items << item;
    }
    return QStringLiteral("SELECT %1\nFROM grjbxx00\nWHERE (\n%2\n)\nORDER BY %3")
        .arg(items.join(QStringLiteral(",\n")), where, fileOrder(where));
}

QString serverGrxxFlagOrder()
{
    return QStringLiteral("(coalesce(z_shbz::text, '') <> '1')::int * 4 + (coalesce(z_psbz::text, '') <> '1')::int * 2 "
                          "+ (coalesce(z_zkbz::text, '') <> '1')::int");
}

} // namespace kvam
