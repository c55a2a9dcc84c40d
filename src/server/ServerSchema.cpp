/*
 * Builds the PostgreSQL statements for the program's server database: tables with checks matching
 * the file's limits, and trigger functions that record history entries and record versions for
 * each change to grjbxx00. tableStatements and triggerStatements are kept apart so that a push can
 * copy the data between the two. create runs both, with the default source row in between, for a
 * new database. setChangeSource names the source that the history trigger records for the current
 * transaction.
 */
#include "server/ServerSchema.h"

#include "data/Schema.h"
#include "history/HistorySchema.h"
#include "server/EditedFields.h"
#include "server/ServerTables.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kvam::server_schema {

namespace {

using schema::Kind;
using schema::Role;

// Returns the CHECK expression for a column, or an empty string when none is needed. For a primary
// key with maxLength 18, " 123 " passes: 3 characters after btrim, 5 in all, within 1..18 and 36.
// An all-blank value fails with 0.
QString boundSql(const schema::Column &c)
{
    const QString &x = c.name;
    if (c.role == Role::PrimaryKey) {
        // As on the file: the number bounded without the blanks around it.
        return QStringLiteral("char_length(btrim(%1)) BETWEEN 1 AND %2 AND char_length(%1) <= %3")
            .arg(x)
            .arg(c.maxLength)
            .arg(2 * c.maxLength);
    }
    switch (c.kind) {
    case Kind::Text:
    case Kind::Memo:
        return QStringLiteral("char_length(%1) <= %2").arg(x).arg(c.maxLength);
    case Kind::Photo:
        return QStringLiteral("octet_length(%1) <= %2").arg(x).arg(c.maxLength);
    case Kind::Date:
        return QStringLiteral("%1 = '' OR kvam_is_day(%1)").arg(x);
    case Kind::Integer:
        break;
    }
    return {}; // integer is the 32-bit range itself
}

// A required Text column x with maxLength 30 gives "x <type> NOT NULL CONSTRAINT x CHECK
// (char_length(x) <= 30)". The constraint takes the column's own name.
QString columnSql(const schema::Column &c, server_tables::Type type)
{
    QString line = c.name + QLatin1Char(' ') + server_tables::serverType(type);
    if (c.role == Role::PrimaryKey)
        line += QStringLiteral(" NOT NULL PRIMARY KEY");
    else if (c.role == Role::Required)
        line += QStringLiteral(" NOT NULL");
    const QString bound = boundSql(c);
    if (!bound.isEmpty())
        line += QStringLiteral(" CONSTRAINT %1 CHECK (%2)").arg(c.name, bound);
    return line;
}

// Pairs the schema's columns with table.columns by index, so both must list the same columns in
// the same order. Only the first of schema::createStatements is left out.
QStringList recordTableStatements(const server_tables::Table &table)
{
    const QList<schema::Column> &columns = schema::columnsOf(table.name);
    QStringList lines;
    for (qsizetype i = 0; i < columns.size(); ++i)
        lines << columnSql(columns.at(i), table.columns.at(i).type);
    // The file's indexes, in the same words.
    return QStringList{QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, lines.join(QStringLiteral(", ")))}
           + schema::createStatements(table.name).mid(1);
}

// from skips leading columns; the history table passes 6 because its first six columns are written
// out by hand. An Any column gets a text column name_type before it, as Push::copy sends.
QString plainColumns(const server_tables::Table &table, qsizetype from = 0)
{
    QStringList lines;
    for (const server_tables::Column &c : table.columns.mid(from)) {
        if (c.type == server_tables::Type::Any)
            lines << c.name + QStringLiteral("_type text");
        lines << c.name + QLatin1Char(' ') + server_tables::serverType(c.type);
    }
    return lines.join(QStringLiteral(", "));
}

// SQLite's date(x, '+0 days') IS x for a yyyy-mm-dd text: a day of the
// proleptic Gregorian calendar, year 0000 included, which a cast to date
// would refuse. Not STRICT, so that the server inlines it into the checks:
// called as a function, it took half the time of a push.
QString isDayFunction()
{
    // Worked cases: '2024-02-29' passes, since 2024 is divisible by 4 but not by 100, giving 29
    // days. '1900-02-29' fails, since 1900 % 100 = 0 but 1900 % 400 ≠ 0. '0000-02-29' passes with
    // 0 % 400 = 0. '2024-4-01' fails the pattern.
    return QStringLiteral(
        "CREATE FUNCTION kvam_is_day(t text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$ "
        "SELECT CASE WHEN t !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' THEN false ELSE "
        "substr(t, 6, 2)::int BETWEEN 1 AND 12 AND substr(t, 9, 2)::int BETWEEN 1 AND "
        "CASE WHEN substr(t, 6, 2)::int IN (4, 6, 9, 11) THEN 30 "
        "WHEN substr(t, 6, 2)::int <> 2 THEN 31 "
        "WHEN substr(t, 1, 4)::int % 400 = 0 OR (substr(t, 1, 4)::int % 4 = 0 AND substr(t, 1, 4)::int % 100 <> 0) "
        "THEN 29 ELSE 28 END END $f$");
}

