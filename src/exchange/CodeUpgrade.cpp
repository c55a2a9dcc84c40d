/*
 * Upgrades the main database's code tables from a code package. UpgradeCodes chooses by
 * backups::inUse(): for the file it makes a backup with backups::make, and for the server it takes
 * the operation lock and runs a pg_dump. Either way it then hands a TUpgradeCodeThread to the task
 * runner along with the result. UpgradeCodeTables copies the package to CodePackageCopyFile(),
 * converts a Jet package, and opens the target and the package. It then runs CopyCodeTable on each
 * of schema::codeTables() inside one transaction. CopyCodeTable deletes the target codes the
 * package lacks, then updates or inserts each package row.
 */
#include "exchange/CodeUpgrade.h"

#include "app/untGlobal.h"
#include "data/Database.h"
#include "data/Schema.h"
#include "exchange/CodePackageReader.h"
#include "exchange/TUpgradeCodeThread.h"
#include "history/Backups.h"
#include "jet/JetPackages.h"
#include "platform/VisibleText.h"
#include "server/ServerBackup.h"
#include "server/ServerCodeVersion.h"
#include "server/ServerConnection.h"
#include "server/ServerOperationLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace kvam {

namespace {

// The upgrade's own connection names: the target, whether file or server, is opened under
// upgradeConnection and closed with the close function that matches it.
const QString upgradeConnection = QStringLiteral("code-upgrade-main");
const QString packageConnection = QStringLiteral("code-upgrade-package");

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A code as the messages show it: a hostile one is cut and made visible.
QString describeCode(const QString &code)
{
    if (code.isNull())
        return QStringLiteral("(空)");
    return visibleText(code.size() > 60 ? code.left(60) + QStringLiteral("…") : code);
}

// The server of data/server.conf, checked to be ours.
QSqlDatabase openServer(QString *error)
{
    const std::optional<ServerConfig> config = ServerConfig::read(ServerConfig::fileIn(AppDir), error);
    if (!config)
        return {};
    Failure failure;
    QSqlDatabase db = ServerConnection::openOurs(upgradeConnection, *config, {}, failure);
    // When the driver gave no text, the message stands alone; otherwise the two are joined with a
    // full-width colon.
    if (!db.isOpen())
        *error =
            failure.errorText.isEmpty() ? failure.message : failure.message + QStringLiteral("：") + failure.errorText;
    return db;
}

// A refusal always carries "更新失败" and leaves ok false.
CodeUpgradeResult refused(const QString &errorText)
{
    CodeUpgradeResult result;
    result.message = QStringLiteral("更新失败");
    result.errorText = errorText;
    return result;
}

// The upgrade of the file, after its copy.
CodeUpgradeResult upgradeFile(const QString &packageFile)
{
    CodeUpgradeResult result;
    backups::Made backup;
    // The backup runs before anything is changed; without a made backup the upgrade is refused and
    // the tables are not touched.
    runInBackground([&](TaskReporter &reporter) {
        reporter.setStatus(QStringLiteral("正在备份数据库……"));
        backup = backups::make(DataSourceOf(ConnectionString), QString::fromUtf8(backups::BeforeCodeUpgrade),
                               backups::askingThrough(reporter));
    });
    if (!backup.ok)
        return refused(QStringLiteral("升级前未能备份数据库：") + backup.message);
    // result is passed by reference to the thread and returned as it stands once run() has
    // returned.
    taskRunner().run([&](TaskReporter &reporter) { return new TUpgradeCodeThread(packageFile, result, reporter); });
    return result;
}

// The upgrade of the server, under its operation lock for the whole run,
// after a pg_dump of it.
CodeUpgradeResult upgradeServer(const QString &packageFile)
{
    QString error;
    const std::optional<ServerConfig> config = ServerConfig::read(ServerConfig::fileIn(AppDir), &error);
    if (!config)
        return refused(error);
    // This name differs from upgradeConnection, so the lock's connection and the upgrade's
    // connection never share a name.
    const QString lockConnection = QStringLiteral("code-upgrade-lock");
    // The block ends db and lock before ServerConnection::close, so no handle to the lock
    // connection is still alive when that connection is closed.
    CodeUpgradeResult result;
    {
        Failure failure;
        QSqlDatabase db = ServerConnection::openOurs(lockConnection, *config, {}, failure);
        ServerOperationLock lock(db);
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // When db did not open, acquire is not tried, and failure holds what openOurs reported.
        if (!db.isOpen() || !lock.acquire(QStringLiteral("代码升级"), program, failure)) {
            result = refused(failure.errorText.isEmpty() ? failure.message
                                                         : failure.message + QStringLiteral("：") + failure.errorText);
        } else {
            backups::Made backup;
            runInBackground([&](TaskReporter &reporter) {
                reporter.setStatus(QStringLiteral("正在备份数据库……"));
                backup = dumpServer(*config, QString::fromUtf8(backups::BeforeCodeUpgrade));
            });
            // No upgrade without its copy: without pg_dump it says so.
            if (!backup.ok || backup.file.isEmpty()) {
                result = refused(QStringLiteral("升级前未能备份数据库：") + backup.message);
            } else {
                // Older server dumps are pruned only after this one succeeded.
                backups::keepNewest(backups::Kind::Server);
                taskRunner().run(
                    [&](TaskReporter &reporter) { return new TUpgradeCodeThread(packageFile, result, reporter); });
            }
        }
    }
    ServerConnection::close(lockConnection);
    return result;
}

} // namespace

