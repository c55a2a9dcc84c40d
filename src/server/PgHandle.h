#pragma once

#include <QSqlDatabase>

// libpq's own declarations, without its headers.
typedef struct pg_conn PGconn;

namespace kvam {

// The libpq connection under a QPSQL connection, for what Qt SQL does not
// offer (COPY, rows one at a time); nullptr for another driver.
PGconn *pgHandle(QSqlDatabase &db);

} // namespace kvam