// The changed_at text, to the second, taken from now() in the session's time zone.
QString now() { return QStringLiteral("to_char(now(), 'YYYY-MM-DD HH24:MI:SS')"); }

// Builds the AFTER trigger function for the history table. The source is the transaction's
// ChangeSourceSetting, or UnknownSource when that is unset or empty. An insert logs only the
// person, and a delete logs the old record. An update logs the old record, with each unchanged
// photo stored as NULL and its flag added to photos_kept, so two unchanged photos give
// PersonalPhotoKept + CertificatePhotoKept.
QString historyFunction()
{
    const QString names = schema::applicantColumns().join(QLatin1Char(','));
    QStringList updated, deleted;
    for (const QString &c : schema::applicantColumns()) {
        deleted << QStringLiteral("OLD.") + c;
        if (c == QLatin1String("z_grzp") || c == QLatin1String("z_zjzp"))
            updated << QStringLiteral("CASE WHEN OLD.%1 IS NOT DISTINCT FROM NEW.%1 THEN NULL ELSE OLD.%1 END").arg(c);
        else
            updated << QStringLiteral("OLD.") + c;
    }
    return QStringLiteral(
               "CREATE FUNCTION %1_write() RETURNS trigger LANGUAGE plpgsql AS $f$ "
               "DECLARE src text := coalesce(nullif(current_setting('%2', true), ''), '%3'); at text := %4; "
               "BEGIN "
               "IF TG_OP = 'INSERT' THEN "
               "INSERT INTO %1 (person, changed_at, source, action) VALUES (NEW.z_zjhm, at, src, 'insert'); "
               "ELSIF TG_OP = 'UPDATE' THEN "
               // An update that changes nothing leaves no entry.
               "IF OLD IS DISTINCT FROM NEW THEN "
               "INSERT INTO %1 (person, changed_at, source, action, photos_kept, %5) VALUES (NEW.z_zjhm, at, src, "
               "'update', CASE WHEN OLD.z_grzp IS NOT DISTINCT FROM NEW.z_grzp THEN %6 ELSE 0 END + "
               "CASE WHEN OLD.z_zjzp IS NOT DISTINCT FROM NEW.z_zjzp THEN %7 ELSE 0 END, %8); "
               "END IF; "
               "ELSE "
               "INSERT INTO %1 (person, changed_at, source, action, %5) VALUES (OLD.z_zjhm, at, src, 'delete', %9); "
               "END IF; "
               "RETURN NULL; END $f$")
        .arg(QLatin1String(history::HistoryTable), QLatin1String(ChangeSourceSetting),
             QString::fromUtf8(history::UnknownSource), now(), names)
        .arg(history::PersonalPhotoKept)
        .arg(history::CertificatePhotoKept)
        .arg(updated.join(QLatin1Char(',')), deleted.join(QLatin1Char(',')));
}

// Every change raises the version of the identity numbers it touches; a
// delete keeps the row (marked deleted), so a number stored again goes on
// from there and an editor that read it before never matches.
QString recordVersionFunction()
{
    // Template taking the identity number and the deleted flag: a new number starts at version 1,
    // an existing one goes up by 1.
    const QString upsert =
        QStringLiteral("INSERT INTO %1 AS v VALUES (%2, 1, %3, session_user, at) ON CONFLICT (z_zjhm) DO "
                       "UPDATE SET version = v.version + 1, deleted = %3, changed_by = session_user, "
                       "changed_at = at; ")
            .arg(QLatin1String(RecordVersionTable));
    // Skips an update while editedFieldsUnchanged() holds. A delete, or an update that changes
    // z_zjhm, marks the old number deleted; an insert or update then raises the new number,
    // clearing deleted. Changing z_zjhm from A to B thus raises both A, now deleted, and B.
    return QStringLiteral("CREATE FUNCTION %1_write() RETURNS trigger LANGUAGE plpgsql AS $f$ "
                          "DECLARE at text := %2; "
                          "BEGIN "
                          "IF TG_OP = 'UPDATE' AND %5 THEN RETURN NULL; END IF; "
                          "IF TG_OP = 'DELETE' OR (TG_OP = 'UPDATE' AND OLD.z_zjhm <> NEW.z_zjhm) THEN %3 END IF; "
                          "IF TG_OP <> 'DELETE' THEN %4 END IF; "
                          "RETURN NULL; END $f$")
        .arg(QLatin1String(RecordVersionTable), now(), upsert.arg(QStringLiteral("OLD.z_zjhm"), QStringLiteral("true")),
             upsert.arg(QStringLiteral("NEW.z_zjhm"), QStringLiteral("false")), editedFieldsUnchanged());
}

