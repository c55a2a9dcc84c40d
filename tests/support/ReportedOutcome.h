#pragma once

#include "exchange/CodeUpgrade.h"
#include "reports/ReportProgress.h"

namespace kvam::test {

// What the program's callers do with a report's outcome: each failure to
// LogError, in order; the end is handed on.
ReportEnd reported(const ReportOutcome &outcome);
// A refused code upgrade as the program reports it: LogError, then the
// notice that the codes were not changed. True when the tables were upgraded.
bool reported(const CodeUpgradeResult &result);

} // namespace kvam::test
