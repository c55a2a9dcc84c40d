/*
 * Registers the "roster" command, which passes the chosen selection and the output path to
 * buildRoster through the shared selection-document command wrapper.
 */
#include "cli/SelectionDocument.h"
#include "reports/Roster.h"

namespace kvam::cli {

namespace {

const SelectionDocumentCommand command("roster", "roster [--all | --condition-file F] OUT.docx",
                                       [](CurrentSelection selection, const QString &file) {
                                           return buildRoster(std::move(selection), file);
                                       });

} // namespace

} // namespace kvam::cli