// Stops at the first failing statement and leaves its error text in error; statements already run
// are not undone here.
bool run(QSqlDatabase &db, const QStringList &statements, QString *error)
{
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace

QStringList tableStatements()
{
    // kvam_is_day is created first because the Date checks of the record tables call it.
    QStringList statements{isDayFunction()};
    for (const server_tables::Table &table : server_tables::transferred()) {
        if (!schema::columnsOf(table.name).isEmpty()) {
            statements += recordTableStatements(table);
        } else if (table.name == QLatin1String(history::HistoryTable)) {
            // id, person, changed_at, source, action, photos_kept, then the record.
            statements << QStringLiteral("CREATE TABLE %1 (id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                         "person text NOT NULL, changed_at text NOT NULL, source text NOT NULL, "
                                         "action text NOT NULL CHECK (action IN ('insert', 'update', 'delete')), "
                                         "photos_kept bigint NOT NULL DEFAULT 0, %2)")
                              .arg(table.name, plainColumns(table, 6))
                       << QStringLiteral("CREATE INDEX ix_%1_person ON %1 (person)").arg(table.name);
        } else if (table.name == QLatin1String(history::SourceTable)) {
            statements << QStringLiteral("CREATE TABLE %1 (source text NOT NULL)").arg(table.name);
        } else {
            statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, plainColumns(table));
        }
    }
    // CHECK (id = 1) lets the operation table hold a single row.
    statements << QStringLiteral("CREATE TABLE %1 (z_zjhm text PRIMARY KEY, version bigint NOT NULL, "
                                 "deleted boolean NOT NULL, changed_by text NOT NULL, changed_at text NOT NULL)")
                      .arg(QLatin1String(RecordVersionTable))
               << QStringLiteral("CREATE TABLE %1 (id integer PRIMARY KEY CHECK (id = 1), pid integer NOT NULL, "
                                 "holder text NOT NULL, host text NOT NULL, program text NOT NULL, "
                                 "operation text NOT NULL, since text NOT NULL)")
                      .arg(QLatin1String(OperationTable))
               << QStringLiteral("CREATE TABLE %1 (version integer NOT NULL)").arg(QLatin1String(VersionTable));
    return statements;
}

QStringList triggerStatements()
{
    // Each function is created before the trigger that runs it, and the last statement stores
    // Version in the version table.
    return {
        historyFunction(),
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON grjbxx00 FOR EACH ROW "
                       "EXECUTE FUNCTION %1_write()")
            .arg(QLatin1String(history::HistoryTable)),
        recordVersionFunction(),
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON grjbxx00 FOR EACH ROW "
                       "EXECUTE FUNCTION %1_write()")
            .arg(QLatin1String(RecordVersionTable)),
        QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(QLatin1String(VersionTable)).arg(Version),
    };
}

bool create(QSqlDatabase &db, QString *error)
{
    // Order: tables, then the UnknownSource row in the source table, then the triggers; the chain
    // stops at the first failing step.
    return run(db, tableStatements(), error)
           && run(db,
                  {QStringLiteral("INSERT INTO %1 VALUES ('%2')")
                       .arg(QLatin1String(history::SourceTable), QString::fromUtf8(history::UnknownSource))},
                  error)
           && run(db, triggerStatements(), error);
}

bool setChangeSource(QSqlDatabase &db, const QString &source, QString *error)
{
    QSqlQuery query(db);
    // set_config with true lasts only until the current transaction ends, so it must run inside
    // the transaction whose changes it names. The setting name is written into the text, while the
    // source is bound.
    query.prepare(QStringLiteral("SELECT set_config('%1', :source, true)").arg(QLatin1String(ChangeSourceSetting)));
    query.bindValue(QStringLiteral(":source"), source);
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

} // namespace kvam::server_schema
