/*
 * Brings a SQLite database made by an earlier version of the program to schema::Version inside one
 * write transaction, then turns the outcome into log entries and a notice. needsSchemaUpgrade
 * decides from user_version and whether grjbxx00 exists; UpgradeMainDatabase runs upgradeSchema on
 * a worker and passes its result to ReportSchemaUpgrade. In upgrade, a version-0 file has each
 * table rebuilt typed by rebuild, which first moves refused values into the set-aside table; files
 * of version 0 and 1 then get the history tables and the new user_version before COMMIT. Every
 * statement runs through one Steps object, which keeps the text of the last failure.
 */
#include "data/SchemaUpgrade.h"

#include "app/BackgroundTask.h"
#include "app/untGlobal.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "history/HistorySchema.h"

#include <QHash>

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include <sqlite3.h>

namespace kvam {

namespace {

const QString connectionName = QStringLiteral("kvam-schema-upgrade");

// A statement that failed names itself, so the log says which step it was.
class Steps {
public:
    // All statements of an upgrade share this one query, so query() right after exec() reads the
    // rows of the last statement.
    explicit Steps(QSqlDatabase &db) : m_query(db) {}

    bool exec(const QString &sql)
    {
        if (m_query.exec(sql))
            return true;
        // Only the latest failure is kept, and a later successful exec leaves it in place, so
        // error() names the step that broke a chain.
        m_error = databaseFailureText(m_query.lastError().nativeErrorCode().toInt(), m_query.lastError().text());
        return false;
    }
    // The first column of the first row, or an invalid value on failure.
    QVariant scalar(const QString &sql)
    {
        if (!exec(sql))
            return {};
        return m_query.next() ? m_query.value(0) : QVariant(0);
    }
    QSqlQuery &query() { return m_query; }
    QString error() const { return m_error; }

private:
    QSqlQuery m_query;
    QString m_error;
};

QString quoted(const QString &text)
{
    // Turns text into an SQL string literal by doubling each single quote: O'Neil becomes
    // 'O''Neil'.
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The column that names a row of table in the set-aside list.
QString keyColumnOf(const QString &table)
{
    if (table.compare(QLatin1String("grjbxx00"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("z_zjhm");
    if (schema::codeTables().contains(table, Qt::CaseInsensitive)
        || schema::statusTables().contains(table, Qt::CaseInsensitive))
        return QStringLiteral("z_bm");
    // Any other table has no key; listSetAside then names its rows only by table.
    return {};
}

// SQL for the reason why column refuses its value (refused is known).
QString reasonSql(const schema::Column &column)
{
    // problemSql for a single column yields 2 * 0 + Problem, so 0 means WrongType and 1
    // OutOfBounds; an out-of-bounds value that is NULL or only blanks gets the blank-key text, any
    // other the too-long text.
    return QStringLiteral("CASE %1 WHEN 0 THEN %2 ELSE CASE WHEN %3 IS NULL OR trim(%3) = '' THEN %4 ELSE %5 END END")
        .arg(schema::problemSql({column}), quoted(schema::problemText(column, schema::Problem::WrongType)), column.name,
             quoted(schema::problemText(column, schema::Problem::OutOfBounds, true)),
             quoted(schema::problemText(column, schema::Problem::OutOfBounds)));
}

// Rebuilds one table of an earlier version typed, keeping its rowids; what
// the typed columns refuse goes to the set-aside table first.
bool rebuild(Steps &steps, const QString &table)
{
    QSqlQuery &q = steps.query();
    QStringList existing;
    if (!steps.exec(QStringLiteral("SELECT name FROM pragma_table_info(%1)").arg(quoted(table))))
        return false;
    while (q.next())
        existing << q.value(0).toString();
    QHash<QString, QString> present; // lower-case name -> name as stored
    for (const QString &name : existing)
        present.insert(name.toLower(), name);

    const QList<schema::Column> &columns = schema::columnsOf(table);
    QList<schema::Column> kept;
    for (const schema::Column &c : columns) {
        if (present.contains(c.name.toLower()))
            kept << c;
    }
    const QString key = keyColumnOf(table);
    // With no key column, or a key the file lacks, keyAccepted stays the literal 1: every row
    // counts as keyed and no row goes aside whole.
    QString keyAccepted = QStringLiteral("1");
    QString keyReason;
    for (const schema::Column &c : kept) {
        if (c.name == key) {
            keyAccepted = schema::acceptsSql(c, c.name);
            keyReason = reasonSql(c);
        }
    }
    const QString keyText = key.isEmpty() ? QStringLiteral("NULL") : key;
    // Stores, for each row of table matching where, that row's key, rowid and value of column with
    // reason (an SQL expression evaluated per row); whole marks a row moved out entirely.
    auto setAside = [&](const QString &column, const QString &where, const QString &reason, bool whole = false) {
        return steps.exec(
            QStringLiteral("INSERT INTO %1 (z_table, z_key, z_rowid, z_column, z_value, z_reason, z_whole) "
                           "SELECT %2, %3, rowid, %4, %5, %6, %7 FROM %8 WHERE %9")
                .arg(QLatin1String(SetAsideTable), quoted(table), keyText, quoted(column), column, reason,
                     whole ? QStringLiteral("1") : QStringLiteral("0"), table, where));
    };

    QStringList accepted;
    for (const schema::Column &c : kept)
        accepted << schema::acceptsSql(c, c.name);
    // True when some row holds a value a known column refuses; with no known columns the test is
    // NOT (1), so nothing is refused.
    const QVariant refused =
        steps.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE NOT (%2))")
                         .arg(table, accepted.isEmpty() ? QStringLiteral("1") : accepted.join(" AND ")));
    if (!refused.isValid())
        return false;
    // Columns the schema does not know have no place in the typed table, so their values go aside
    // even when every known value is accepted.
    const bool extraColumns = existing.size() > kept.size();
    if (refused.toBool() || extraColumns) {
        // A row whose key is refused goes aside whole; of the others only
        // the refused values, and the values of columns we do not know.
        for (const QString &column : existing) {
            // Each non-NULL value of a row whose key is refused is stored with whole = 1, one
            // entry per column; listSetAside folds them into one line per row.
            if (!key.isEmpty()
                && !setAside(column, QStringLiteral("NOT %1 AND %2 IS NOT NULL").arg(keyAccepted, column), keyReason,
                             true))
                return false;
        }
        for (const schema::Column &c : kept) {
            if (c.name != key
                && !setAside(c.name, QStringLiteral("%1 AND NOT %2").arg(keyAccepted, schema::acceptsSql(c, c.name)),
                             reasonSql(c)))
                return false;
        }
        for (const QString &column : existing) {
            const bool known = std::any_of(kept.begin(), kept.end(), [&](const schema::Column &c) {
                return c.name.compare(column, Qt::CaseInsensitive) == 0;
            });
            if (!known
                && !setAside(column, QStringLiteral("%1 AND %2 IS NOT NULL").arg(keyAccepted, column),
                             quoted(column + QStringLiteral("不是本表的字段"))))
                return false;
        }
    }

    const QString typed = table + QStringLiteral("__typed");
    const QStringList statements = schema::createStatements(table, typed);
    QStringList names, values;
    for (const schema::Column &c : kept) {
        names << c.name;
        // The key is copied as it is because the WHERE below copies only rows whose key is
        // accepted; any other refused value becomes NULL through the CASE without ELSE.
        values << (c.name == key
                       ? c.name
                       : QStringLiteral("CASE WHEN %1 THEN %2 END").arg(schema::acceptsSql(c, c.name), c.name));
    }
    // Copying rowid explicitly, in rowid order, keeps each row's rowid as recorded in z_rowid.
    const QString copy =
        QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %3 FROM %4 WHERE %5 ORDER BY rowid")
            .arg(typed, names.join(QLatin1Char(',')), values.join(QLatin1Char(',')), table, keyAccepted);
    // Only the CREATE TABLE statement is used here. With no known columns the copy is skipped, as
    // its column list would be empty; the old table is dropped so the rename can take its name.
    if (!steps.exec(statements.first()) || (!kept.isEmpty() && !steps.exec(copy))
        || !steps.exec(QStringLiteral("DROP TABLE %1").arg(table))
        || !steps.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(typed, table)))
        return false;
    // The indexes are named after the table's own name.
    for (const QString &index : schema::createStatements(table).mid(1)) {
        if (!steps.exec(index))
            return false;
    }
    return true;
}

// The set-aside table is created before any rebuild so each one can fill it.
bool upgradeFromUntyped(Steps &steps)
{
    if (!steps.exec(setAsideCreateStatement()))
        return false;
    for (const QString &table : schema::tables()) {
        // Names are compared without case; a table the file lacks is created empty.
        const QVariant exists = steps.scalar(
            QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND lower(name) = lower(%1)")
                .arg(quoted(table)));
        if (!exists.isValid())
            return false;
        if (exists.toInt() == 0) {
            for (const QString &statement : schema::createStatements(table)) {
                if (!steps.exec(statement))
                    return false;
            }
        } else if (!rebuild(steps, table)) {
            return false;
        }
    }
    const QVariant anything = steps.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(SetAsideTable)));
    if (!anything.isValid())
        return false;
    // The set-aside table is kept only when it holds something, so upgrade finds it only then.
    return anything.toInt() > 0 || steps.exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(SetAsideTable)));
}

