/*
 * Registers the "list-xlsx" command, which hands the chosen selection and the output path to
 * exportRecordList through the shared selection-document command wrapper.
 */
#include "cli/SelectionDocument.h"
#include "reports/RecordListExport.h"

namespace kvam::cli {

namespace {

const SelectionDocumentCommand command("list-xlsx", "list-xlsx [--all | --condition-file F] OUT.xlsx",
                                       [](CurrentSelection selection, const QString &file) {
                                           return exportRecordList(std::move(selection), file);
                                       });

} // namespace

} // namespace kvam::cli
