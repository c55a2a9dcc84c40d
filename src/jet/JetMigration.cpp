/*
 * Turns a Windows edition's Jet database into this program's SQLite database, either at a file
 * path or inside an empty server database. Both paths convert into a staged file with
 * convertJetFile and JetPurpose::Database. The file path then keeps the old database under a
 * second name and renames the staged file into place. The server path first locks and inspects the
 * server, then pushes the staged file. After a good move, the new data is scanned for identity
 * numbers that collide once normalised. reportOf turns the result into log lines for writeLog, and
 * migrationSummary turns it into the closing notice.
 */
#include "jet/JetMigration.h"

#include "app/ProgramDate.h"
#include "app/untGlobal.h"
#include "data/Database.h"
#include "history/Backups.h"
#include "jet/DatabaseSignature.h"
#include "platform/GbkText.h"
#include "server/ServerConnection.h"
#include "server/ServerOperationLock.h"
#include "server/ServerTransfer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace kvam {

namespace {

// The applicant table gets its descriptive Chinese name; any other table is shown as "表" followed
// by its own name, so a table x reads "表x".
QString caption(const QString &table)
{
    return table == QLatin1String("grjbxx00") ? QStringLiteral("个人基本信息表grjbxx00") : QStringLiteral("表") + table;
}

// A new name beside file for the database that stands there: never one in use.
QString keptName(const QString &file, int attempt)
{
    // The name joins the directory, base name, kind and a timestamp of seconds. For /d/kvam.mdb
    // holding a Jet file, attempt 2 gives /d/kvam-windows-<yyyyMMdd-HHmmss>-2.mdb; the suffix
    // exists because two attempts within one second would otherwise produce the same name.
    const QFileInfo info(file);
    const QString kind =
        isJetKind(databaseFileKind(file)) ? QStringLiteral("windows") : QStringLiteral("before-migration");
    QString name = QStringLiteral("%1/%2-%3-%4")
                       .arg(info.absolutePath(), info.completeBaseName(), kind,
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (attempt > 1)
        name += QStringLiteral("-%1").arg(attempt);
    return name + QLatin1Char('.') + info.suffix();
}

// Opens the file read-only only to get a descriptor for fsync, so a copy is on disk before it
// counts as kept; false if either step fails.
bool syncFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && ::fsync(file.handle()) == 0;
}

// Gives file a second name: a hard link, or where the disk has none, a copy.
// Neither ever replaces an existing file.
bool keep(const QString &file, QString *kept, QString *error)
{
    // Tries up to 99 names. A name already present is skipped before anything is written, and a
    // hard link is tried first because it costs no copy and points at the same content. Any link
    // failure other than EEXIST, such as a disk without hard links, falls back to a copy plus
    // fsync. If that fallback fails, the search ends with an error instead of moving to the next
    // name.
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString name = keptName(file, attempt);
        if (QFileInfo::exists(name))
            continue;
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0) {
            *kept = name;
            return true;
        }
        // EEXIST means the name was taken between the exists check and link, so the next attempt
        // is tried rather than falling back to a copy.
        if (errno == EEXIST)
            continue;
        if (QFile::copy(file, name) && syncFile(name)) {
            *kept = name;
            return true;
        }
        QFile::remove(name);
        *error = QStringLiteral("cannot keep %1 as %2").arg(file, name);
        return false;
    }
    *error = QStringLiteral("no free name beside %1").arg(file);
    return false;
}

// Numbers that are one once normalised, of persons both kept: the migration
// never merges them by itself.
void listCollisions(const QString &databaseFile, MigrationResult &result)
{
    // The database handle lives in an inner block so it is gone before closeSqlite drops the named
    // connection. A failed check only fills detail: result.ok is left as it was, so a migration
    // that succeeded still counts as done.
    const QString connection = QStringLiteral("kvam-migration-numbers");
    QString error;
    bool ok = false;
    {
        QSqlDatabase db = openSqlite(connection, databaseFile, {.readOnly = true}, &error);
        ok = db.isOpen() && findIdNumberCollisions(db, result.collisions, &error);
    }
    closeSqlite(connection);
    if (!ok)
        result.detail = QStringLiteral("无法检查证件号码：") + error;
}

