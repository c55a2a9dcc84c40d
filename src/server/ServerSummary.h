#pragma once

#include "app/Failure.h"
#include "reports/SummaryStatistics.h"
#include "reports/SummaryWorkbook.h"

// libpq's own declaration, without its headers.
typedef struct pg_conn PGconn;

namespace kvam {

class ServerCodeTables;

// The code tables a summary statistic names its groups by.
QStringList serverSummaryCodeTables();

// Statistic m for the unit at level on the server: the same rows as
// RunSummary gives on the file for the same data. The server counts the
// groups, in the file's order (NULL first, texts by their bytes); the names
// come from codes, a copy of the server's code tables, by the file's rules.
bool RunServerSummary(PGconn *pg, const ServerCodeTables &codes, int m, ReviewFlag flag, int level,
                      const QString &unitCode, SummaryResult &result, Failure &failure);

} // namespace kvam
