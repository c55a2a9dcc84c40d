/*
 * Runs the shared row loop of a list report. It stops at the first writeRow failure, at a
 * confirmed cancel, or when more rows arrive than were counted. The reader's own error is checked
 * only after the loop ends normally.
 */
#include "reports/ReportRows.h"

#include "app/Progress.h"

namespace kvam {

ReportEnd writeReportRows(ReportQuery &query, const QString &caption, const std::function<bool(qint64)> &writeRow,
                          QString *error)
{
    ReportEnd end = ReportEnd::Finished;
    for (qint64 k = 1; query.next(); ++k) {
        // A document laid out for the rows counted has no room for more.
        if (k > query.count()) {
            *error = QStringLiteral("more rows than the %1 counted").arg(query.count());
            end = ReportEnd::Failed;
            break;
        }
        if (!writeRow(k)) {
            end = ReportEnd::Failed;
            break;
        }
        if (reportStopRequested(NearestPercent(k, query.count()), caption)) {
            end = ReportEnd::Cancelled;
            break;
        }
    }
    if (end == ReportEnd::Finished && !query.rowsError().isEmpty()) {
        *error = query.rowsError();
        end = ReportEnd::Failed;
    }
    // Closes the progress display on every path out of the loop.
    ShowProgress(-1, QString());
    return end;
}

} // namespace kvam
