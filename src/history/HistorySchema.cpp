/*
 * Generates the SQLite DDL for grjbxx00's history: a single-row source table, a STRICT history
 * table mirroring the applicant columns, and three triggers that log every insert, update and
 * delete. Each trigger stamps the entry with local time and whatever source the single-row table
 * names at that moment.
 */
#include "history/HistorySchema.h"

#include "data/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kvam::history {

namespace {

// STRICT tables accept only a few type names, so every kind that is not an integer or a photo
// becomes TEXT.
QString typeOf(schema::Kind kind)
{
    switch (kind) {
    case schema::Kind::Integer:
        return QStringLiteral("INTEGER");
    case schema::Kind::Photo:
        return QStringLiteral("BLOB");
    case schema::Kind::Text:
    case schema::Kind::Memo:
    case schema::Kind::Date:
        break;
    }
    return QStringLiteral("TEXT");
}

bool isPhoto(const QString &column) { return column == QLatin1String("z_grzp") || column == QLatin1String("z_zjzp"); }

QString now() { return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')"); }

QString source()
{
    // Falls back to the unknown source if the table has lost its row.
    return QStringLiteral("coalesce((SELECT source FROM %1 LIMIT 1), '%2')").arg(SourceTable, UnknownSource);
}

// The previous values, a photo only where the change replaced it.
QString oldValues(bool update)
{
    QStringList values;
    for (const QString &c : schema::applicantColumns()) {
        if (update && isPhoto(c))
            values << QStringLiteral("CASE WHEN OLD.%1 IS NEW.%1 THEN NULL ELSE OLD.%1 END").arg(c);
        else
            values << QStringLiteral("OLD.") + c;
    }
    return values.join(QLatin1Char(','));
}

} // namespace

QStringList createStatements()
{
    QStringList columns;
    for (const schema::Column &c : schema::applicantTable())
        columns << c.name + QLatin1Char(' ') + typeOf(c.kind);
    const QString names = schema::applicantColumns().join(QLatin1Char(','));
    const QString table = QLatin1String(HistoryTable);
    QStringList changed;
    for (const QString &c : schema::applicantColumns())
        changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(c);
    // If the source table comes first, the triggers can read its row from the first change.
    return {
        QStringLiteral("CREATE TABLE %1 (source TEXT NOT NULL) STRICT").arg(SourceTable),
        QStringLiteral("INSERT INTO %1 VALUES ('%2')").arg(SourceTable, UnknownSource),
        // person: the key the record has after the change (before it, for a
        // delete); the previous values are NULL for an insert.
        QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, person TEXT NOT NULL, changed_at TEXT NOT NULL, "
                       "source TEXT NOT NULL, action TEXT NOT NULL CHECK (action IN ('insert', 'update', 'delete')), "
                       "photos_kept INTEGER NOT NULL DEFAULT 0, %2) STRICT")
            .arg(table, columns.join(QLatin1Char(','))),
        QStringLiteral("CREATE INDEX ix_%1_person ON %1 (person)").arg(table),
        QStringLiteral("CREATE TRIGGER %1_insert AFTER INSERT ON grjbxx00 BEGIN "
                       "INSERT INTO %1 (person, changed_at, source, action) VALUES (NEW.z_zjhm, %2, %3, 'insert'); END")
            .arg(table, now(), source()),
        // An update that changes nothing leaves no entry.
        QStringLiteral("CREATE TRIGGER %1_update AFTER UPDATE ON grjbxx00 WHEN %2 BEGIN "
                       "INSERT INTO %1 (person, changed_at, source, action, photos_kept, %3) VALUES (NEW.z_zjhm, %4, "
                       "%5, 'update', (OLD.z_grzp IS NEW.z_grzp) * %6 + (OLD.z_zjzp IS NEW.z_zjzp) * %7, %8); END")
            .arg(table, changed.join(QStringLiteral(" OR ")), names, now(), source())
            .arg(PersonalPhotoKept)
            .arg(CertificatePhotoKept)
            .arg(oldValues(true)),
        QStringLiteral("CREATE TRIGGER %1_delete AFTER DELETE ON grjbxx00 BEGIN "
                       "INSERT INTO %1 (person, changed_at, source, action, %2) VALUES (OLD.z_zjhm, %3, %4, "
                       "'delete', %5); END")
            .arg(table, names, now(), source(), oldValues(false)),
    };
}

// Triggers are dropped before the history table, since any left behind would fail writes to
// grjbxx00 by inserting into a missing table.
QStringList dropStatements()
{
    const QString table = QLatin1String(HistoryTable);
    return {
        QStringLiteral("DROP TRIGGER IF EXISTS %1_insert").arg(table),
        QStringLiteral("DROP TRIGGER IF EXISTS %1_update").arg(table),
        QStringLiteral("DROP TRIGGER IF EXISTS %1_delete").arg(table),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(table),
        QStringLiteral("DROP TABLE IF EXISTS %1").arg(SourceTable),
    };
}

bool create(QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    // Stops at the first failing statement; any earlier ones stay done unless the caller's
    // transaction rolls them back.
    for (const QString &statement : createStatements()) {
        if (!query.exec(statement)) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace kvam::history
