#include "cli/CliCommand.h"
#include "cli/ProgramData.h"
#include "cli/SelectionOption.h"
#include "reports/RecordListExport.h"

#include <QFileInfo>

namespace kvam::cli {

namespace {

int listXlsx(Arguments &args)
{
    const SelectionOption option(args);
    const QStringList rest = args.rest();
    if (rest.size() != 1 || !args.unknownOptions().isEmpty() || option.conflicting()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] list-xlsx [--all | --condition-file F] OUT.xlsx\n"));
        return WrongUsage;
    }
    const std::optional<CurrentSelection> selection = option.selection();
    if (!selection || !loadDisplayNames())
        return Failed;
    const ReportEnd end = exportRecordList(*selection, QFileInfo(rest.first()).absoluteFilePath());
    return end == ReportEnd::Failed ? Failed : Done;
}

const Command command("list-xlsx", "list-xlsx [--all | --condition-file F] OUT.xlsx", listXlsx);

} // namespace

} // namespace kvam::cli
