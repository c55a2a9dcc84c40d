/*
 * Decides at start-up whether the configured database is a Jet file and, if so, asks before
 * converting it. A server configuration file in AppDir ends the check at once with Ready;
 * otherwise the data source of ConnectionString is classified, and only a Jet kind leads to the
 * question. The conversion gets the file's path as both of its file arguments, and its result
 * decides between Migrated and Refused.
 */
#include "jet/gui/JetStartup.h"

#include "app/BackgroundTask.h"
#include "app/untGlobal.h"
#include "jet/DatabaseSignature.h"
#include "jet/JetMigration.h"
#include "platform/Ui.h"
#include "server/ServerConfig.h"

#include <QFileInfo>

namespace kvam {

StartupDatabase migrateDatabaseAtStart()
{
    // With a server configured the program works on the server, not on the
    // file; moving an office onto it is kvam-cli migrate's.
    if (QFileInfo::exists(ServerConfig::fileIn(AppDir)))
        return StartupDatabase::Ready;
    const QString file = DataSourceOf(ConnectionString);
    if (!isJetKind(databaseFileKind(file)))
        return StartupDatabase::Ready;

    const QString question = QStringLiteral("数据文件data/kvam.mdb是Windows版的Access数据库，本程序不能直接使用。\n"
                                            "是否现在将它转换为本程序的数据库？\n"
                                            "转换前原文件将改名保存在data目录中，不会删除或覆盖。");
    // Declining is logged as a failed database link and ends as Refused, the same outcome as a
    // failed conversion.
    if (!askYesNo(question)) {
        LogError(QStringLiteral("链接数据库失败"), file + QStringLiteral("是Windows版的Access数据库，未转换"));
        return StartupDatabase::Refused;
    }

    MigrationResult result;
    // result is filled through the reference capture and read on the next line, so this relies on
    // runInBackground having run the task to its end before it returns.
    runInBackground([&](TaskReporter &reporter) { result = migrateJetDatabase(file, file, &reporter); });
    if (!result.ok) {
        LogError(migrationSummary(result), result.detail);
        return StartupDatabase::Refused;
    }
    showMessage(migrationSummary(result), QStringLiteral("提示"), MsgIcon::Information);
    return StartupDatabase::Migrated;
}

} // namespace kvam
