#pragma once

#include <QString>

namespace kvam {

// How the core hands back what went wrong, here and in every outcome type
// (ExportOutcome, ImportOutcome, ReportOutcome, …): message in the system's
// words for the clerk, errorText in the failing library's own for error.log.
// The core never shows either; the gui/ and cli/ callers report them with
// LogError.
struct Failure {
    QString message;
    QString errorText;
};

} // namespace kvam
