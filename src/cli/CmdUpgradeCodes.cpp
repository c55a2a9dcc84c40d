/*
 * Implements "upgrade-codes", which applies the code-table upgrade package given as the single
 * argument. A refused upgrade logs its error and shows a notice that the codes were left
 * unchanged. A successful one is reported on standard error.
 */
#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "exchange/CodeUpgrade.h"
#include "platform/Ui.h"

namespace kvam::cli {

namespace {

// The messages of a refused upgrade go to standard error through the Ui.
int upgradeCodes(Arguments &args)
{
    const QStringList rest = args.rest();
    if (rest.size() != 1 || !args.unknownOptions().isEmpty()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] upgrade-codes PACKAGE.psc\n"));
        return WrongUsage;
    }
    const CodeUpgradeResult upgrade = UpgradeCodes(rest.first());
    if (!upgrade.ok) {
        LogError(upgrade.message, upgrade.errorText);
        showMessage(codesUnchangedNotice(upgrade), QStringLiteral("提示"), MsgIcon::Information);
        return Failed;
    }
    // The success line goes to standard error, so standard output stays empty.
    err(QStringLiteral("%1: code tables upgraded\n").arg(rest.first()));
    return Done;
}

const Command command("upgrade-codes", "upgrade-codes PACKAGE.psc", upgradeCodes);

} // namespace

} // namespace kvam::cli