QString CodePackageCopyFile() { return AppDir + QStringLiteral("/temp/code.mdb"); }

bool CopyCodeTable(QSqlDatabase &package, QSqlDatabase &target, const QString &table, QString *error)
{
    QList<CodeRow> rows;
    if (!readCodePackageTable(package, table, rows, error))
        return false;
    // Null package codes are left out of the set, so no stored code is kept because of them.
    QSet<QString> packageCodes;
    for (const CodeRow &row : rows) {
        if (!row.code.isNull())
            packageCodes.insert(row.code);
    }

    // Removal pass: every code the package lacks goes, in use or not.
    QStringList removed;
    {
        // All codes to remove are collected before the deletes run, so the reading query is
        // finished before rows are deleted from the same table. For example, with stored A, B, C
        // and package B, D, A and C are removed, B is updated and D is inserted.
        QSqlQuery existing(target);
        existing.setForwardOnly(true);
        if (!existing.exec(QStringLiteral("select z_bm from %1 order by z_bm").arg(table)))
            return fail(error, QStringLiteral("%1: %2").arg(table, existing.lastError().text()));
        while (existing.next()) {
            const QString code = existing.value(0).toString();
            if (!packageCodes.contains(code))
                removed << code;
        }
    }
    QSqlQuery remove(target);
    if (!remove.prepare(QStringLiteral("delete from %1 where z_bm = :p_bm").arg(table)))
        return fail(error, QStringLiteral("%1: %2").arg(table, remove.lastError().text()));
    for (const QString &code : removed) {
        remove.bindValue(QStringLiteral(":p_bm"), code);
        if (!remove.exec())
            return fail(error, QStringLiteral("%1 编码 %2: %3").arg(table, code, remove.lastError().text()));
    }

    // Upsert pass, in the package's order: an exact match is updated, any
    // other code inserted. A later row of the same code wins.
    QSqlQuery update(target);
    QSqlQuery insert(target);
    if (!update.prepare(QStringLiteral("update %1 set z_mc = :p_mc, z_pym = :p_pym, z_sjbm = :p_sjbm, "
                                       "z_dj = :p_dj, z_sfky = :p_sfky where z_bm = :p_bm")
                            .arg(table)))
        return fail(error, QStringLiteral("%1: %2").arg(table, update.lastError().text()));
    if (!insert.prepare(QStringLiteral("insert into %1 (z_bm, z_mc, z_pym, z_sjbm, z_dj, z_sfky) "
                                       "values (:p_bm, :p_mc, :p_pym, :p_sjbm, :p_dj, :p_sfky)")
                            .arg(table)))
        return fail(error, QStringLiteral("%1: %2").arg(table, insert.lastError().text()));
    static const QString names[] = {QStringLiteral(":p_mc"), QStringLiteral(":p_pym"), QStringLiteral(":p_sjbm"),
                                    QStringLiteral(":p_dj"), QStringLiteral(":p_sfky")};
    for (const CodeRow &row : rows) {
        const QVariant code = row.code.isNull() ? QVariant() : QVariant(row.code);
        // Both statements get the same values before either runs, so the insert can follow the
        // update with no further binding.
        for (QSqlQuery *q : {&update, &insert}) {
            q->bindValue(QStringLiteral(":p_bm"), code);
            for (int i = 0; i < 5; ++i)
                q->bindValue(names[i], row.values.at(i));
        }
        bool stored = update.exec();
        QString why = update.lastError().text();
        // An update that ran but matched no row means the code is new. A second package row with
        // the same code then updates the row the first one inserted, which is why the later row
        // wins. The error text is taken from whichever statement ran last.
        if (stored && update.numRowsAffected() == 0) {
            stored = insert.exec();
            why = insert.lastError().text();
        }
        if (!stored)
            return fail(error, QStringLiteral("%1 编码 %2: %3").arg(table, describeCode(row.code), why));
    }
    return true;
}

