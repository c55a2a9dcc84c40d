#include "exchange/ExportJob.h"

#include "app/untGlobal.h"
#include "data/Database.h"
#include "exchange/PackageArchive.h"
#include "exchange/UnfinishedFiles.h"
#include "history/HistorySchema.h"
#include "platform/SqlDialect.h"
#include "server/ServerConfig.h"
#include "server/ServerConnection.h"
#include "server/ServerSelection.h"
#include "server/ServerTransfer.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace kvam {

namespace {

const QString copyFailed = QStringLiteral("无法由查询导出数据");
const QString packFailed = QStringLiteral("导出个人信息时出错");

ExportOutcome failure(const QString &message, const QString &errorText) { return {false, message, errorText, 0}; }

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo x(a), y(b);
    const QString cx = x.canonicalFilePath(), cy = y.canonicalFilePath();
    if (!cx.isEmpty() && !cy.isEmpty())
        return cx == cy;
    return x.absoluteFilePath() == y.absoluteFilePath();
}

// SQLite writes the snapshot: committed data only, a hot journal rolled back
// first (hence a read-write connection, though nothing is written).
bool snapshot(const QString &databaseFile, const QString &copyFile, QString *error)
{
    const QString name = QStringLiteral("kvam-export-main");
    bool ok = false;
    {
        QSqlDatabase db = openSqlite(name, databaseFile, {}, error);
        if (db.isOpen()) {
            QSqlQuery vacuum(db);
            vacuum.prepare(QStringLiteral("VACUUM INTO :target"));
            vacuum.bindValue(QStringLiteral(":target"), copyFile);
            ok = vacuum.exec();
            if (!ok)
                *error = vacuum.lastError().text();
        }
    }
    closeSqlite(name);
    return ok;
}

bool execAll(QSqlDatabase &db, const QStringList &statements, QString *error)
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

// The same from the server that data/server.conf names: what the package
// takes of its database written into copyFile from one snapshot, in the
// file's schema, so that what follows works on the copy as on a copy of the
// file. The change history stays on the server and, unless whole, only the
// selected applicants are copied. The selection is first checked on the
// server and refused in its own words (*refused set). A server that cannot
// be read fails with its own message.
bool serverSnapshot(const QString &copyFile, bool whole, CurrentSelection &selection, bool *refused, Failure &failure)
{
    const QString name = QStringLiteral("kvam-export-server");
    bool ok = false;
    {
        QString error;
        const std::optional<ServerConfig> config = ServerConfig::read(ServerConfig::fileIn(AppDir), &error);
        QSqlDatabase db = config ? ServerConnection::openOurs(name, *config, {}, failure) : QSqlDatabase();
        PullScope scope;
        scope.history = false;
        if (!whole && db.isOpen())
            scope.applicants = ServerSelection::where(selection, db);
        if (!config)
            failure = {error, {}};
        else if (db.isOpen() && !whole && scope.applicants.isEmpty())
            *refused = true;
        else if (db.isOpen())
            ok = pullFromServer(db, copyFile, failure, scope);
    }
    ServerConnection::close(name);
    return ok;
}

// The package travels as a plain rollback-journal database, and a filtered
// one without the freed pages of the deleted rows. applicants: how many it
// holds then.
bool prepareCopy(const QString &copyFile, bool whole, const QStringList &condition, int *applicants, QString *error)
{
    // The office's change history stays at home.
    QStringList statements{QStringLiteral("PRAGMA journal_mode=DELETE")};
    statements += history::dropStatements();
    if (whole)
        statements << QStringLiteral("VACUUM");
    if (!whole) {
        // The selection is one parenthesised expression: "not" takes all of
        // it, and a record for which it is NULL stays in the package.
        QString sql = QStringLiteral("delete from grjbxx00 where 1=1 and not \r\n");
        for (const QString &line : condition)
            sql += line + QStringLiteral("\r\n");
        statements << jetToSqlite(sql) << QStringLiteral("VACUUM");
    }
    const QString name = QStringLiteral("kvam-export-copy");
    bool ok = false;
    {
        QSqlDatabase db = openSqlite(name, copyFile, {}, error);
        ok = db.isOpen() && execAll(db, statements, error);
        QSqlQuery count(db);
        if (ok && count.exec(QStringLiteral("select count(*) from grjbxx00")) && count.next())
            *applicants = count.value(0).toInt();
    }
    closeSqlite(name);
    return ok;
}

} // namespace

QString workingCopyFile() { return AppDir + QStringLiteral("/temp/kvam.mdb"); }

bool removeDatabaseFile(const QString &file)
{
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    return !QFileInfo::exists(file) || QFile::remove(file);
}

ExportOutcome exportPackage(const QString &packageFile, bool whole, const QString &conditionFile)
{
    return exportPackage(packageFile, whole, CurrentSelection::fromFile(conditionFile));
}

ExportOutcome exportPackage(const QString &packageFile, bool whole, CurrentSelection selection)
{
    const QString database = DataSourceOf(ConnectionString);
    const QString copy = workingCopyFile();
    const QString failedCopy = whole ? packFailed : copyFailed;
    if (sameFile(packageFile, database) || sameFile(packageFile, copy))
        return failure(packFailed, QStringLiteral("%1 is the database itself").arg(packageFile));

    const bool onServer = ServerConfig::existsIn(AppDir);
    if (!whole && !onServer && !selection.verify())
        return failure(selection.message(), selection.detail());

    // What a killed export left behind goes first.
    removeUnfinishedFiles();
    QString error;
    if (!removeDatabaseFile(copy))
        return failure(failedCopy, QStringLiteral("cannot remove %1").arg(copy));
    // A failed export leaves no copy of the database behind: on a full disk
    // it would keep the disk full.
    int applicants = 0;
    if (onServer) {
        bool refused = false;
        Failure unread;
        if (!serverSnapshot(copy, whole, selection, &refused, unread)) {
            removeDatabaseFile(copy);
            return refused ? failure(selection.message(), selection.detail())
                           : failure(unread.message, unread.errorText);
        }
    } else if (!snapshot(database, copy, &error)) {
        removeDatabaseFile(copy);
        return failure(failedCopy, error);
    }
    if (!prepareCopy(copy, whole, selection.expressionLines(), &applicants, &error)) {
        removeDatabaseFile(copy);
        return failure(failedCopy, error);
    }
    if (!writePackage(packageFile, copy, &error)) {
        removeDatabaseFile(copy);
        return failure(packFailed, error);
    }
    return {true, {}, {}, applicants};
}

} // namespace kvam