// One text per value set aside, and one per row set aside whole.
QStringList listSetAside(Steps &steps)
{
    QStringList list;
    // Groups by table and rowid, and by column unless the row went whole: a whole row gives one
    // line, any other row one line per refused value. With min(rowid), SQLite takes the bare
    // columns from that earliest entry, and ordering by it keeps the order values were set aside.
    // On failure the list is empty.
    if (!steps.exec(QStringLiteral("SELECT z_table, z_key, z_column, z_reason, z_whole, typeof(z_value), "
                                   "length(z_value), substr(CAST(z_value AS TEXT), 1, 40), min(rowid) AS k FROM %1 "
                                   "GROUP BY z_table, z_rowid, CASE WHEN z_whole THEN '' ELSE z_column END ORDER BY k")
                        .arg(QLatin1String(SetAsideTable))))
        return list;
    QSqlQuery &q = steps.query();
    while (q.next()) {
        const QString table = q.value(0).toString();
        QString key = q.value(1).toString();
        // Keys and text values are cut at 40 characters plus an ellipsis: a 45-character value
        // shows its first 40 and "…".
        if (key.size() > 40)
            key = key.left(40) + QStringLiteral("…");
        const QString keyName =
            keyColumnOf(table) == QLatin1String("z_zjhm") ? QStringLiteral("证件号码") : QStringLiteral("编码");
        const QString row = keyColumnOf(table).isEmpty()
                                ? QStringLiteral("表%1中的一行").arg(table)
                                : QStringLiteral("表%1中%2为%3的记录").arg(table, keyName, key);
        if (q.value(4).toBool()) {
            list << row + QStringLiteral("整条移出：") + q.value(3).toString();
            continue;
        }
        const QString type = q.value(5).toString();
        // A blob is shown only by its byte count.
        QString value = type == QLatin1String("blob") ? QStringLiteral("%1字节的数据").arg(q.value(6).toLongLong())
                                                      : q.value(7).toString();
        if (type != QLatin1String("blob") && q.value(6).toLongLong() > 40)
            value += QStringLiteral("…");
        list << row + QStringLiteral("：") + q.value(3).toString() + QStringLiteral("，原值“") + value
                    + QStringLiteral("”");
    }
    return list;
}

