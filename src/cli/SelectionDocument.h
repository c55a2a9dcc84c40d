#pragma once

#include "cli/CliCommand.h"
#include "data/CurrentSelection.h"
#include "reports/ReportProgress.h"

#include <functional>

namespace kvam::cli {

// Writes a document of the records a selection selects to file.
using SelectionDocumentWriter = std::function<ReportOutcome(CurrentSelection selection, const QString &file)>;

// Registers a command "NAME [--all | --condition-file F] OUT" (its usage):
// it takes the selection and the display names, then has write make OUT.
class SelectionDocumentCommand {
public:
    SelectionDocumentCommand(const char *name, const char *usage, SelectionDocumentWriter write);

private:
    Command m_command;
};

} // namespace kvam::cli
