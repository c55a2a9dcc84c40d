/*
 * Puts a server backup back into the PostgreSQL database. restoreInUse hands file restores to
 * backups::restore and otherwise reads the server configuration. restoreServer finds the backup by
 * name, checks that pg_restore and pg_dump exist, reads the whole archive once, and takes the
 * operation lock on its own connection. restoreLocked reads the highest record version and the
 * code version before pg_restore replaces them, then dumps the current database. It restores in
 * one transaction, and outdateVersions then puts every version above the ones read before.
 */
#include "server/ServerRestore.h"

#include "app/untGlobal.h"
#include "data/Database.h"
#include "server/ServerBackup.h"
#include "server/ServerCodeVersion.h"
#include "server/ServerConnection.h"
#include "server/ServerOperationLock.h"
#include "server/ServerSchema.h"
#include "server/ServerTools.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace kvam {

namespace {

// Name of the connection that holds the operation lock during a restore; it is closed once the
// lock's scope has ended.
const QString lockConnection = QStringLiteral("server-restore-lock");

// An editor that read a record before the restore must not save over the
// restored one unseen: every record's version goes past any it had. Nor may
// a program go on with the codes it read: the code version goes past too.
bool outdateVersions(QSqlDatabase &db, qint64 highest, qint64 codes, QString *error)
{
    QSqlQuery query(db);
    const QString table = QLatin1String(server_schema::RecordVersionTable);
    if (!db.transaction() || !ServerCodeVersion::raise(db, error, codes)) {
        db.rollback();
        return false;
    }
    const bool ok =
        query.exec(QStringLiteral("UPDATE %1 SET version = version + %2").arg(table).arg(highest + 1))
        && query.exec(QStringLiteral("INSERT INTO %1 SELECT z_zjhm, %2, false, session_user, "
                                     "to_char(now(), 'YYYY-MM-DD HH24:MI:SS') FROM grjbxx00 ON CONFLICT DO NOTHING")
                          .arg(table)
                          .arg(highest + 1))
        && db.commit();
    if (!ok) {
        *error = query.lastError().text() + db.lastError().text();
        db.rollback();
    }
    return ok;
}

bool restoreLocked(QSqlDatabase &db, const ServerConfig &config, const backups::Backup &chosen,
                   const QString &restoreTool, QString *message)
{
    QSqlQuery highest(db);
    if (!highest.exec(QStringLiteral("SELECT coalesce(max(version), 0) FROM %1")
                          .arg(QLatin1String(server_schema::RecordVersionTable)))
        || !highest.next()) {
        *message = QStringLiteral("无法恢复备份“%1”：%2").arg(chosen.name, highest.lastError().text());
        return false;
    }
    // The highest version as it stood before the restore; the restored table may hold only lower
    // ones.
    const qint64 before = highest.value(0).toLongLong();
    QString error;
    const std::optional<CodeVersion> codes = ServerCodeVersion::read(db, &error);
    if (!codes) {
        *message = QStringLiteral("无法恢复备份“%1”：%2").arg(chosen.name, error);
        return false;
    }
    // The current database is dumped first, and nothing is restored unless that dump succeeded and
    // named a file.
    const backups::Made copy = dumpServer(config, QString::fromUtf8(backups::BeforeRestore));
    if (!copy.ok || copy.file.isEmpty()) {
        *message = QStringLiteral("恢复前未能备份当前数据库，没有恢复：") + copy.message;
        return false;
    }
    backups::keepNewest(backups::Kind::Server, chosen.name);
    // One transaction: drops and re-creates our tables, or changes nothing.
    const ToolRun restored = runToolOn(config, restoreTool,
                                       {QStringLiteral("--single-transaction"), QStringLiteral("--clean"),
                                        QStringLiteral("--if-exists"), QStringLiteral("--exit-on-error"), chosen.file});
    // With --single-transaction and --exit-on-error, a failed restore leaves the server database
    // as it was.
    if (!restored.ok) {
        *message = QStringLiteral("无法恢复备份“%1”，服务器数据库没有改变：%2").arg(chosen.name, restored.error);
        return false;
    }
    if (!outdateVersions(db, before, codes->version, &error)) {
        *message = QStringLiteral("数据库已恢复为备份“%1”，但未能标记记录的版本，请所有用户重新启动程序：%2")
                       .arg(chosen.name, error);
        return false;
    }
    return true;
}

} // namespace

bool restoreServer(const ServerConfig &config, const QString &name, const QString &program, QString *message)
{
    std::optional<backups::Backup> chosen;
    // If several backups share the name, the last one listed is used.
    for (const backups::Backup &b : backups::list(backups::Kind::Server)) {
        if (b.name == name)
            chosen = b;
    }
    if (!chosen) {
        *message = QStringLiteral("没有名为“%1”的备份").arg(name);
        return false;
    }
    const QString restoreTool = serverTool(QStringLiteral("pg_restore"));
    for (const QString &tool : {QStringLiteral("pg_restore"), QStringLiteral("pg_dump")}) {
        if (serverTool(tool).isEmpty()) {
            *message = QStringLiteral("本机未安装PostgreSQL的%1，不能恢复服务器数据库%2的备份，没有恢复")
                           .arg(tool, config.describe());
            return false;
        }
    }
    // The whole copy is read once before the server is touched: its table
    // of contents alone does not show a copy cut short.
    const ToolRun listed = runTool(restoreTool, {QStringLiteral("--file=") + QProcess::nullDevice(), chosen->file});
    if (!listed.ok) {
        *message = QStringLiteral("无法恢复备份“%1”：备份文件已损坏（%2）").arg(name, listed.error);
        return false;
    }
    bool ok = false;
    {
        Failure failure;
        QSqlDatabase db = ServerConnection::openOurs(lockConnection, config, {}, failure);
        ServerOperationLock lock(db);
        // acquire is tried only on an open connection. Either failure is reported from failure,
        // with its error text appended after a colon when there is one.
        if (!db.isOpen() || !lock.acquire(QStringLiteral("恢复备份"), program, failure))
            *message = failure.errorText.isEmpty() ? failure.message
                                                   : failure.message + QStringLiteral("：") + failure.errorText;
        else
            ok = restoreLocked(db, config, *chosen, restoreTool, message);
    }
    // The block has ended, so the database handle and the lock are gone before the connection is
    // closed.
    ServerConnection::close(lockConnection);
    return ok;
}

bool restoreInUse(const QString &name, const QString &program, QString *message, const backups::Question &ask)
{
    if (backups::inUse() == backups::Kind::File)
        return backups::restore(name, DataSourceOf(ConnectionString), message, ask);
    QString error;
    // Any restore that is not of the file kind goes to the server named by the configuration file
    // in AppDir; a configuration that cannot be read becomes the message.
    const std::optional<ServerConfig> config = ServerConfig::read(ServerConfig::fileIn(AppDir), &error);
    if (!config) {
        *message = error;
        return false;
    }
    return restoreServer(*config, name, program, message);
}

} // namespace kvam
