/*
 * Turns a SelectionDocumentWriter into a registered command: the constructor wraps the writer in a
 * lambda that, on each run, checks the usage, resolves the selection and the display names, and
 * then hands the absolute output path to the writer.
 */
#include "cli/SelectionDocument.h"

#include "app/untGlobal.h"
#include "cli/ProgramData.h"
#include "cli/SelectionOption.h"

#include <QFileInfo>

namespace kvam::cli {

namespace {

int writeSelectionDocument(Arguments &args, const char *usage, const SelectionDocumentWriter &write)
{
    const SelectionOption option(args);
    const QStringList rest = args.rest();
    // Exactly one positional argument, the output file, is accepted, with no unknown options and
    // not both selection options at once.
    if (rest.size() != 1 || !args.unknownOptions().isEmpty() || option.conflicting()) {
        err(QStringLiteral("usage: kvam-cli [--dir DIR] ") + QString::fromUtf8(usage) + QLatin1Char('\n'));
        return WrongUsage;
    }
    const std::optional<CurrentSelection> selection = option.selection();
    if (!selection || !loadDisplayNames())
        return Failed;
    const ReportOutcome outcome = write(*selection, QFileInfo(rest.first()).absoluteFilePath());
    LogError(outcome.failures);
    return outcome.end == ReportEnd::Failed ? Failed : Done;
}

} // namespace

SelectionDocumentCommand::SelectionDocumentCommand(const char *name, const char *usage, SelectionDocumentWriter write)
    : m_command(name, usage, [usage, write = std::move(write)](Arguments &args) {
          return writeSelectionDocument(args, usage, write);
      })
{
}

} // namespace kvam::cli
