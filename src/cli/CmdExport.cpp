/*
 * Writes an export package from the whole database, or from a selection given by --all or a
 * condition file, then shows the closing message built from the outcome.
 */
#include "app/untGlobal.h"
#include "cli/CliCommand.h"
#include "cli/SelectionOption.h"
#include "exchange/PackageRuns.h"
#include "exchange/TExportThread.h"

#include <QFileInfo>

namespace kvam::cli {

namespace {

int exportCommand(Arguments &args)
{
    const bool whole = args.flag(QStringLiteral("--whole"));
    const SelectionOption option(args);
    const QStringList rest = args.rest();
    // Refused: no output file or more than one, unknown options, conflicting selection options, or
    // --whole together with any selection option.
    if (rest.size() != 1 || !args.unknownOptions().isEmpty() || option.conflicting() || (whole && option.given())) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] export [--whole | --all | --condition-file F] OUT.ps\n"));
        return WrongUsage;
    }
    // The whole database needs no condition.
    const std::optional<CurrentSelection> selection =
        whole ? std::optional(CurrentSelection::everyRecord()) : option.selection();
    // When no selection can be formed, the command fails before anything is written.
    if (!selection)
        return Failed;
    const ExportOutcome outcome = runExport(QFileInfo(rest.first()).absoluteFilePath(), whole, *selection);
    // A failure is logged as well as shown; the exit status follows outcome.ok alone.
    if (!outcome.ok)
        LogError(outcome.message, outcome.errorText);
    const ClosingMessage closing = exportClosingMessage(outcome);
    showMessage(closing.text, closing.caption, closing.icon);
    return outcome.ok ? Done : Failed;
}

const Command command("export", "export [--whole | --all | --condition-file F] OUT.ps", exportCommand);

} // namespace

} // namespace kvam::cli
