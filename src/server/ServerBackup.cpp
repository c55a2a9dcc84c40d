#include "server/ServerBackup.h"

#include "server/ServerTools.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace kvam {

namespace {

// Letters, digits and a few marks stay in the file name; anything else
// becomes "_".
QString safeName(const QString &what)
{
    QString name;
    for (const QChar c : what)
        name += c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.') ? c : QLatin1Char('_');
    return name.left(80);
}

} // namespace

backups::Made dumpServer(const ServerConfig &config, const QString &what)
{
    backups::Made made;
    const QString program = serverTool(QStringLiteral("pg_dump"));
    if (program.isEmpty()) {
        made.ok = true;
        made.message =
            QStringLiteral("本机未安装PostgreSQL的pg_dump，导入前没有备份服务器数据库%1").arg(config.describe());
        return made;
    }
    if (!QDir().mkpath(backups::folder())) {
        made.message = QStringLiteral("无法建立备份目录") + backups::folder();
        return made;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString file = backups::folder() + QLatin1Char('/') + stamp + QLatin1Char('-') + safeName(what);
    for (int n = 1; QFile::exists(file + QStringLiteral(".dump")); ++n)
        file = backups::folder() + QLatin1Char('/') + stamp + QStringLiteral(".%1-").arg(n) + safeName(what);
    file += QStringLiteral(".dump");
    const QString part = file + QStringLiteral(".part");
    // Uncompressed: pg_dump's compression took most of an import's time on
    // a large database; the copy is about the size of the database file's.
    const ToolRun dump = runToolOn(
        config, program,
        {QStringLiteral("--format=custom"), QStringLiteral("--compress=0"), QStringLiteral("--file=") + part});
    if (!dump.ok || !QFile::rename(part, file)) {
        QFile::remove(part);
        made.message = QStringLiteral("pg_dump未能备份服务器数据库：") + dump.error;
        return made;
    }
    made.ok = true;
    made.file = file;
    return made;
}

} // namespace kvam
