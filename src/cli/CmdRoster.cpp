#include "cli/CliCommand.h"
#include "cli/ProgramData.h"
#include "cli/SelectionOption.h"
#include "reports/Roster.h"

#include <QFileInfo>

namespace kvam::cli {

namespace {

int roster(Arguments &args)
{
    const SelectionOption option(args);
    const QStringList rest = args.rest();
    if (rest.size() != 1 || !args.unknownOptions().isEmpty() || option.conflicting()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] roster [--all | --condition-file F] OUT.docx\n"));
        return WrongUsage;
    }
    const std::optional<CurrentSelection> selection = option.selection();
    if (!selection || !loadDisplayNames())
        return Failed;
    const ReportEnd end = buildRoster(*selection, QFileInfo(rest.first()).absoluteFilePath());
    return end == ReportEnd::Failed ? Failed : Done;
}

const Command command("roster", "roster [--all | --condition-file F] OUT.docx", roster);

} // namespace

} // namespace kvam::cli