SchemaUpgradeResult upgrade(QSqlDatabase &db)
{
    SchemaUpgradeResult result;
    Steps steps(db);
    const QVariant version = steps.scalar(QStringLiteral("PRAGMA user_version"));
    // Read before the transaction; ours tells an empty or foreign file (version 0, no grjbxx00)
    // from a version-0 file of ours.
    const QVariant ours = steps.scalar(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                                                      "lower(name) = 'grjbxx00'"));
    if (!version.isValid() || !ours.isValid()) {
        result.status = SchemaUpgradeResult::Status::Failed;
        result.error = steps.error();
        return result;
    }
    if (version.toInt() == schema::Version || (version.toInt() == 0 && ours.toInt() == 0)) {
        result.status = SchemaUpgradeResult::Status::UpToDate;
        return result;
    }
    if (version.toInt() > schema::Version || version.toInt() < 0) {
        result.status = SchemaUpgradeResult::Status::Failed;
        result.error = QStringLiteral("数据库由较新版本的程序建立（版本%1），本程序只能打开版本%2及以前的数据库")
                           .arg(version.toInt())
                           .arg(schema::Version);
        return result;
    }
    // BEGIN IMMEDIATE takes the write lock at once, so a locked or read-only file fails here,
    // before any table is touched.
    if (!steps.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        result.status = SchemaUpgradeResult::Status::Failed;
        result.error = steps.error();
        return result;
    }
    // Version 1 skips the rebuild. done chains the steps, so after the first failure no further
    // statement runs and error() still names that one.
    bool done = version.toInt() >= 1 || upgradeFromUntyped(steps);
    // Version 2: the change history.
    for (const QString &statement : history::createStatements())
        done = done && steps.exec(statement);
    done = done && steps.exec(QStringLiteral("PRAGMA user_version = %1").arg(schema::Version));
    if (!done || !steps.exec(QStringLiteral("COMMIT"))) {
        result.status = SchemaUpgradeResult::Status::Failed;
        result.error = steps.error();
        // A query of its own whose result is ignored; the error to report was already copied from
        // steps.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return result;
    }
    result.status = SchemaUpgradeResult::Status::Upgraded;
    const QVariant kept = steps.scalar(
        QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = %1").arg(quoted(QLatin1String(SetAsideTable))));
    // A failed check reads as 0, leaving the status Upgraded with no list.
    if (kept.toInt() > 0)
        result.setAside = listSetAside(steps);
    return result;
}

} // namespace

