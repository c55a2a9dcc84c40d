/*
 * Registers three console commands over the backup store: listing backups as TSV on standard
 * output, restoring one by name, and undoing an import by restoring the backup that lastImport
 * returns. Both restoring commands go through restore, which reports through showMessage and not
 * through standard output.
 */
#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "cli/TsvOutput.h"
#include "history/Backups.h"
#include "platform/Ui.h"
#include "server/ServerRestore.h"

namespace kvam::cli {

namespace {

int backupsCommand(Arguments &args)
{
    if (!args.rest().isEmpty()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] backups\n"));
        return WrongUsage;
    }
    // The header row is written before the loop, so an empty backup list still prints one line.
    out(tsvLine(
        {QStringLiteral("name"), QStringLiteral("made_at"), QStringLiteral("before"), QStringLiteral("bytes")}));
    for (const backups::Backup &b : backups::list())
        out(tsvLine({b.name, b.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), b.what, QString::number(b.size)}));
    return Done;
}

int restore(const QString &name)
{
    QString message;
    // On failure, the text left in message is what the error box shows.
    if (!restoreInUse(name, QStringLiteral("kvam-cli"), &message)) {
        showMessage(message, QStringLiteral("错误"), MsgIcon::Error);
        return Failed;
    }
    showMessage(QStringLiteral("数据库已恢复为备份“%1”，恢复前的数据库已另行备份").arg(name), QStringLiteral("提示"),
                MsgIcon::Information);
    return Done;
}

int restoreBackupCommand(Arguments &args)
{
    const QStringList rest = args.rest();
    // Exactly one name is accepted, and unknown options are refused here as well.
    if (rest.size() != 1 || !args.unknownOptions().isEmpty()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] restore-backup NAME\n"));
        return WrongUsage;
    }
    return restore(rest.first());
}

int undoImportCommand(Arguments &args)
{
    if (!args.rest().isEmpty()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] undo-import\n"));
        return WrongUsage;
    }
    // When lastImport finds nothing, the command fails and restores nothing.
    const std::optional<backups::Backup> last = backups::lastImport();
    if (!last) {
        showMessage(QStringLiteral("没有导入前的备份，无法撤销导入"), QStringLiteral("错误"), MsgIcon::Error);
        return Failed;
    }
    return restore(last->name);
}

// The second string of each Command repeats the usage text that its function prints on wrong
// arguments.
const Command list("backups", "backups", backupsCommand);
const Command restoreOne("restore-backup", "restore-backup NAME", restoreBackupCommand);
const Command undo("undo-import", "undo-import", undoImportCommand);

} // namespace

} // namespace kvam::cli