// Lines come in a fixed order: header, kept file, one count line per table, refused records,
// damaged records, renumbered numbers, colliding persons, foreign tables, verdict. A grjbxx00
// entry with rows 120 and taken 118 gives "个人基本信息表grjbxx00：原有120条记录，迁移118条".
QStringList reportOf(const QString &jetFile, const MigrationResult &result)
{
    const JetConversion &c = result.conversion;
    QStringList lines;
    lines << QStringLiteral("迁移Windows版数据库") + jetFile;
    if (!result.keptFile.isEmpty())
        lines << QStringLiteral("原数据库已保存为") + result.keptFile;
    for (const JetTableCount &t : c.tables)
        lines << QStringLiteral("%1：原有%2条记录，迁移%3条").arg(caption(t.table)).arg(t.rows).arg(t.taken);
    if (!c.refused.isEmpty()) {
        lines << QStringLiteral("未迁移的记录如下：");
        for (const JetRecordIssue &r : c.refused)
            lines << QStringLiteral("%1：%2：%3").arg(caption(r.table), r.record, r.reason);
    }
    if (!c.damaged.isEmpty()) {
        lines << QStringLiteral("已损坏的记录如下：");
        for (const JetRecordIssue &r : c.damaged)
            lines << QStringLiteral("%1：%2：%3").arg(caption(r.table), r.record, r.reason);
    }
    if (!c.renumbered.isEmpty()) {
        lines << QStringLiteral("以下证件号码已改为存储形式（去掉前后空格，身份证校验位x改为X）：");
        lines << c.renumbered;
    }
    if (!result.collisions.isEmpty()) {
        lines << QStringLiteral("以下人员的证件号码去掉空格、统一校验码X的大小写后相同，请核对后合并：");
        for (const IdNumberCollision &person : result.collisions)
            lines << QStringLiteral("%1：%2-%3").arg(person.normalized, person.zjhm, person.xm);
    }
    if (!c.otherTables.isEmpty())
        lines << QStringLiteral("未迁移的表（不属于本程序）：") + c.otherTables.join(QStringLiteral("、"));
    lines << (result.ok ? QStringLiteral("迁移完成。") : QStringLiteral("迁移失败：") + result.message);
    return lines;
}

// An existing log of the same stem is never overwritten: the name is followed by "(2)", "(3)" and
// so on until one is free. An empty return means the lines could not be written, and the summary
// then names no log.
QString writeLog(const QString &jetFile, const QStringList &lines)
{
    const QString stem = AppDir + QStringLiteral("/log/") + formatProgramDate(QDate::currentDate())
                         + QStringLiteral("数据库[") + QFileInfo(jetFile).fileName() + QStringLiteral("]的迁移日志");
    QString path = stem + QStringLiteral(".log");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("(%1).log").arg(n);
    return writeGbkLines(path, lines) ? path : QString();
}

} // namespace

// Order matters here. An existing SQLite target is backed up first, and a failed backup returns at
// once with nothing changed and no log. The conversion writes only to the staged file. The old
// file is kept under a second name before the rename replaces databaseFile, so at no point is the
// old database without a name.
MigrationResult migrateJetDatabase(const QString &jetFile, const QString &databaseFile, TaskReporter *reporter)
{
    MigrationResult result;
    CreateWorkingDirectories();
    const QFileInfo target(databaseFile);
    QDir().mkpath(target.absolutePath());
    // The staged file is hidden (leading dot) and sits in the target's own directory, so the
    // rename below stays within one file system; the UUID keeps concurrent runs apart.
    const QString staged = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".")
                           + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".migrated");

    // A database of ours that the new one replaces can be restored like any other backup.
    if (databaseFileKind(databaseFile) == DatabaseFileKind::Sqlite) {
        const backups::Made backup = backups::make(databaseFile, QString::fromUtf8(backups::BeforeMigration),
                                                   reporter ? backups::askingThrough(*reporter) : backups::Question{});
        if (!backup.ok) {
            result.message = QStringLiteral("迁移前未能备份数据库") + databaseFile;
            result.detail = backup.message;
            return result;
        }
    }
    result.conversion = convertJetFile(jetFile, staged, JetPurpose::Database, reporter);
    if (!result.conversion.ok) {
        result.message = QStringLiteral("数据库") + QFileInfo(jetFile).fileName() + result.conversion.message;
        result.detail = result.conversion.detail;
    } else {
        QString error;
        // Keeping happens before the rename, because the rename replaces whatever stands at
        // databaseFile; with no file there, keptFile stays empty.
        const bool existed = target.exists();
        if (existed && !keep(databaseFile, &result.keptFile, &error)) {
            result.message = QStringLiteral("无法保存原数据库") + databaseFile;
            result.detail = error;
        } else {
            std::error_code code;
            std::filesystem::rename(QFile::encodeName(staged).toStdString(),
                                    QFile::encodeName(databaseFile).toStdString(), code);
            if (code) {
                result.message = QStringLiteral("无法写入") + databaseFile;
                result.detail = QString::fromLocal8Bit(code.message().c_str());
                // The original still stands at databaseFile: its second name goes.
                if (!result.keptFile.isEmpty() && QFileInfo::exists(databaseFile))
                    QFile::remove(result.keptFile);
                // Cleared so that neither the report nor the summary names a second name that was
                // removed or no longer matters.
                result.keptFile.clear();
            } else {
                result.ok = true;
                // The scan reads the installed file, which is now the migrated database.
                listCollisions(databaseFile, result);
            }
        }
    }
    // Removes the staged file on each path past the backup; after a successful rename the staged
    // name no longer exists and this does nothing.
    QFile::remove(staged);
    result.report = reportOf(jetFile, result);
    result.logFile = writeLog(jetFile, result.report);
    return result;
}

