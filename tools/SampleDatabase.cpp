/*
 * Builds a sample SQLite database file from the bundled CSV data plus generated applicants. fill
 * creates the schema, loads the code, status and lookup tables from their CSVs, inserts seeded
 * applicants, creates history and stamps user_version, all inside one transaction.
 * createSampleDatabase writes everything to a ".part" file and renames it over the target only
 * after every step succeeds, removing the partial file on any failure.
 */
#include "SampleDatabase.h"

#include "ApplicantGenerator.h"
#include "SampleCsv.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "history/HistorySchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

namespace kvam {

namespace {

// On failure this copies the driver's error text into *error, so callers must pass a non-null
// pointer.
bool exec(QSqlQuery &query, const QString &sql, QString *error)
{
    if (query.exec(sql))
        return true;
    *error = query.lastError().text();
    return false;
}

// Loads one CSV of the sample data into the table of the same columns.
bool loadTable(QSqlDatabase &db, const QString &table, const CsvTable &csv, QString *error)
{
    if (csv.header.isEmpty()) {
        *error = QStringLiteral("sample data for %1 is missing").arg(table);
        return false;
    }
    // One placeholder per header column, so a header a,b,c gives "INSERT INTO T (a,b,c) VALUES
    // (?,?,?)".
    QStringList marks;
    for (qsizetype i = 0; i < csv.header.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, csv.header.join(QLatin1Char(',')), marks.join(QLatin1Char(','))))) {
        *error = insert.lastError().text();
        return false;
    }
    for (const QStringList &row : csv.rows) {
        for (qsizetype i = 0; i < csv.header.size(); ++i) {
            // A row shorter than the header yields empty strings for its missing trailing cells.
            const QString value = row.value(i);
            const QString column = csv.header.at(i).toLower();
            // The match ignores case. Only these two columns bind as integers, with an empty cell
            // becoming NULL and "3" becoming 3. Every other column binds as text.
            if (column == QLatin1String("z_dj") || column == QLatin1String("z_sfky"))
                insert.bindValue(static_cast<int>(i), value.isEmpty() ? QVariant() : QVariant(value.toInt()));
            else
                insert.bindValue(static_cast<int>(i), value);
        }
        if (!insert.exec()) {
            *error = QStringLiteral("%1: %2").arg(table, insert.lastError().text());
            return false;
        }
    }
    return true;
}

// Any failure returns before COMMIT, and the caller then throws the whole file away.
bool fill(QSqlDatabase &db, const SampleOptions &options, QString *error)
{
    QSqlQuery query(db);
    // Journaling and syncing can be off because the file is a throwaway partial until it is
    // renamed.
    if (!exec(query, QStringLiteral("PRAGMA journal_mode=OFF"), error)
        || !exec(query, QStringLiteral("PRAGMA synchronous=OFF"), error)
        || !exec(query, QStringLiteral("PRAGMA cache_size=-262144"), error)
        || !exec(query, QStringLiteral("BEGIN"), error))
        return false;
    // The generated applicants are where history starts, not changes in it.
    if (!schema::create(db, error, false))
        return false;
    QStringList tables = schema::codeTables();
    tables += schema::statusTables();
    tables << QStringLiteral("TABLEFIELD_NAME") << QStringLiteral("T_DMBLIST");
    for (const QString &table : tables) {
        if (!loadTable(db, table, sampleCsv(table + QStringLiteral(".csv")), error))
            return false;
    }
    ApplicantGenerator generator(options.seed);
    if (!generator.insert(sqliteHandle(db), options.applicants, error) || !history::create(db, error))
        return false;
    // user_version is written last, so the current version number only lands together with a full
    // data load.
    return exec(query, QStringLiteral("PRAGMA user_version = %1").arg(schema::Version), error)
           && exec(query, QStringLiteral("COMMIT"), error);
}

} // namespace

bool createSampleDatabase(const QString &file, const SampleOptions &options, QString *error)
{
    const QFileInfo target(file);
    if (!QDir().mkpath(target.absolutePath())) {
        *error = QStringLiteral("cannot create %1").arg(target.absolutePath());
        return false;
    }
    const QString partial = target.absoluteFilePath() + QStringLiteral(".part");
    // Clears a leftover from an earlier failed run.
    QFile::remove(partial);
    // A unique name keeps concurrent calls from sharing one Qt connection.
    const QString connection = QStringLiteral("sample-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok;
    {
        // This scope destroys db and query before closeSqlite runs, so no handle to the connection
        // is still alive.
        OpenOptions open;
        open.create = true;
        QSqlDatabase db = openSqlite(connection, partial, open, error);
        ok = db.isOpen() && fill(db, options, error);
        if (ok) {
            QSqlQuery query(db);
            // Restores normal journaling, so the finished file no longer carries the bulk-load
            // setting.
            ok = exec(query, QStringLiteral("PRAGMA journal_mode=DELETE"), error);
        }
    }
    closeSqlite(connection);
    if (ok) {
        // The old target is removed first because QFile::rename fails when the destination already
        // exists.
        QFile::remove(target.absoluteFilePath());
        ok = QFile::rename(partial, target.absoluteFilePath());
        if (!ok)
            *error = QStringLiteral("cannot write %1").arg(target.absoluteFilePath());
    }
    if (!ok)
        QFile::remove(partial);
    return ok;
}

} // namespace kvam
