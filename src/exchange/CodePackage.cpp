/*
 * Copies the code tables of a database into a new SQLite package file. Each table is created from
 * the schema's statements and filled in z_bm order, and all tables are written in one transaction.
 * The package is first written under a ".part" name and renamed to the target only after
 * everything has committed; on any failure the part file is deleted. The source is opened
 * read-only under its own connection name and closed again after the copy.
 */
#include "exchange/CodePackage.h"

#include "data/Database.h"
#include "data/Schema.h"
#include "exchange/UnfinishedFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace kvam {

namespace {

// Fixed connection names, each closed at the end of its call.
const QString sourceConnection = QStringLiteral("code-package-source");
const QString packageConnection = QStringLiteral("code-package-target");

// The six placeholders and the six-value loop rely on codeColumns() naming six columns. The first
// failing statement sets error to the table name plus the driver's message.
bool copyTable(QSqlDatabase &source, QSqlDatabase &package, const QString &table, QString *error)
{
    auto failed = [&](const QSqlQuery &q) {
        *error = QStringLiteral("%1: %2").arg(table, q.lastError().text());
        return false;
    };
    const QString columns = schema::codeColumns().join(QLatin1Char(','));
    QSqlQuery create(package);
    for (const QString &statement : schema::createStatements(table)) {
        if (!create.exec(statement))
            return failed(create);
    }
    QSqlQuery insert(package);
    if (!insert.prepare(QStringLiteral("insert into %1 (%2) values (?,?,?,?,?,?)").arg(table, columns)))
        return failed(insert);
    QSqlQuery rows(source);
    rows.setForwardOnly(true);
    if (!rows.exec(QStringLiteral("select %1 from %2 order by z_bm").arg(columns, table)))
        return failed(rows);
    while (rows.next()) {
        for (int i = 0; i < 6; ++i)
            insert.bindValue(i, rows.value(i));
        if (!insert.exec())
            return failed(insert);
    }
    // True when the read loop ended without an error; otherwise the read error is reported.
    return !rows.lastError().isValid() || failed(rows);
}

// On failure the transaction is never committed, and the caller then deletes the part file.
bool fill(QSqlDatabase &source, QSqlDatabase &package, QString *error)
{
    if (!package.transaction()) {
        *error = package.lastError().text();
        return false;
    }
    for (const QString &table : schema::codeTables()) {
        if (!copyTable(source, package, table, error))
            return false;
    }
    if (!package.commit()) {
        *error = package.lastError().text();
        return false;
    }
    return true;
}

} // namespace

bool WriteCodePackage(const QString &databaseFile, const QString &packageFile, QString *error)
{
    // canonicalFilePath is empty for a missing file, so the comparison only counts when the
    // package file exists.
    if (QFileInfo(packageFile).canonicalFilePath() == QFileInfo(databaseFile).canonicalFilePath()
        && QFileInfo::exists(packageFile)) {
        *error = QStringLiteral("%1 is the database itself").arg(packageFile);
        return false;
    }
    bool ok = false;
    {
        OpenOptions readOnly;
        readOnly.readOnly = true;
        QSqlDatabase source = openSqlite(sourceConnection, databaseFile, readOnly, error);
        // The scope releases the QSqlDatabase handle before closeSqlite drops the connection.
        ok = source.isOpen() && WriteCodePackage(source, packageFile, error);
    }
    closeSqlite(sourceConnection);
    return ok;
}

bool WriteCodePackage(QSqlDatabase &source, const QString &packageFile, QString *error)
{
    const QString partial = QFileInfo(packageFile).absoluteFilePath() + QStringLiteral(".part");
    removeUnfinishedFiles();
    const UnfinishedFiles unfinished({partial, partial + QStringLiteral("-journal")});
    // A stale part file is removed so the package starts from an empty file.
    QFile::remove(partial);
    bool ok = false;
    {
        OpenOptions create;
        create.create = true;
        QSqlDatabase package = openSqlite(packageConnection, partial, create, error);
        ok = package.isOpen() && fill(source, package, error);
    }
    closeSqlite(packageConnection);
    if (ok) {
        // QFile::rename does not overwrite an existing file, so the old package is removed first.
        QFile::remove(packageFile);
        ok = QFile::rename(partial, packageFile);
        if (!ok)
            *error = QStringLiteral("cannot write %1").arg(packageFile);
    }
    if (!ok)
        QFile::remove(partial);
    return ok;
}

} // namespace kvam