CodeUpgradeResult UpgradeCodeTables(const QString &packageFile)
{
    CodeUpgradeResult result;
    auto refuse = [&](const QString &message, const QString &error) {
        result.message = message;
        result.errorText = error;
        return result;
    };

    // A stale copy from an earlier upgrade must never stand in for this package.
    const QString copy = CodePackageCopyFile();
    // canonicalFilePath() is empty for a missing file, so two missing files would compare equal;
    // the exists() check keeps that from counting as the copy.
    const bool isTheCopy =
        QFileInfo(packageFile).canonicalFilePath() == QFileInfo(copy).canonicalFilePath() && QFileInfo::exists(copy);
    // A failed remove is fine only when the file is already gone. QFile::copy does not overwrite
    // an existing file, so the old copy must be removed first.
    if (!isTheCopy && !(QFile::remove(copy) || !QFileInfo::exists(copy)))
        return refuse(QStringLiteral("导入代码信息时出错"), QStringLiteral("无法替换 %1").arg(copy));
    if (!isTheCopy && !QFile::copy(packageFile, copy))
        return refuse(QStringLiteral("导入代码信息时出错"), QStringLiteral("无法复制代码包 %1").arg(packageFile));

    // A code package of the Windows edition is a Jet file: converted here, checked whole.
    const PreparedPackage prepared = prepareJetPackage(copy, JetPurpose::CodePackage);
    if (!prepared.ok)
        return refuse(QStringLiteral("更新失败"), QStringLiteral("代码包%1").arg(packageFile) + prepared.message);

    QString error;
    const bool onServer = backups::inUse() == backups::Kind::Server;
    {
        QSqlDatabase target =
            onServer ? openServer(&error) : openSqlite(upgradeConnection, DataSourceOf(ConnectionString), {}, &error);
        if (!target.isOpen())
            return refuse(QStringLiteral("导入代码信息时出错"), error);
        QSqlDatabase package = openCodePackage(packageConnection, copy, &error);
        if (!package.isOpen()) {
            error = QStringLiteral("代码包 %1 不是可读的数据库: %2").arg(packageFile, error);
        } else if (!target.transaction()) {
            error = target.lastError().text();
        } else {
            bool copied = true;
            for (const QString &table : schema::codeTables()) {
                // The loop stops at the first failing table, and error keeps that table's message
                // for the rollback below.
                if (!(copied = CopyCodeTable(package, target, table, &error)))
                    break;
            }
            // Programs that started with the old codes learn of the new ones.
            if (copied && onServer && !ServerCodeVersion::raise(target, &error))
                copied = false;
            if (copied && target.commit())
                result.ok = true;
            else if (copied)
                error = target.lastError().text();
            // This rollback also covers a failed commit, so the fifteen tables change together or
            // not at all.
            if (!result.ok)
                target.rollback();
        }
    }
    closeSqlite(packageConnection);
    if (onServer)
        ServerConnection::close(upgradeConnection);
    else
        closeSqlite(upgradeConnection);
    // Any failure after the target opened, including a package that could not be read, is reported
    // as "更新失败".
    if (!result.ok)
        return refuse(QStringLiteral("更新失败"), error);
    return result;
}

CodeUpgradeResult UpgradeCodes(const QString &packageFile)
{
    return backups::inUse() == backups::Kind::Server ? upgradeServer(packageFile) : upgradeFile(packageFile);
}

// The errorText follows on its own line, and is empty when the refusal carried none.
QString codesUnchangedNotice(const CodeUpgradeResult &result)
{
    return QStringLiteral("代码未作任何更改。\n") + result.errorText;
}

} // namespace kvam