QString setAsideCreateStatement()
{
    // z_key and z_value are ANY so the STRICT table keeps each refused value with the storage
    // class it had.
    return QStringLiteral("CREATE TABLE %1 (z_table TEXT, z_key ANY, z_rowid INTEGER, z_column TEXT, "
                          "z_value ANY, z_reason TEXT, z_whole INTEGER) STRICT")
        .arg(QLatin1String(SetAsideTable));
}

SchemaUpgradeResult upgradeSchema(const QString &databaseFile)
{
    SchemaUpgradeResult result;
    {
        QString error;
        QSqlDatabase db = openSqlite(connectionName, databaseFile, {}, &error);
        if (db.isOpen())
            result = upgrade(db);
        else
            result.error = error;
    }
    closeSqlite(connectionName);
    return result;
}

bool needsSchemaUpgrade(const QString &databaseFile)
{
    const QString name = QStringLiteral("kvam-schema-version");
    bool needed = false;
    {
        QSqlDatabase db = openSqlite(name, databaseFile, {.readOnly = true});
        QSqlQuery q(db);
        if (db.isOpen() && q.exec(QStringLiteral("PRAGMA user_version")) && q.next()) {
            const int version = q.value(0).toInt();
            needed = version != schema::Version
                     && !(version == 0
                          && q.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = "
                                                   "'table' AND lower(name) = 'grjbxx00'"))
                          && q.next() && q.value(0).toInt() == 0);
        }
    }
    closeSqlite(name);
    return needed;
}

bool UpgradeMainDatabase(const QString &databaseFile, Failure &failure, QString &notice)
{
    if (!needsSchemaUpgrade(databaseFile))
        return true;
    SchemaUpgradeResult result;
    // The task only sets result; logging and filling notice happen afterwards, in
    // ReportSchemaUpgrade.
    runInBackground([&](TaskReporter &reporter) {
        reporter.setStatus(QStringLiteral("正在升级数据库，请稍候……"));
        result = upgradeSchema(databaseFile);
    });
    return ReportSchemaUpgrade(result, failure, notice);
}

bool ReportSchemaUpgrade(const SchemaUpgradeResult &result, Failure &failure, QString &notice)
{
    // Only Failed stops the program; Unopened and UpToDate return true and leave notice as the
    // caller set it.
    if (result.status == SchemaUpgradeResult::Status::Failed) {
        failure = {QStringLiteral("数据库升级失败，数据库未作任何更改，程序无法继续运行：\n") + result.error,
                   result.error};
        return false;
    }
    if (result.setAside.isEmpty())
        return true;
    // Every entry goes to error.log, while the notice shows at most the first five, then "……":
    // with seven entries it shows five lines and the ellipsis.
    for (const QString &value : result.setAside)
        AppendErrorLog(QStringLiteral("数据库升级时移出了不合规的值"), value);
    notice = QStringLiteral("数据库已升级到新版本。有%1处不合规的数据已从记录中移出，原值保存在数据库的%2表中，"
                            "详见安装目录下的error.log。\n\n")
                 .arg(result.setAside.size())
                 .arg(QLatin1String(SetAsideTable))
             + result.setAside.mid(0, 5).join(QLatin1Char('\n'))
             + (result.setAside.size() > 5 ? QStringLiteral("\n……") : QString());
    return true;
}

} // namespace kvam
