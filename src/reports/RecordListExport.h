#pragma once

#include "data/CurrentSelection.h"
#include "data/DecodedRows.h"
#include "reports/ReportProgress.h"

#include <QString>
#include <QStringList>

// The record list: every applicant the current condition selects, one row
// each, with the names of their codes, in a new workbook.
namespace kvam {

// The 44 output columns, in sheet order.
const QStringList &recordListColumns();

// The statement over a selection's expression lines (Jet dialect, one piece
// a line), for reading with its codes decoded in the program.
DecodedSelect recordListSelect(const QStringList &conditionLines);

// Writes the workbook of the selection, showing progress
// after each record; savePath empty shows it to the user (under temp/),
// otherwise it is written there. A failure is returned with the record and
// heading it stopped at; the rows written so far are still shown, but no
// file is written to savePath. A selection that cannot be used is reported
// with its own message. The codes' names are the statement's, however
// decoded.
ReportOutcome exportRecordList(CurrentSelection selection, const QString &savePath = {},
                               Decoding decoding = Decoding::InProgram);
// The same for the condition in conditionFile.
ReportOutcome exportRecordList(const QString &conditionFile, const QString &savePath = {});

} // namespace kvam
