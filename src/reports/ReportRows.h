#pragma once

#include "reports/ReportProgress.h"
#include "reports/ReportQuery.h"

#include <QString>
#include <functional>

namespace kvam {

// The loop every list report runs: writeRow(k) writes the k-th record (from
// 1; its values in query's current row), then the progress is shown with caption
// and Cancel asks whether to stop. The progress display is closed at the end.
// Returns Cancelled when the user stopped (the rows written stay), Failed
// with *error set when the rows cannot be read or writeRow fails (writeRow
// sets *error itself then), Finished otherwise.
ReportEnd writeReportRows(ReportQuery &query, const QString &caption, const std::function<bool(qint64)> &writeRow,
                          QString *error);

// Ends a report whose rows ended as rows: the document is handed to the user
// (savePath empty) or written to savePath. Failed with *error set when that
// fails; rows as it was otherwise.
template <typename Document>
ReportEnd deliverReport(Document &document, ReportEnd rows, const QString &savePath, QString *error)
{
    if (rows == ReportEnd::Failed)
        return rows;
    if (!deliverDocument(document, savePath)) {
        *error = document.errorString();
        return ReportEnd::Failed;
    }
    return rows;
}

} // namespace kvam
