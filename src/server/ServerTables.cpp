/*
 * Builds, on the first call of transferred(), the list of tables a transfer carries: every record
 * table of the file schema, then the history's source and entry tables, then the set-aside table
 * marked optional. serverType maps each column type to the PostgreSQL type its column gets.
 */
#include "server/ServerTables.h"

#include "data/Schema.h"
#include "data/SchemaUpgrade.h"
#include "history/HistorySchema.h"

namespace kvam::server_tables {

namespace {

// Kind Integer takes the given type (Integer for record tables, Bigint for history), Photo becomes
// Blob, and every other kind becomes Text.
QList<Column> recordColumns(const QList<schema::Column> &columns, Type integers)
{
    QList<Column> result;
    for (const schema::Column &c : columns) {
        const Type type = c.kind == schema::Kind::Integer ? integers
                          : c.kind == schema::Kind::Photo ? Type::Blob
                                                          : Type::Text;
        result.append({c.name, type});
    }
    return result;
}

QList<Table> makeTables()
{
    QList<Table> tables;
    for (const QString &name : schema::tables())
        tables.append({name, recordColumns(schema::columnsOf(name), Type::Integer)});
    tables.append({QLatin1String(history::SourceTable), {{QStringLiteral("source"), Type::Text}}});
    // A history row is the entry's own columns followed by every applicant column, with its
    // integers as Bigint.
    QList<Column> entry{{QStringLiteral("id"), Type::Bigint},       {QStringLiteral("person"), Type::Text},
                        {QStringLiteral("changed_at"), Type::Text}, {QStringLiteral("source"), Type::Text},
                        {QStringLiteral("action"), Type::Text},     {QStringLiteral("photos_kept"), Type::Bigint}};
    tables.append(
        {QLatin1String(history::HistoryTable), entry + recordColumns(schema::applicantTable(), Type::Bigint)});
    tables.append({QLatin1String(SetAsideTable),
                   {{QStringLiteral("z_table"), Type::Text},
                    {QStringLiteral("z_key"), Type::Any},
                    {QStringLiteral("z_rowid"), Type::Bigint},
                    {QStringLiteral("z_column"), Type::Text},
                    {QStringLiteral("z_value"), Type::Any},
                    {QStringLiteral("z_reason"), Type::Text},
                    {QStringLiteral("z_whole"), Type::Bigint}},
                   true});
    return tables;
}

} // namespace

const QList<Table> &transferred()
{
    // Built once, on the first call; the returned reference stays valid until the program ends.
    static const QList<Table> tables = makeTables();
    return tables;
}

QString serverType(Type type)
{
    switch (type) {
    case Type::Integer:
        return QStringLiteral("integer");
    case Type::Bigint:
        return QStringLiteral("bigint");
    case Type::Blob:
    case Type::Any:
        return QStringLiteral("bytea");
    case Type::Text:
        break;
    }
    return QStringLiteral("text");
}

} // namespace kvam::server_tables