namespace {

// Whether the server database is empty, under the lock: false with why not.
bool serverTakesMigration(QSqlDatabase &db, ServerOperationLock &lock, MigrationResult &result)
{
    // The && chain stops at the first failing step, and that step's Failure becomes the message.
    // The lock is acquired before inspect, so the emptiness found still holds when the push
    // follows under the same lock. content is read only after inspect has succeeded.
    Failure failure;
    ServerConnection::Content content = ServerConnection::Content::Empty;
    const bool ok = db.isOpen()
                    && lock.acquire(QString::fromUtf8(backups::BeforeMigration),
                                    QFileInfo(QCoreApplication::applicationFilePath()).fileName(), failure)
                    && ServerConnection::inspect(db, content, failure);
    if (!ok) {
        result.message = failure.message;
        result.detail = failure.errorText;
        return false;
    }
    if (content != ServerConnection::Content::Empty) {
        result.message =
            QStringLiteral("服务器数据库%1不是空的，只能迁移到空数据库，未作任何更改").arg(db.databaseName());
        return false;
    }
    return true;
}

} // namespace

// The lock is built over db even when opening failed; it is acquired only inside
// serverTakesMigration. The conversion runs only after the server is found empty, so a non-empty
// server costs no conversion and leaves the Jet file untouched. The inner block ends db and lock
// before ServerConnection::close drops the connection.
MigrationResult migrateJetDatabaseToServer(const QString &jetFile, const ServerConfig &config, TaskReporter *reporter)
{
    MigrationResult result;
    CreateWorkingDirectories();
    const QString staged = AppDir + QStringLiteral("/temp/.migrated-") + QUuid::createUuid().toString(QUuid::Id128)
                           + QStringLiteral(".mdb");
    const QString connection = QStringLiteral("kvam-migration-server");
    {
        Failure failure;
        QSqlDatabase db = ServerConnection::open(connection, config, {}, failure);
        ServerOperationLock lock(db);
        if (!db.isOpen()) {
            result.message = failure.message;
            result.detail = failure.errorText;
        } else if (serverTakesMigration(db, lock, result)) {
            result.conversion = convertJetFile(jetFile, staged, JetPurpose::Database, reporter);
            if (!result.conversion.ok) {
                result.message = QStringLiteral("数据库") + QFileInfo(jetFile).fileName() + result.conversion.message;
                result.detail = result.conversion.detail;
            } else if (!pushToServer(staged, db, failure)) {
                result.message = failure.message;
                result.detail = failure.errorText;
            } else {
                result.ok = true;
                // The collisions are read from the staged file, which holds the same data that was
                // just pushed to the server.
                listCollisions(staged, result);
            }
        }
    }
    ServerConnection::close(connection);
    QFile::remove(staged);
    result.report = reportOf(jetFile, result);
    result.logFile = writeLog(jetFile, result.report);
    return result;
}

// The applicant count is the taken figure of the grjbxx00 entry, or 0 if there is none. Collisions
// are counted as groups of distinct normalized numbers: persons under normalized numbers A, A and
// B make 2 groups.
QString migrationSummary(const MigrationResult &result)
{
    if (!result.ok) {
        QString text = QStringLiteral("数据库未能转换：") + result.message;
        if (!result.logFile.isEmpty())
            text += QStringLiteral("\n请查看迁移日志：") + result.logFile;
        return text;
    }
    qint64 applicants = 0;
    for (const JetTableCount &t : result.conversion.tables) {
        if (t.table == QLatin1String("grjbxx00"))
            applicants = t.taken;
    }
    QString text = QStringLiteral("数据库已转换为本程序的数据库，共迁移人员%1名。").arg(applicants);
    if (!result.conversion.refused.isEmpty())
        text += QStringLiteral("\n有%1条记录未能迁移。").arg(result.conversion.refused.size());
    QSet<QString> numbers;
    for (const IdNumberCollision &person : result.collisions)
        numbers.insert(person.normalized);
    if (!numbers.isEmpty())
        text += QStringLiteral("\n有%1组人员的证件号码去掉空格、统一校验码X的大小写后相同，请核对后合并。")
                    .arg(numbers.size());
    if (!result.keptFile.isEmpty())
        text += QStringLiteral("\n原数据库已保存为") + result.keptFile + QStringLiteral("。");
    if (!result.logFile.isEmpty())
        text += QStringLiteral("\n请查看迁移日志：") + result.logFile;
    return text;
}

} // namespace kvam
