/*
 * Reads and raises the one-row code-version table of a PostgreSQL server through Qt SQL. read
 * first asks to_regclass whether the table exists, so a database whose codes were never upgraded
 * yields a default CodeVersion instead of an error. raise creates the table on demand and upserts
 * its single row. Both methods leave the driver's message in *error on failure.
 */
#include "server/ServerCodeVersion.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kvam {

std::optional<CodeVersion> ServerCodeVersion::read(QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(QLatin1String(Table)))
        || !query.next()) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    // The table is absent, so the version is 0.
    if (!query.value(0).toBool())
        return CodeVersion{};
    if (!query.exec(QStringLiteral("SELECT version, upgraded_by, upgraded_at FROM %1").arg(QLatin1String(Table)))) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    // The table exists but holds no row yet, which reads the same as version 0.
    if (!query.next())
        return CodeVersion{};
    return CodeVersion{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString()};
}

bool ServerCodeVersion::raise(QSqlDatabase &db, QString *error, qint64 above)
{
    QSqlQuery query(db);
    const QString table = QLatin1String(Table);
    // CHECK (id = 1) keeps the table to one row, and the upsert sets version to greatest(old + 1,
    // above + 1). For example, stored 4 with above 7 gives 8, and stored 9 with above 7 gives 10.
    // With no row yet, above + 1 is inserted.
    const bool ok =
        query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id integer PRIMARY KEY CHECK (id = 1), "
                                  "version bigint NOT NULL, upgraded_by text NOT NULL, upgraded_at text NOT NULL)")
                       .arg(table))
        && query.exec(QStringLiteral("INSERT INTO %1 AS v VALUES (1, %2, session_user, to_char(now(), "
                                     "'YYYY-MM-DD HH24:MI:SS')) ON CONFLICT (id) DO UPDATE SET version = "
                                     "greatest(v.version + 1, EXCLUDED.version), upgraded_by = EXCLUDED.upgraded_by, "
                                     "upgraded_at = EXCLUDED.upgraded_at")
                          .arg(table)
                          .arg(above + 1));
    if (!ok)
        *error = query.lastError().text();
    return ok;
}

} // namespace kvam
